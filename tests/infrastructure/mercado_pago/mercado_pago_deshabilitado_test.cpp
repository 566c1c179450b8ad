/*
 * Checks that the client standing in for a disabled Mercado Pago refuses requests with one fixed
 * message telling the user to save the configuration. Cancelling and probing the connection are
 * the exceptions: they must not throw.
 */
#include "infrastructure/mercado_pago/mercado_pago_deshabilitado.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/mensaje_de.h"

namespace varnel {
namespace {

TEST(MercadoPagoDeshabilitadoTest, RechazaCadaPedidoSalvoCancelarYProbar) {
    MercadoPagoDeshabilitado cliente;
    // The calls go through the interface, as a caller holding any client would make them.
    IMercadoPagoClient& mp = cliente;
    const InstanteUtc desde{std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}};

    struct Caso {
        const char* nombre;
        std::function<void()> accion;
    };
    const std::vector<Caso> casos = {
        {"crear_orden_qr", [&] { mp.crear_orden_qr(Dinero(1500), "ref-1", "Venta 12"); }},
        {"consultar_estado", [&] { mp.consultar_estado("ref-1"); }},
        {"obtener_user_id", [&] { mp.obtener_user_id(); }},
        {"listar_puntos_de_venta", [&] { mp.listar_puntos_de_venta(); }},
        {"buscar_transferencia_aprobada",
         [&] { mp.buscar_transferencia_aprobada(Dinero(1000), desde, Decimal(2), {}); }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(test::mensaje_de<MercadoPagoNoDisponibleError>(caso.accion),
                  "Mercado Pago está deshabilitado. Guardá su configuración para utilizarlo.");
    }

    // A bare call is enough here, since an exception would fail the test.
    mp.cancelar_orden("ref-1");
    EXPECT_FALSE(mp.probar_conexion());
}

}  // namespace
}  // namespace varnel
