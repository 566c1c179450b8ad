/*
 * Checks the sums of a collection: payments give the total, amounts applied to sales are added
 * separately, and the excess is what remains unapplied.
 */
#include "domain/entities/cobranza.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(Cobranza, TotalAplicadoYExcedente) {
    Cobranza cobranza{.cliente_id = 1, .usuario_id = 1};
    // Without payments or applications the sums are zero, not an error.
    EXPECT_EQ(cobranza.total(), Dinero("0"));
    EXPECT_EQ(cobranza.excedente(), Dinero("0"));
    cobranza.pagos = {{.forma_pago_id = 1, .monto = Dinero("1000.00")},
                      {.forma_pago_id = 2, .monto = Dinero("500.50"), .referencia = "TRF-1"}};
    cobranza.aplicaciones = {{.venta_id = 3, .monto = Dinero("1200.00")},
                             {.venta_id = 4, .monto = Dinero("0.25")}};
    EXPECT_EQ(cobranza.total(), Dinero("1500.50"));
    EXPECT_EQ(cobranza.total_aplicado(), Dinero("1200.25"));
    // 1500.50 received minus 1200.25 applied leaves 300.25.
    EXPECT_EQ(cobranza.excedente(), Dinero("300.25"));
}

TEST(ComprobantePendienteCobranza, ElSaldoEsLoACreditoMenosLoPagado) {
    ComprobantePendienteCobranza c{
        .venta_id = 1, .total_a_credito = Dinero("2000.00"), .pagado = Dinero("1999.99")};
    // The balance is exact to the cent: 2000.00 - 1999.99 = 0.01.
    EXPECT_EQ(c.saldo(), Dinero("0.01"));
}

}  // namespace
}  // namespace varnel
