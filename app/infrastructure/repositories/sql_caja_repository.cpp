/*
 * Loads and saves registers together with their movements. Reads go in two steps, header rows and
 * then the movements of each register, and meet in con_movimientos. Saves write the header first,
 * then insert the movements that have no id yet, and como_guardada assembles the result from the
 * stored header and both old and new movements. agregar_movimiento is the short path that adds one
 * movement without loading the register.
 */
#include "infrastructure/repositories/sql_caja_repository.h"

#include <algorithm>
#include <string>
#include <utility>

#include "infrastructure/fecha/fecha.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// cabeceras reads these by position, so a column added or moved here has to be matched there.
constexpr const char* COLUMNAS_CAJA =
    "SELECT id, monto_inicial, usuario_apertura_id, estado, fecha_apertura, fecha_cierre,"
    " usuario_cierre_id, monto_final_declarado, monto_final_sistema, diferencia FROM cajas ";

}  // namespace

// The lower bound is exclusive. leer_cajas relies on the default of 0 to get the full list, while
// como_guardada passes the highest id it already holds.
std::vector<MovimientoCaja> SqlCajaRepository::movimientos_de(int64_t caja_id, int64_t despues_de) {
    auto s = ctx_.preparar(
        "SELECT id, tipo, concepto, monto, fecha, usuario_id, venta_id, anulado_de_id"
        " FROM movimientos_caja WHERE caja_id = ? AND id > ? ORDER BY id");
    s.vincular_todos(caja_id, despues_de);
    return leer_filas(s, [](const Sentencia& f) {
        // Designated initialisers have to follow the member order of the struct, which is why the
        // column positions do not ascend here.
        return MovimientoCaja{.tipo = f.enumerado<TipoMovimientoCaja>(1),
                              .monto = f.dinero(3),
                              .concepto = f.texto(2),
                              .usuario_id = f.entero(5),
                              .id = f.entero(0),
                              .fecha = f.instante(4),
                              .venta_id = f.entero_opcional(6),
                              .anulado_de_id = f.entero_opcional(7)};
    });
}

namespace {

// Gives registers without movements: the last argument of reconstruir is left empty, and both
// callers attach the list afterwards with con_movimientos.
std::vector<Caja> cabeceras(Sentencia& s) {
    return leer_filas(s, [](const Sentencia& f) {
        return Caja::reconstruir(f.entero(0), f.dinero(1), f.entero(2), f.enumerado<EstadoCaja>(3),
                                 f.instante_opcional(4), f.instante_opcional(5),
                                 f.entero_opcional(6), f.dinero_opcional(7), f.dinero_opcional(8),
                                 f.dinero_opcional(9), {});
    });
}

}  // namespace

std::vector<Caja> SqlCajaRepository::leer_cajas(Sentencia& s) {
    // Rows first, movements after: one statement at a time.
    std::vector<Caja> cajas = cabeceras(s);
    // Runs one query per register, so a list of 50 costs 51 statements. The id can be dereferenced
    // because each header was just built from a row.
    for (auto& caja : cajas) caja = caja.con_movimientos(movimientos_de(*caja.id()));
    return cajas;
}

// The register as a read gives it after a save, without reading again the movements the record
// already holds: movements are never changed or deleted and take ever higher ids, so the stored
// list is the record's stored movements followed by those past the highest of them (the ones
// just inserted and any another context added meanwhile).
std::optional<Caja> SqlCajaRepository::como_guardada(int64_t caja_id, const Caja& caja) {
    auto s = ctx_.preparar(std::string(COLUMNAS_CAJA) + "WHERE id = ?");
    s.vincular(1, caja_id);
    auto leida = primero(cabeceras(s));
    if (!leida) return std::nullopt;
    std::vector<MovimientoCaja> movimientos;
    int64_t ultimo = 0;
    // The record's movements are reused only if it already had this id. With stored ids 4 and 9
    // plus one new movement, 4 and 9 are kept, ultimo becomes 9 and the query below fetches the
    // new row. A register just inserted had no id, so ultimo stays 0 and its whole list is read.
    if (caja.id() == caja_id) {
        for (const auto& m : caja.movimientos()) {
            // A movement without an id was inserted by this save, but the record does not know its
            // id or date; it comes from the query instead.
            if (!m.id) continue;
            movimientos.push_back(m);
            ultimo = std::max(ultimo, *m.id);
        }
    }
    for (auto& m : movimientos_de(caja_id, ultimo)) movimientos.push_back(std::move(m));
    return leida->con_movimientos(std::move(movimientos));
}

std::optional<Caja> SqlCajaRepository::obtener_por_id(int64_t caja_id) {
    auto s = ctx_.preparar(std::string(COLUMNAS_CAJA) + "WHERE id = ?");
    s.vincular(1, caja_id);
    return primero(leer_cajas(s));
}

std::optional<Caja> SqlCajaRepository::obtener_abierta() {
    // Should several registers be open, the one with the lowest id is returned; with none open the
    // result is empty.
    auto s = ctx_.preparar(std::string(COLUMNAS_CAJA) + "WHERE estado = ? ORDER BY id LIMIT 1");
    s.vincular(1, EstadoCaja::ABIERTA);
    return primero(leer_cajas(s));
}

