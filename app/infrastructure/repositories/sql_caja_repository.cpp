#include "infrastructure/repositories/sql_caja_repository.h"

#include <string>
#include <utility>

#include "infrastructure/fecha/fecha.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/montos_sql.h"

namespace varnel {

namespace {

constexpr const char* COLUMNAS_CAJA =
    "SELECT id, monto_inicial, usuario_apertura_id, estado, fecha_apertura, fecha_cierre,"
    " usuario_cierre_id, monto_final_declarado, monto_final_sistema, diferencia FROM cajas ";

}  // namespace

std::vector<MovimientoCaja> SqlCajaRepository::movimientos_de(int64_t caja_id) {
    auto s = ctx_.preparar(
        "SELECT id, tipo, concepto, monto, fecha, usuario_id, venta_id, anulado_de_id"
        " FROM movimientos_caja WHERE caja_id = ? ORDER BY id");
    s.vincular(1, caja_id);
    std::vector<MovimientoCaja> movimientos;
    while (s.siguiente()) {
        movimientos.push_back({.tipo = s.enumerado<TipoMovimientoCaja>(1),
                               .monto = dinero_de(s, 3),
                               .concepto = s.texto(2),
                               .usuario_id = s.entero(5),
                               .id = s.entero(0),
                               .fecha = s.instante(4),
                               .venta_id = s.entero_opcional(6),
                               .anulado_de_id = s.entero_opcional(7)});
    }
    return movimientos;
}

std::vector<Caja> SqlCajaRepository::leer_cajas(Sentencia& s) {
    // Rows first, movements after: one statement at a time.
    std::vector<Caja> cajas;
    while (s.siguiente()) {
        cajas.push_back(Caja::reconstruir(
            s.entero(0), dinero_de(s, 1), s.entero(2), s.enumerado<EstadoCaja>(3),
            s.instante_opcional(4), s.instante_opcional(5), s.entero_opcional(6),
            dinero_opcional_de(s, 7), dinero_opcional_de(s, 8), dinero_opcional_de(s, 9), {}));
    }
    for (auto& caja : cajas) caja = caja.con_movimientos(movimientos_de(*caja.id()));
    return cajas;
}

std::optional<Caja> SqlCajaRepository::obtener_por_id(int64_t caja_id) {
    auto s = ctx_.preparar(std::string(COLUMNAS_CAJA) + "WHERE id = ?");
    s.vincular(1, caja_id);
    auto cajas = leer_cajas(s);
    if (cajas.empty()) return std::nullopt;
    return std::move(cajas.front());
}

std::optional<Caja> SqlCajaRepository::obtener_abierta() {
    auto s = ctx_.preparar(std::string(COLUMNAS_CAJA) + "WHERE estado = ? ORDER BY id LIMIT 1");
    s.vincular(1, EstadoCaja::ABIERTA);
    auto cajas = leer_cajas(s);
    if (cajas.empty()) return std::nullopt;
    return std::move(cajas.front());
}

std::vector<Caja> SqlCajaRepository::listar_por_periodo(std::chrono::year_month_day desde,
                                                        std::chrono::year_month_day hasta) {
    using namespace std::chrono;
    const InstanteUtc inicio = a_utc(FechaHoraLocal(local_days(desde)));
    const InstanteUtc fin = a_utc(FechaHoraLocal(local_days(hasta) + days(1) - microseconds(1)));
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

void SqlCajaRepository::insertar_movimientos_nuevos(int64_t caja_id, const Caja& caja) {
    for (const auto& m : caja.movimientos()) {
        if (m.id) continue;  // stored movements are never written again
        ctx_.preparar(
                "INSERT INTO movimientos_caja (caja_id, tipo, concepto, monto, fecha, usuario_id,"
                " venta_id, anulado_de_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .vincular_todos(caja_id, m.tipo, m.concepto, m.monto.monto(), ctx_.ahora_utc(),
                            m.usuario_id, m.venta_id, m.anulado_de_id)
            .ejecutar();
    }
}

Caja SqlCajaRepository::guardar(const Caja& caja) {
    return guardar_y_releer(
        ctx_, "Caja", caja.id(),
        [&](Contexto& ctx) {
            ctx.preparar(
                   "INSERT INTO cajas (usuario_apertura_id, monto_inicial, estado, fecha_apertura)"
                   " VALUES (?, ?, ?, ?)")
                .vincular_todos(caja.usuario_apertura_id(), caja.monto_inicial().monto(),
                                caja.estado(), caja.fecha_apertura().value_or(ctx.ahora_utc()))
                .ejecutar();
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
                                    monto_de(caja.monto_final_declarado()),
                                    monto_de(caja.monto_final_sistema()),
                                    monto_de(caja.diferencia()), caja.estado(), id)
                    .ejecutar() == 1;
            if (existe) insertar_movimientos_nuevos(id, caja);
            return existe;
        },
        [&](Contexto&, int64_t id) { return obtener_por_id(id); });
}

}  // namespace varnel
