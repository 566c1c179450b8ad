/*
 * Answers whether a promotion reaches a given date, local moment, customer and set of payment
 * methods, and adjusts its discount so the final price lands on a multiple. The conditions are
 * independent predicates that do not call on esta_vigente, so a caller has to combine them.
 * Nothing here modifies the promotion.
 */
#include "domain/entities/promocion.h"

#include <algorithm>

namespace varnel {

namespace {

std::chrono::microseconds hora_de(FechaHoraLocal momento) {
    return momento - std::chrono::floor<std::chrono::days>(momento);
}

bool contiene(const std::vector<int64_t>& ids, int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// ISO numbering runs from 1 for Monday to 7 for Sunday, so subtracting one turns Sunday into 6.
int dia_semana(FechaHoraLocal momento) {
    const std::chrono::weekday dia{std::chrono::floor<std::chrono::days>(momento)};
    return static_cast<int>(dia.iso_encoding()) - 1;
}

bool Promocion::esta_vigente(std::chrono::year_month_day hoy) const {
    return activo && fecha_desde <= hoy && hoy <= fecha_hasta;
}

// Being switched off wins over being expired. A promotion that has not started yet also reports
// ACTIVA, since the start date is only compared in esta_vigente.
EstadoPromocion Promocion::estado(std::chrono::year_month_day hoy) const {
    if (!activo) return EstadoPromocion::INACTIVA;
    if (hoy > fecha_hasta) return EstadoPromocion::VENCIDA;
    return EstadoPromocion::ACTIVA;
}

bool Promocion::tiene_condicion_producto() const {
    return !rubros_ids.empty() || !productos_incluidos_ids.empty();
}

bool Promocion::cumple_dia(FechaHoraLocal momento) const {
    if (dias_semana.empty()) return true;
    return std::find(dias_semana.begin(), dias_semana.end(), dia_semana(momento)) !=
           dias_semana.end();
}

bool Promocion::tiene_horario() const { return hora_desde.has_value() && hora_hasta.has_value(); }

bool Promocion::cumple_horario(FechaHoraLocal momento) const {
    if (!tiene_horario()) return true;
    const auto hora = hora_de(momento);
    // A band within one day includes both ends.
    if (*hora_desde <= *hora_hasta) return *hora_desde <= hora && hora <= *hora_hasta;
    // A start later than the end means the band crosses midnight: 22:00 to 02:00 accepts 23:30 and
    // 01:00 but rejects 12:00.
    return hora >= *hora_desde || hora <= *hora_hasta;
}

// Assumes the moment already lies inside the band. For 22:00 to 02:00, Saturday 01:00 becomes
// Friday 01:00, while 23:30 stays on its own day.
FechaHoraLocal Promocion::inicio_de_franja(FechaHoraLocal momento) const {
    if (!hora_desde || hora_de(momento) >= *hora_desde) return momento;
    return momento - std::chrono::days{1};
}

bool Promocion::cumple_cliente(std::optional<int64_t> cliente_id) const {
    if (clientes_ids.empty()) return true;
    return cliente_id.has_value() && contiene(clientes_ids, *cliente_id);
}

bool Promocion::requiere_forma_pago() const { return !formas_pago_ids.empty(); }

bool Promocion::cumple_forma_pago(const std::optional<std::vector<int64_t>>& forma_pago_ids,
                                  bool todas) const {
    if (formas_pago_ids.empty()) return true;
    // The empty list has to be refused here because all_of over no elements is true.
    if (!forma_pago_ids || forma_pago_ids->empty()) return false;
    const auto admitida = [this](int64_t id) { return contiene(formas_pago_ids, id); };
    return todas ? std::all_of(forma_pago_ids->begin(), forma_pago_ids->end(), admitida)
                 : std::any_of(forma_pago_ids->begin(), forma_pago_ids->end(), admitida);
}

Decimal Promocion::descuento_con_precio_redondeado(const Decimal& monto_base,
                                                   const Decimal& descuento_bruto) const {
    if (!redondeo_modo || redondeo_a <= Decimal(0)) return descuento_bruto;
    // The price is rounded, not the discount: with base 1000, discount 130 and multiple 100, a
    // mode that takes 870 to 900 leaves a discount of 100. The two limits below keep the result
    // between zero and the base.
    Decimal precio = redondear_a_multiplo(monto_base - descuento_bruto, redondeo_a, *redondeo_modo);
    if (precio < Decimal(0)) precio = Decimal(0);
    if (precio > monto_base) precio = monto_base;
    return monto_base - precio;
}

}  // namespace varnel
