/*
 * Checks that the scale used when none is configured refuses to weigh: a read throws
 * BalanzaNoConfiguradaError with a message for the user and logs nothing, while the connection
 * test returns false and logs one line.
 */
#include "infrastructure/hardware/null_balanza.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capturado.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;

TEST(NullBalanzaTest, RechazaCadaLecturaCualquieraSeaElTiempoDeEspera) {
    NullBalanza balanza;
    IBalanza& puerto = balanza;
    pruebas::LogCapturado log;

    for (auto espera : {0ms, 3000ms, 60000ms}) {
        SCOPED_TRACE(espera.count());
        EXPECT_EQ(test::mensaje_de<BalanzaNoConfiguradaError>([&] { puerto.leer_peso(espera); }),
                  "No hay una balanza configurada. Configurala en Configuración → Hardware.");
    }
    // Omitting the wait must give the same error as the explicit waits, zero included.
    EXPECT_EQ(test::mensaje_de<BalanzaNoConfiguradaError>([&] { puerto.leer_peso(); }),
              "No hay una balanza configurada. Configurala en Configuración → Hardware.");
    // The capture spans the four reads above, so a line logged by any of them fails here.
    EXPECT_TRUE(log.lineas().empty());
}

TEST(NullBalanzaTest, SuPruebaDeConexionEsFalsaYQuedaEnElLog) {
    NullBalanza balanza;
    pruebas::LogCapturado log;
    EXPECT_FALSE(balanza.probar_conexion());
    EXPECT_EQ(log.lineas(),
              std::vector<std::string>{
                  "info NullBalanza: probar_conexion() -> False (no hay balanza configurada)"});
}

}  // namespace
}  // namespace varnel
