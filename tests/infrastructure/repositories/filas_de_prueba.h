#pragma once

#include <cstdint>
#include <string>

#include "domain/exceptions/errores.h"
#include "domain/tiempo/tiempo.h"
#include "infrastructure/persistence/contexto.h"

// Minimal rows of neighbouring tables, written with plain SQL, for the cash, customer and
// collection repository tests.
namespace varnel::pruebas {

inline int64_t insertar_usuario(Contexto& ctx, const std::string& username = "ana") {
    ctx.preparar("INSERT INTO roles (nombre) VALUES (?)")
        .vincular(1, "Rol de " + username)
        .ejecutar();
    const int64_t rol = ctx.ultimo_id();
    ctx.preparar(
           "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id) VALUES (?, "
           "'x', ?, ?)")
        .vincular_todos(username, username, rol)
        .ejecutar();
    return ctx.ultimo_id();
}

inline int64_t insertar_cliente(Contexto& ctx, const std::string& razon_social) {
    ctx.preparar("INSERT INTO clientes (razon_social) VALUES (?)")
        .vincular(1, razon_social)
        .ejecutar();
    return ctx.ultimo_id();
}

inline int64_t insertar_forma_pago(Contexto& ctx, const std::string& nombre,
                                   const std::string& tipo) {
    ctx.preparar(
           "INSERT INTO formas_pago (nombre, tipo, creado_en, actualizado_en) VALUES (?, ?, ?, ?)")
        .vincular_todos(nombre, tipo, ctx.ahora_utc(), ctx.ahora_utc())
        .ejecutar();
    return ctx.ultimo_id();
}

struct VentaDePrueba {
    int64_t cliente_id;
    int64_t usuario_id;
    InstanteUtc fecha;
    std::string estado = "confirmada";
    std::string condicion_venta = "cuenta_corriente";
    std::string tipo_comprobante = "ticket";
};

// `ventas` refers to `mozos`, whose script may not have landed yet: a bare stand-in keeps the
// reference checkable until then (it does nothing once the real table exists).
inline void asegurar_tablas_de_venta(Contexto& ctx) {
    ctx.ejecutar_script("CREATE TABLE IF NOT EXISTS mozos (id INTEGER PRIMARY KEY)");
}

// A sale header only (number equal to its id); its payments go in with insertar_pago_venta.
inline int64_t insertar_venta(Contexto& ctx, const VentaDePrueba& v) {
    ctx.preparar(
           "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, cliente_id, usuario_id, "
           "fecha,"
           " subtotal, impuestos, total, condicion_venta, estado, creado_en, actualizado_en)"
           " VALUES (0, ?, 1, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?)")
        .vincular_todos(v.tipo_comprobante, v.cliente_id, v.usuario_id, v.fecha, v.condicion_venta,
                        v.estado, v.fecha, v.fecha)
        .ejecutar();
    const int64_t id = ctx.ultimo_id();
    ctx.preparar("UPDATE ventas SET numero = id WHERE id = ?").vincular(1, id).ejecutar();
    return id;
}

inline void insertar_pago_venta(Contexto& ctx, int64_t venta_id, int64_t forma_pago_id,
                                const std::string& monto) {
    ctx.preparar(
           "INSERT INTO venta_pagos (venta_id, forma_pago_id, monto) VALUES (?, ?, CAST(? AS "
           "REAL))")
        .vincular_todos(venta_id, forma_pago_id, monto)
        .ejecutar();
}

// The message of the plain (not DomainError) failure that `accion` throws.
template <class Accion>
std::string mensaje_de_error_llano(Accion&& accion) {
    try {
        accion();
    } catch (const DomainError& e) {
        return std::string("(error de dominio) ") + e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(sin error)";
}

}  // namespace varnel::pruebas
