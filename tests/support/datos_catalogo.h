#pragma once

#include <cstdint>
#include <string>

#include "domain/entities/producto.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sentencia.h"

namespace varnel::pruebas {

inline Producto producto_nuevo(std::string codigo, std::string nombre) {
    Producto p;
    p.codigo_interno = std::move(codigo);
    p.nombre = std::move(nombre);
    p.precio_venta = Dinero("100");
    return p;
}

// Catalogue and ledger test data written the way the repositories store it.

// Kitchen printers and waiters come with a later script; stand-ins let product and sale rows
// pass their foreign key checks until then (no-ops once the real tables exist).
inline void asegurar_tablas_referidas(Contexto& ctx) {
    ctx.ejecutar_script("CREATE TABLE IF NOT EXISTS comanderas (id INTEGER PRIMARY KEY);"
                        "CREATE TABLE IF NOT EXISTS mozos (id INTEGER PRIMARY KEY)");
    ctx.commit();
}

// A user row (with its role) for the ledgers' references; returns its id.
inline int64_t insertar_usuario(Contexto& ctx, const std::string& username,
                                const std::string& nombre_completo) {
    ctx.preparar("INSERT OR IGNORE INTO roles (id, nombre) VALUES (1, 'Administrador')").ejecutar();
    ctx.preparar("INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id) "
                 "VALUES (?, 'x', ?, 1)")
        .vincular_todos(username, nombre_completo)
        .ejecutar();
    return ctx.ultimo_id();
}

// A sale with one line per product id and quantity given.
inline void insertar_venta(Contexto& ctx, int64_t usuario_id,
                           std::initializer_list<std::pair<int64_t, const char*>> lineas) {
    ctx.preparar("INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha, "
                 "subtotal, impuestos, total, creado_en, actualizado_en) VALUES (0, 'ticket', 1, ?, "
                 "'2024-03-15 12:00:00.000000', 0, 0, 0, '2024-03-15 12:00:00.000000', "
                 "'2024-03-15 12:00:00.000000')")
        .vincular_todos(usuario_id)
        .ejecutar();
    const int64_t venta_id = ctx.ultimo_id();
    for (const auto& [producto_id, cantidad] : lineas) {
        ctx.preparar("INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, "
                     "alicuota_iva, subtotal) VALUES (?, ?, ?, 0, 21, 0)")
            .vincular_todos(venta_id, producto_id, Decimal(cantidad))
            .ejecutar();
    }
}

}  // namespace varnel::pruebas
