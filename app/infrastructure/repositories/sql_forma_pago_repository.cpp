/*
 * Reads payment methods joined with their instalment plans and folds the joined rows back into one
 * object per method. A save writes the method's own row first and then swaps its whole set of
 * plans, on insert and on update alike. The reading methods share leer, which obtener_por_id also
 * uses to supply the saved method as the table now holds it. A save counter kept here is mixed
 * with SQLite's own change counter to give version().
 */
#include "infrastructure/repositories/sql_forma_pago_repository.h"

#include <exception>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"

namespace varnel {

namespace {

// Each method with its plans in one query: a method without plans gives one row of NULLs.
constexpr const char* COLUMNAS =
    "SELECT f.id, f.nombre, f.tipo, f.activa, f.tipo_aplicacion, c.id, c.cantidad_cuotas,"
    " c.coeficiente FROM formas_pago f LEFT JOIN formas_pago_cuotas c ON c.forma_pago_id = f.id";

}  // namespace

// The condition is appended to the SQL as it stands, so it must be fixed text with a leading
// space, and it needs exactly one placeholder when an id is given.
std::vector<FormaPago> SqlFormaPagoRepository::leer(const char* condicion,
                                                    std::optional<int64_t> id) {
    // Ordering by f.id first is required: the loop below compares a row with the last method
    // alone, so scattered rows of one method would give duplicates.
    auto s = ctx_.preparar(std::string(COLUMNAS) + condicion +
                           " ORDER BY f.id, c.cantidad_cuotas, c.id");
    if (id) s.vincular(1, *id);
    std::vector<FormaPago> formas;
    while (s.siguiente()) {
        const int64_t forma_id = s.entero(0);
        // Rows (1, plan 10), (1, plan 11), (2, NULL) give method 1 with two plans and method 2
        // with none.
        if (formas.empty() || formas.back().id != forma_id) {
            formas.push_back(FormaPago{.id = forma_id,
                                       .nombre = s.texto(1),
                                       .tipo = s.texto(2),
                                       .activa = s.bandera(3),
                                       .tipo_aplicacion = s.enumerado<TipoAplicacionPago>(4)});
        }
        if (!s.es_nulo(5)) {
            formas.back().cuotas.push_back(CuotaFormaPago{.id = s.entero(5),
                                                          .cantidad_cuotas = static_cast<int>(s.entero(6)),
                                                          .coeficiente = s.decimal(7, 4)});
        }
    }
    return formas;
}

std::vector<FormaPago> SqlFormaPagoRepository::listar() {
    return leer("", std::nullopt);
}

std::vector<FormaPago> SqlFormaPagoRepository::listar_activas() {
    return leer(" WHERE f.activa = 1", std::nullopt);
}

std::optional<FormaPago> SqlFormaPagoRepository::obtener_por_id(int64_t forma_pago_id) {
    return primero(leer(" WHERE f.id = ?", forma_pago_id));
}

// Replaces the whole plan set; ids carried by the incoming plans are ignored. An empty list leaves
// the method without plans.
void SqlFormaPagoRepository::reemplazar_cuotas(int64_t forma_pago_id,
                                               const std::vector<CuotaFormaPago>& cuotas) {
    // The new rows go in before the old ones go out, so they always take fresh ids (a row id
    // freed at the end of the table would otherwise be handed out again).
    std::optional<int64_t> primer_nuevo;
    for (const CuotaFormaPago& cuota : cuotas) {
        ctx_.preparar(
                "INSERT INTO formas_pago_cuotas (forma_pago_id, cantidad_cuotas, coeficiente)"
                " VALUES (?, ?, ?)")
            .vincular_todos(forma_pago_id, cuota.cantidad_cuotas, cuota.coeficiente)
            .ejecutar();
        // Kept from the first insert alone, as the later ones move the last id on. It marks the
        // border between old and new rows.
        if (!primer_nuevo) primer_nuevo = ctx_.ultimo_id();
    }
    // With old rows 7 and 8 and new rows 9 and 10, this deletes ids below 9. With no new rows the
    // bound is INT64_MAX, so the old plans all go.
    ctx_.preparar("DELETE FROM formas_pago_cuotas WHERE forma_pago_id = ? AND id < ?")
        .vincular_todos(forma_pago_id, primer_nuevo.value_or(INT64_MAX))
        .ejecutar();
}

// SQLite's counter fills the high half and the save counter the low half: 3 and 5 give 3 * 2^32 +
// 5. Both belong to this connection and this object, so compare values for equality and only from
// the same repository.
std::optional<uint64_t> SqlFormaPagoRepository::version() {
    try {
        auto s = ctx_.preparar("PRAGMA data_version");
        if (!s.siguiente()) return std::nullopt;
        // Both counts stay far below 2^32 in any run.
        return (static_cast<uint64_t>(s.entero(0)) << 32) ^ guardados_;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

FormaPago SqlFormaPagoRepository::guardar(const FormaPago& f) {
    // Raised before the writes, so an exception further down cannot leave the version unchanged.
    ++guardados_;
    return guardar_y_releer(
        ctx_, "Forma de pago", f.id,
        [&](Contexto& ctx) {
            const InstanteUtc ahora = ctx.ahora_utc();
            ctx.preparar(
                   "INSERT INTO formas_pago (nombre, tipo, activa, tipo_aplicacion, creado_en,"
                   " actualizado_en) VALUES (?, ?, ?, ?, ?, ?)")
                .vincular_todos(f.nombre, f.tipo, f.activa, f.tipo_aplicacion, ahora, ahora)
                .ejecutar();
            // Must be read before the plans go in, because their inserts replace the last id.
            const int64_t id = ctx.ultimo_id();
            reemplazar_cuotas(id, f.cuotas);
            return id;
        },
        [&](Contexto& ctx, int64_t id) {
            const bool existe = ctx.preparar(
                                       "UPDATE formas_pago SET nombre = ?, tipo = ?, activa = ?,"
                                       " tipo_aplicacion = ?, actualizado_en = ? WHERE id = ?")
                                    .vincular_todos(f.nombre, f.tipo, f.activa, f.tipo_aplicacion,
                                                    ctx.ahora_utc(), id)
                                    .ejecutar() == 1;
            // Skipped when the update matched no row; otherwise plans would be inserted for a
            // method that does not exist.
            if (existe) reemplazar_cuotas(id, f.cuotas);
            return existe;
        },
        [&](Contexto&, int64_t id) { return obtener_por_id(id); });
}

}  // namespace varnel
