#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

// Plain report results, built at each request and never stored.
namespace varnel {

struct ProductoMasVendido {
    int64_t producto_id = 0;
    std::string producto_nombre{};
    Decimal cantidad_total{};
    Dinero monto_total{};
};

// A confirmed sale as the sales report lists it: its header, the number its voucher shows, its
// total summed from its lines and the payment method of each payment, in their order.
struct VentaResumida {
    int64_t venta_id = 0;
    InstanteUtc fecha{};
    TipoComprobante tipo_comprobante = TipoComprobante::TICKET;
    // A voucher other than a ticket with an invoice record shows that record's number, the
    // number authorised at ARCA; any other the sale's own.
    int64_t numero_comprobante = 0;
    std::optional<int64_t> cliente_id{};
    std::optional<int64_t> mozo_id{};
    // The line subtotals less the general discount, as Venta::calcular_total gives it.
    Dinero total{};
    std::vector<int64_t> formas_pago_ids{};
};

struct RenglonLibroIva {
    int64_t venta_id = 0;
    InstanteUtc fecha{};
    TipoComprobante tipo_comprobante = TipoComprobante::TICKET;
    int64_t numero = 0;
    std::string cliente_nombre{};
    std::optional<std::string> cliente_documento{};
    Dinero neto{};
    Dinero iva{};
    Dinero total{};
};

// Confirmed sales of a period against those of its comparison period.
struct ResultadoPeriodo {
    Dinero monto{};
    int64_t cantidad = 0;
    Dinero promedio{};
    Dinero monto_anterior{};
    int64_t cantidad_anterior = 0;
    Dinero promedio_anterior{};

    // Fills both averages (amount / count, zero without sales).
    static ResultadoPeriodo crear(const Dinero& monto, int64_t cantidad,
                                  const Dinero& monto_anterior, int64_t cantidad_anterior);
    static Dinero promedio_de(const Dinero& monto, int64_t cantidad);

    // Signed percentage change, 28 significant digits, unrounded; empty when the
    // previous value is zero.
    std::optional<Decimal> variacion_monto_pct() const;
    std::optional<Decimal> variacion_cantidad_pct() const;
    std::optional<Decimal> variacion_promedio_pct() const;
};

// Percentage change from `anterior` to `actual`; empty when `anterior` is zero.
std::optional<Decimal> variacion_pct(const Decimal& anterior, const Decimal& actual);

struct EstadisticasVentas {
    ResultadoPeriodo dia;
    ResultadoPeriodo semana;
    ResultadoPeriodo mes;
};

struct ResumenCierreCaja {
    int64_t caja_id = 0;
    std::string estado{};
    std::optional<InstanteUtc> fecha_apertura{};
    std::optional<InstanteUtc> fecha_cierre{};
    Dinero saldo_inicial{};
    Dinero total_ventas{};
    std::vector<std::pair<std::string, Dinero>> ventas_por_comprobante{};
    Dinero total_ingresos{};
    Dinero total_egresos{};
    Dinero monto_esperado{};
    std::optional<Dinero> monto_declarado{};
    std::optional<Dinero> diferencia{};
};

struct ConsumoIncluidoMenu {
    std::string producto_nombre{};
    Decimal cantidad{};
    Dinero valor_referencia{};
    Dinero costo{};
};

struct RentabilidadMenus {
    Decimal cantidad_menus{};
    Dinero ingreso_menus{};
    std::vector<ConsumoIncluidoMenu> consumos{};
    Dinero valor_referencia{};
    Dinero costo_estimado{};
    std::vector<std::string> productos_sin_costo{};

    Dinero margen_bruto() const;
    // costo_estimado x 100 / ingreso_menus, unrounded; empty without income.
    std::optional<Decimal> porcentaje_costo() const;
};

}  // namespace varnel
