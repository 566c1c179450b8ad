#pragma once

#include <cstdint>
#include <string>

#include "infrastructure/persistence/contexto.h"

namespace varnel::pruebas {

// Minimal rows of other areas' tables, written with plain SQL, for the foreign keys of the
// rows under test.
inline int64_t insertar_fila(Contexto& ctx, const std::string& sql) {
    ctx.ejecutar_script(sql);
    return ctx.ultimo_id();
}

inline int64_t usuario_minimo(Contexto& ctx, const std::string& username = "cajero") {
    const int64_t rol = insertar_fila(ctx, "INSERT INTO roles (nombre) VALUES ('Rol')");
    ctx.preparar(
           "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id) "
           "VALUES (?, 'x', 'Usuario', ?)")
        .vincular_todos(username, rol)
        .ejecutar();
    return ctx.ultimo_id();
}

// Tables of later scripts that `ventas`, `productos` and `rubros` refer to: while a script has
// not landed, a bare table with only its id stands in, so that references can be checked.
inline void tablas_referidas(Contexto& ctx) {
    ctx.ejecutar_script(
        "CREATE TABLE IF NOT EXISTS comanderas (id INTEGER PRIMARY KEY);"
        "CREATE TABLE IF NOT EXISTS mozos (id INTEGER PRIMARY KEY);");
}

inline int64_t venta_minima(Contexto& ctx, int64_t usuario_id) {
    ctx.preparar(
           "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha, "
           "subtotal, impuestos, total, creado_en, actualizado_en) VALUES (1, 'ticket', 1, ?, "
           "'2024-03-15 12:00:00.000000', 0, 0, 0, '2024-03-15 12:00:00.000000', "
           "'2024-03-15 12:00:00.000000')")
        .vincular(1, usuario_id)
        .ejecutar();
    return ctx.ultimo_id();
}

inline int64_t producto_minimo(Contexto& ctx, const std::string& nombre) {
    ctx.preparar("INSERT INTO productos (codigo_interno, nombre, precio_venta) VALUES (?, ?, 100)")
        .vincular_todos(nombre, nombre)
        .ejecutar();
    return ctx.ultimo_id();
}

inline int64_t rubro_minimo(Contexto& ctx) {
    return insertar_fila(ctx, "INSERT INTO rubros (nombre) VALUES ('Rubro')");
}

inline int64_t cliente_minimo(Contexto& ctx) {
    return insertar_fila(ctx, "INSERT INTO clientes (razon_social) VALUES ('Cliente')");
}

inline int64_t forma_pago_minima(Contexto& ctx) {
    return insertar_fila(ctx,
                         "INSERT INTO formas_pago (nombre, tipo, creado_en, actualizado_en) VALUES "
                         "('Efectivo', 'efectivo', '2024-03-15 12:00:00.000000', "
                         "'2024-03-15 12:00:00.000000')");
}

// Rows for the records that refer to users and sales (a user of role 1 "Administrador").
inline int64_t insertar_usuario(Contexto& ctx, const std::string& username = "cajero") {
    ctx.preparar("INSERT OR IGNORE INTO roles (id, nombre) VALUES (1, 'Administrador')").ejecutar();
    ctx.preparar(
           "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id)"
           " VALUES (?, 'x', ?, 1)")
        .vincular_todos(username, username)
        .ejecutar();
    return ctx.ultimo_id();
}

inline int64_t insertar_venta(Contexto& ctx, int64_t usuario_id) { return venta_minima(ctx, usuario_id); }

inline int64_t contar(Contexto& ctx, const std::string& sql) {
    auto s = ctx.preparar(sql);
    s.siguiente();
    return s.entero(0);
}

}  // namespace varnel::pruebas