std::vector<Caja> SqlCajaRepository::listar_por_periodo(std::chrono::year_month_day desde,
                                                        std::chrono::year_month_day hasta) {
    // The calendar days are turned into two instants, and the filter includes both. Registers
    // without a closing date are left out, and the latest close comes first.
    const auto [inicio, fin] = rango_utc(desde, hasta);
    auto s =
        ctx_.preparar(std::string(COLUMNAS_CAJA) +
                      "WHERE fecha_cierre IS NOT NULL AND fecha_cierre >= ? AND fecha_cierre <= ?"
                      " ORDER BY fecha_cierre DESC, id DESC");
    s.vincular_todos(inicio, fin);
    return leer_cajas(s);
}

std::vector<Caja> SqlCajaRepository::listar_recientes(int limite) {
    auto s =
        ctx_.preparar(std::string(COLUMNAS_CAJA) + "ORDER BY fecha_apertura DESC, id DESC LIMIT ?");
    s.vincular(1, limite);
    return leer_cajas(s);
}

// Needs the header row to exist, since each movement refers to caja_id. The record is const, so
// the new ids are not put back into it; como_guardada reads them.
void SqlCajaRepository::insertar_movimientos_nuevos(int64_t caja_id, const Caja& caja) {
    for (const auto& m : caja.movimientos()) {
        if (m.id) continue;  // stored movements are never written again
        // The date written is the context's clock, not the movement's own fecha.
        ctx_.preparar(
                "INSERT INTO movimientos_caja (caja_id, tipo, concepto, monto, fecha, usuario_id,"
                " venta_id, anulado_de_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .vincular_todos(caja_id, m.tipo, m.concepto, m.monto.monto(), ctx_.ahora_utc(),
                            m.usuario_id, m.venta_id, m.anulado_de_id)
            .ejecutar();
    }
}

// The numbered placeholders let two bound values fill three places, ABIERTA being both the value
// written and the condition. A closed or unknown register changes 0 rows, and nullopt is returned
// before anything is inserted.
std::optional<MovimientoCaja> SqlCajaRepository::agregar_movimiento(int64_t caja_id,
                                                                    const MovimientoCaja& m) {
    // The header of an open register is its state: written only while it is still open, which
    // is the check. Then the movement, as guardar appends it.
    const bool abierta =
        ctx_.preparar("UPDATE cajas SET estado = ?1 WHERE id = ?2 AND estado = ?1")
            .vincular_todos(EstadoCaja::ABIERTA, caja_id)
            .ejecutar() == 1;
    if (!abierta) return std::nullopt;
    const InstanteUtc ahora = ctx_.ahora_utc();
    ctx_.preparar(
            "INSERT INTO movimientos_caja (caja_id, tipo, concepto, monto, fecha, usuario_id,"
            " venta_id, anulado_de_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .vincular_todos(caja_id, m.tipo, m.concepto, m.monto.monto(), ahora, m.usuario_id,
                        m.venta_id, m.anulado_de_id)
        .ejecutar();
    // The result is the input with the id, date and amount as stored. ultimo_id is read straight
    // after the insert, before another statement can change it.
    MovimientoCaja guardado = m;
    guardado.id = ctx_.ultimo_id();
    guardado.fecha = ahora;
    guardado.monto = almacenado::dinero(m.monto);
    return guardado;
}

Caja SqlCajaRepository::guardar(const Caja& caja) {
    return guardar_y_releer(
        ctx_, "Caja", caja.id(),
        [&](Contexto& ctx) {
            // Only the opening columns are written here, with the context's clock standing in for
            // a missing opening date. The update below writes only the closing columns and the
            // state, so opener, initial amount and opening date stay as first inserted.
            ctx.preparar(
                   "INSERT INTO cajas (usuario_apertura_id, monto_inicial, estado, fecha_apertura)"
                   " VALUES (?, ?, ?, ?)")
                .vincular_todos(caja.usuario_apertura_id(), caja.monto_inicial().monto(),
                                caja.estado(), caja.fecha_apertura().value_or(ctx.ahora_utc()))
                .ejecutar();
            // Taken before the movements go in, because their inserts change what ultimo_id
            // returns.
            const int64_t id = ctx.ultimo_id();
            insertar_movimientos_nuevos(id, caja);
            return id;
        },
        [&](Contexto& ctx, int64_t id) {
            const bool existe =
                ctx.preparar(
                       "UPDATE cajas SET fecha_cierre = ?, usuario_cierre_id = ?,"
                       " monto_final_declarado = ?, monto_final_sistema = ?, diferencia = ?,"
                       " estado = ? WHERE id = ?")
                    .vincular_todos(caja.fecha_cierre(), caja.usuario_cierre_id(),
                                    caja.monto_final_declarado(), caja.monto_final_sistema(),
                                    caja.diferencia(), caja.estado(), id)
                    .ejecutar() == 1;
            // No row changed means there is no register with this id, so its movements are not
            // inserted and false is reported.
            if (existe) insertar_movimientos_nuevos(id, caja);
            return existe;
        },
        [&](Contexto&, int64_t id) { return como_guardada(id, caja); });
}

}  // namespace varnel
