#include "services/reporte_service.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

Venta pagada(std::vector<Pago> pagos) {
    Venta v;
    v.estado = EstadoVenta::CONFIRMADA;
    v.pagos = std::move(pagos);
    return v;
}

TEST(ReporteServiceTotalesPorMedioDePago, SumaPorTipoEnElOrdenEnQueAparecenYOmiteFormasDesconocidas) {
    const std::vector<FormaPago> formas{{.id = 1, .nombre = "Efectivo", .tipo = "efectivo"},
                                        {.id = 2, .nombre = "Visa", .tipo = "tarjeta"},
                                        {.id = 3, .nombre = "Caja chica", .tipo = "efectivo"}};
    const std::vector<Venta> ventas{
        pagada({{.forma_pago_id = 1, .monto = Dinero("100.50")}}),
        pagada({{.forma_pago_id = 2, .monto = Dinero("40")},
                {.forma_pago_id = 9, .monto = Dinero("999")},
                {.forma_pago_id = 3, .monto = Dinero("9.50")}}),
    };
    const auto totales = ReporteService::totales_por_medio_de_pago(ventas, formas);
    const std::vector<std::pair<std::string, Dinero>> esperado{{"efectivo", Dinero("110")},
                                                               {"tarjeta", Dinero("40")}};
    EXPECT_EQ(totales, esperado);
    EXPECT_TRUE(ReporteService::totales_por_medio_de_pago({}, formas).empty());
}

}  // namespace
}  // namespace varnel
