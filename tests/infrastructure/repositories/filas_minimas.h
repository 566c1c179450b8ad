#pragma once

#include <cstdint>
#include <string>

#include "infrastructure/persistence/contexto.h"

namespace varnel::pruebas {

// Minimal rows, written with plain SQL, for records that refer to users and sales.

inline int64_t insertar_usuario(Contexto& ctx, const std::string& username = "cajero") {
    ctx.preparar("INSERT OR IGNORE INTO roles (id, nombre) VALUES (1, 'Administrador')").ejecutar();
    ctx.preparar(
           "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id)"
           " VALUES (?, 'x', ?, 1)")
        .vincular_todos(username, username)
        .ejecutar();
    return ctx.ultimo_id();
}

inline int64_t insertar_venta(Contexto& ctx, int64_t usuario_id) {
    ctx.preparar(
           "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha,"
           " subtotal, impuestos, total, creado_en, actualizado_en)"
           " VALUES (1, 'ticket', 1, ?, '2024-03-15 12:00:00.000000', 0, 0, 0,"
           " '2024-03-15 12:00:00.000000', '2024-03-15 12:00:00.000000')")
        .vincular(1, usuario_id)
        .ejecutar();
    return ctx.ultimo_id();
}

inline int64_t contar(Contexto& ctx, const std::string& sql) {
    auto s = ctx.preparar(sql);
    s.siguiente();
    return s.entero(0);
}

}  // namespace varnel::pruebas
