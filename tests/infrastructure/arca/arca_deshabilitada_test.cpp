/*
 * Calls the client that stands in while ARCA billing is disabled through its port: asking for a
 * CAE throws DatosInvalidosError with a text for the user, while the connection test just answers
 * false.
 */
#include "infrastructure/arca/arca_deshabilitada.h"

#include <gtest/gtest.h>

#include "support/mensaje_de.h"

namespace varnel {
namespace {

TEST(ArcaDeshabilitadaTest, NoAutorizaYSuPruebaDeConexionEsFalsa) {
    ArcaDeshabilitada arca;
    IArcaClient& puerto = arca;
    Venta venta;
    venta.id = 5;
    venta.tipo_comprobante = TipoComprobante::FACTURA_B;

    EXPECT_EQ(test::mensaje_de<DatosInvalidosError>([&] { puerto.solicitar_cae(venta, Cliente{}); }),
              "La facturación ARCA está deshabilitada. Configurala antes de emitir facturas.");
    EXPECT_FALSE(puerto.probar_conexion());
}

}  // namespace
}  // namespace varnel
