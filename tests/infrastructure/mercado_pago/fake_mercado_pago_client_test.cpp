/*
 * Checks the simulated Mercado Pago client, whose answers depend on earlier calls to the same
 * object. An order is pending at the first query and approved at the second unless it was
 * cancelled, and a transfer turns up at the second search for its amount. Each test therefore
 * builds its own client, and the order of the calls matters.
 */
#include "infrastructure/mercado_pago/fake_mercado_pago_client.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(FakeMercadoPagoClientTest, PendienteLuegoAprobadoYCanceladoSiSeCancela) {
    FakeMercadoPagoClient mp;
    EXPECT_EQ(mp.crear_orden_qr(Dinero(1500), "0a1b2c3d-4e5f", "Cobro").external_reference, "0a1b2c3d-4e5f");
    using enum EstadoPagoMercadoPago;
    EXPECT_EQ(mp.consultar_estado("0a1b2c3d-4e5f"), std::make_pair(PENDIENTE, std::optional<std::string>{}));
    // The payment id is "FAKE-" plus the first eight characters of the reference, so
    // "0a1b2c3d-4e5f" gives "FAKE-0a1b2c3d".
    EXPECT_EQ(mp.consultar_estado("0a1b2c3d-4e5f"), std::make_pair(APROBADO, std::optional<std::string>("FAKE-0a1b2c3d")));
    mp.crear_orden_qr(Dinero(10), "otra", "Cobro");
    mp.cancelar_orden("otra");
    EXPECT_EQ(mp.consultar_estado("otra").first, CANCELADO);

    EXPECT_TRUE(mp.probar_conexion());
    EXPECT_EQ(mp.obtener_user_id(), "123456789");
    EXPECT_EQ(mp.listar_puntos_de_venta(),
              (std::vector<PuntoDeVentaMercadoPago>{{"POS-DEMO", "Punto de venta simulado"}}));
}

TEST(FakeMercadoPagoClientTest, LaTransferenciaLlegaEnLaSegundaBusqueda) {
    FakeMercadoPagoClient mp;
    const InstanteUtc desde{std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}};
    EXPECT_FALSE(mp.buscar_transferencia_aprobada(Dinero(1000), desde, 0, {}));
    const auto t = mp.buscar_transferencia_aprobada(Dinero(1000), desde, 0, {});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->monto, Dinero(1000));
    ASSERT_EQ(t->payment_id.rfind("FAKE-TRANSF-", 0), 0u);
    // "FAKE-TRANSF-" is 12 characters long, so substr(12) leaves the numeric part.
    EXPECT_LT(std::stoi(t->payment_id.substr(12)), 100000);
    EXPECT_TRUE(t->pagador_email);
    // Another amount starts its own count; a stored payment is not offered again.
    EXPECT_FALSE(mp.buscar_transferencia_aprobada(Dinero(2000), desde, 0, {}));
    EXPECT_FALSE(mp.buscar_transferencia_aprobada(Dinero(1000), desde, 0,
                                                  [&](const std::string& id) { return id == t->payment_id; }));
}

}  // namespace
}  // namespace varnel
