/*
 * Stores and lists the count rows of a register's close through the caller's context.
 * guardar_conocido receives an insert step, an update step that reports no row, and a step that
 * builds the returned value from the input instead of querying it. Rows are mapped by column
 * position, so the select list and detalle_de_fila have to change together.
 */
#include "infrastructure/repositories/sql_arqueo_detalle_repository.h"

#include <string>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

constexpr const char* COLUMNAS =
    "SELECT id, caja_id, denominacion_id, cantidad, subtotal FROM arqueo_detalle ";

DetalleArqueo detalle_de_fila(const Sentencia& s) {
    return {.id = s.entero(0),
            .caja_id = s.entero(1),
            .denominacion_id = s.entero(2),
            .cantidad = s.entero(3),
            .subtotal = s.dinero(4)};
}

}  // namespace

DetalleArqueo SqlArqueoDetalleRepository::registrar(const DetalleArqueo& detalle) {
    return guardar_conocido(
        ctx_, "Detalle de arqueo", std::nullopt,
        [&](Contexto& ctx) {
            ctx.preparar(
                   "INSERT INTO arqueo_detalle (caja_id, denominacion_id, cantidad, subtotal)"
                   " VALUES (?, ?, ?, ?)")
                .vincular_todos(detalle.caja_id, detalle.denominacion_id, detalle.cantidad,
                                detalle.subtotal.monto())
                .ejecutar();
            return ctx.ultimo_id();
        },
        [](Contexto&, int64_t) { return false; },  // append-only: never updated
        [&](int64_t id) {
            // The input is copied and only id and subtotal are replaced, the subtotal by its
            // stored form, so no second query is needed.
            DetalleArqueo guardado = detalle;
            guardado.id = id;
            guardado.subtotal = almacenado::dinero(detalle.subtotal);
            return guardado;
        });
}

std::vector<DetalleArqueo> SqlArqueoDetalleRepository::listar_por_caja(int64_t caja_id) {
    // Ordering by id keeps the sequence the same between reads.
    auto s = ctx_.preparar(std::string(COLUMNAS) + "WHERE caja_id = ? ORDER BY id");
    s.vincular(1, caja_id);
    return leer_filas(s, detalle_de_fila);
}

}  // namespace varnel
