/*
 * Checks that opening the null cash drawer logs one line and that its connection test then returns
 * true.
 */
#include "infrastructure/hardware/null_cajon_monedero.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capturado.h"

namespace varnel {
namespace {

TEST(NullCajonMonederoTest, SimulaLaAperturaYSuPruebaEsVerdaderaSinRegistrarNada) {
    NullCajonMonedero cajon;
    pruebas::LogCapturado log;

    cajon.abrir();
    EXPECT_EQ(log.lineas(),
              std::vector<std::string>{"info NullCajonMonedero: se simula apertura de cajón"});

    EXPECT_TRUE(cajon.probar_conexion());
    // Still the single line from abrir(), so the connection test added none.
    EXPECT_EQ(log.lineas().size(), 1u);
}

}  // namespace
}  // namespace varnel
