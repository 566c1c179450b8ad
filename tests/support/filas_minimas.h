#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "domain/value_objects/decimal.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sentencia.h"

// Minimal rows of other areas' tables, written with plain SQL, for the foreign keys of the rows
// under test.
namespace varnel::pruebas {

inline int64_t insertar_fila(Contexto& ctx, const std::string& sql) {
    ctx.ejecutar_script(sql);
    return ctx.ultimo_id();
}

// A user of role 1 "Administrador"; its full name is the username unless one is given.
inline int64_t insertar_usuario(Contexto& ctx, const std::string& username = "cajero",
                                const std::string& nombre_completo = "") {
    ctx.preparar("INSERT OR IGNORE INTO roles (id, nombre) VALUES (1, 'Administrador')").ejecutar();
    ctx.preparar(
           "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id)"
           " VALUES (?, 'x', ?, 1)")
        .vincular_todos(username, nombre_completo.empty() ? username : nombre_completo)
        .ejecutar();
    return ctx.ultimo_id();
}

// A ticket of `usuario_id` with one line per product id and quantity given.
inline int64_t insertar_venta(Contexto& ctx, int64_t usuario_id,
                              std::initializer_list<std::pair<int64_t, const char*>> lineas = {}) {
    ctx.preparar(
           "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha, "
           "subtotal, impuestos, total, creado_en, actualizado_en) VALUES (1, 'ticket', 1, ?, "
           "'2024-03-15 12:00:00.000000', 0, 0, 0, '2024-03-15 12:00:00.000000', "
           "'2024-03-15 12:00:00.000000')")
        .vincular(1, usuario_id)
        .ejecutar();
    const int64_t venta_id = ctx.ultimo_id();
    for (const auto& [producto_id, cantidad] : lineas) {
        ctx.preparar(
               "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, "
               "alicuota_iva, subtotal) VALUES (?, ?, ?, 0, 21, 0)")
            .vincular_todos(venta_id, producto_id, Decimal(cantidad))
            .ejecutar();
    }
    return venta_id;
}

// A product whose internal code is its name.
inline int64_t insertar_producto(Contexto& ctx, const std::string& nombre) {
    ctx.preparar("INSERT INTO productos (codigo_interno, nombre, precio_venta) VALUES (?, ?, 100)")
        .vincular_todos(nombre, nombre)
        .ejecutar();
    return ctx.ultimo_id();
}

inline int64_t insertar_rubro(Contexto& ctx) {
    return insertar_fila(ctx, "INSERT INTO rubros (nombre) VALUES ('Rubro')");
}

inline int64_t insertar_cliente(Contexto& ctx, const std::string& razon_social = "Cliente") {
    ctx.preparar("INSERT INTO clientes (razon_social) VALUES (?)")
        .vincular(1, razon_social)
        .ejecutar();
    return ctx.ultimo_id();
}

inline int64_t insertar_forma_pago(Contexto& ctx, const std::string& nombre = "Efectivo",
                                   const std::string& tipo = "efectivo") {
    ctx.preparar(
           "INSERT INTO formas_pago (nombre, tipo, creado_en, actualizado_en) VALUES (?, ?, ?, ?)")
        .vincular_todos(nombre, tipo, ctx.ahora_utc(), ctx.ahora_utc())
        .ejecutar();
    return ctx.ultimo_id();
}

// The first column of the first row of `sql`.
inline int64_t contar(Contexto& ctx, const std::string& sql) {
    auto s = ctx.preparar(sql);
    s.siguiente();
    return s.entero(0);
}

}  // namespace varnel::pruebas
