/*
 * Derives the averages, percentage changes and cost ratio shown in the reports. The three period
 * comparisons share variacion_pct, and crear computes both averages up front so that later calls
 * only compare stored values. A percentage without a usable divisor comes back empty, whereas an
 * average without sales is zero.
 */
#include "domain/entities/reportes.h"

namespace varnel {

std::optional<Decimal> variacion_pct(const Decimal& anterior, const Decimal& actual) {
    if (anterior.es_cero()) {
        return std::nullopt;
    }
    // Multiplying first leaves the division as the last step: from 80 to 100 is 20 x 100 / 80 =
    // 25.
    return ((actual - anterior) * Decimal(100)).dividir_significativas(anterior);
}

Dinero ResultadoPeriodo::promedio_de(const Dinero& monto, int64_t cantidad) {
    if (cantidad == 0) {
        return Dinero::cero(monto.moneda());
    }
    // Half a cent rounds up, so 100.00 over 3 sales gives 33.33.
    return Dinero(monto.monto().dividir(Decimal(cantidad), 2, Redondeo::MitadArriba),
                  monto.moneda());
}

ResultadoPeriodo ResultadoPeriodo::crear(const Dinero& monto, int64_t cantidad,
                                         const Dinero& monto_anterior, int64_t cantidad_anterior) {
    return ResultadoPeriodo{
        monto,          cantidad,          promedio_de(monto, cantidad),
        monto_anterior, cantidad_anterior, promedio_de(monto_anterior, cantidad_anterior)};
}

std::optional<Decimal> ResultadoPeriodo::variacion_monto_pct() const {
    return variacion_pct(monto_anterior.monto(), monto.monto());
}

std::optional<Decimal> ResultadoPeriodo::variacion_cantidad_pct() const {
    return variacion_pct(Decimal(cantidad_anterior), Decimal(cantidad));
}

// Compares the averages already rounded to cents.
std::optional<Decimal> ResultadoPeriodo::variacion_promedio_pct() const {
    return variacion_pct(promedio_anterior.monto(), promedio.monto());
}

Dinero RentabilidadMenus::margen_bruto() const { return ingreso_menus - costo_estimado; }

std::optional<Decimal> RentabilidadMenus::porcentaje_costo() const {
    // Negative income is treated like none.
    if (ingreso_menus.monto().signo() <= 0) {
        return std::nullopt;
    }
    return (costo_estimado.monto() * Decimal(100)).dividir_significativas(ingreso_menus.monto());
}

}  // namespace varnel
