/*
 * Checks that the cash drawer opens through the printer it is given: first one from the
 * EscposPrueba fixture, whose jobs can be inspected, then NullImpresora, which only logs.
 */
#include "infrastructure/hardware/cajon_monedero_impresora.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "escpos_prueba.h"
#include "infrastructure/hardware/null_impresora.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

class CajonMonederoImpresoraTest : public EscposPrueba {};

TEST_F(CajonMonederoImpresoraTest, AbreConElPulsoDeLaImpresoraYPruebaSuConexion) {
    CajonMonederoImpresora cajon(impresora);
    cajon.abrir();
    // Checked before probar_conexion runs, so that call can't change what ultimo() returns.
    EXPECT_EQ(ultimo().tabla(), (std::vector<std::string>{"[pulso pin 2]"}));
    EXPECT_TRUE(cajon.probar_conexion());

    // A printer that cannot be reached: nothing raised, the test answers false.
    config->hardware->impresora.puerto = "Otra";
    pruebas::LogCapturado log;
    // The port changed after cajon was built, so the same object must notice the new setting.
    EXPECT_NO_THROW(cajon.abrir());
    EXPECT_FALSE(cajon.probar_conexion());
    // Counts the jobs after all four calls, so an extra one from the unreachable printer would
    // show.
    EXPECT_EQ(cola.cantidad_trabajos(), 2U);
}

TEST(CajonMonederoImpresoraNula, ConLaImpresoraNulaSoloQuedaElRegistro) {
    NullImpresora nula;
    CajonMonederoImpresora cajon(nula);
    pruebas::LogCapturado log;
    cajon.abrir();
    EXPECT_EQ(log.lineas(), (std::vector<std::string>{
                                "info NullImpresora: se simula pulso de apertura de cajón monedero"}));
}

}  // namespace
}  // namespace varnel
