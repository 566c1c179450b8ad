#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/redondeo.h"

namespace varnel {

// A promotion as the administration defines it. An empty list or optional means no
// restriction of that kind. Every moment it is asked about is local wall-clock time.
struct Promocion {
    std::optional<int64_t> id;
    std::string nombre;
    TipoDescuentoPromocion tipo_descuento = TipoDescuentoPromocion::PORCENTAJE;
    Decimal valor_descuento;
    std::chrono::year_month_day fecha_desde;
    std::chrono::year_month_day fecha_hasta;
    std::optional<std::string> descripcion;
    bool activo = true;
    std::optional<Decimal> cantidad_minima;
    // Daily band, as time elapsed since midnight.
    std::optional<std::chrono::microseconds> hora_desde;
    std::optional<std::chrono::microseconds> hora_hasta;
    bool no_acumulable = true;
    std::optional<ModoRedondeo> redondeo_modo;
    Decimal redondeo_a = Decimal(1);
    int prioridad = 0;
    std::vector<int64_t> rubros_ids;
    std::vector<int64_t> productos_incluidos_ids;
    std::vector<int64_t> productos_excluidos_ids;
    std::vector<int64_t> clientes_ids;
    std::vector<int64_t> formas_pago_ids;
    std::vector<int> dias_semana;  // 0 = Monday ... 6 = Sunday

    friend bool operator==(const Promocion&, const Promocion&) = default;

    bool esta_vigente(std::chrono::year_month_day hoy) const;
    EstadoPromocion estado(std::chrono::year_month_day hoy) const;
    bool tiene_condicion_producto() const;
    bool cumple_dia(FechaHoraLocal momento) const;
    bool tiene_horario() const;
    bool cumple_horario(FechaHoraLocal momento) const;
    // The moment moved to the day on which the band holding it started.
    FechaHoraLocal inicio_de_franja(FechaHoraLocal momento) const;
    bool cumple_cliente(std::optional<int64_t> cliente_id) const;
    bool requiere_forma_pago() const;
    // `todas`: every given method must qualify (payments entered), else one is enough.
    bool cumple_forma_pago(const std::optional<std::vector<int64_t>>& forma_pago_ids,
                           bool todas = false) const;
    // The discount that leaves the price of the reached lines on the rounding multiple,
    // never negative and never above the base.
    Decimal descuento_con_precio_redondeado(const Decimal& monto_base,
                                            const Decimal& descuento_bruto) const;
};

// Weekday number of a local moment: 0 = Monday ... 6 = Sunday.
int dia_semana(FechaHoraLocal momento);

}  // namespace varnel
