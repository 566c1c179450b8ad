/*
 * Checks that an invoice takes its CAE once, from its initial state, and that a refused attempt
 * changes nothing in it.
 */
#include "domain/entities/factura.h"

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"

namespace varnel {
namespace {

using namespace std::chrono;

TEST(Factura, AutorizarConCaeSoloDesdeEmitiendo) {
    Factura factura{.venta_id = 7, .punto_venta = 3, .numero = 12};
    factura.autorizar_con_cae("74123456789012", 2024y / March / 25d);
    EXPECT_EQ(factura.estado, EstadoFactura::AUTORIZADA_CAE);
    EXPECT_EQ(factura.modo, ModoAutorizacion::CAE);
    EXPECT_EQ(factura.cae, "74123456789012");
    EXPECT_EQ(factura.cae_vencimiento, 2024y / March / 25d);

    // Comparing the whole object with this copy afterwards would reveal a field written before the
    // state check threw.
    const Factura antes = factura;
    // The catch is spelled out to read the message as well as the type; FAIL covers the path where
    // nothing is thrown.
    try {
        factura.autorizar_con_cae("00000000000000", 2024y / April / 1d);
        FAIL() << "debía rechazarse";
    } catch (const ComprobanteInvalidoError& e) {
        EXPECT_STREQ(e.what(), "La factura ya fue autorizada");
    }
    EXPECT_EQ(factura, antes);
}

TEST(Factura, OtrosEstadosTambienSeRechazan) {
    for (EstadoFactura estado : {EstadoFactura::AUTORIZADA_CAEA, EstadoFactura::REGULARIZADA,
                                 EstadoFactura::ERROR_REGULARIZACION}) {
        Factura factura{.estado = estado};
        EXPECT_THROW(factura.autorizar_con_cae("1", 2024y / March / 25d), ComprobanteInvalidoError);
        // The state must be tested before the code is stored, or a refused invoice would end up
        // carrying one.
        EXPECT_FALSE(factura.cae);
    }
}

}  // namespace
}  // namespace varnel
