/*
 * Follows the internet check from text to connection: a host and port are parsed, the environment
 * variable chooses between them and the default, and a connection is tried. The connection tests
 * point the variable at loopback or make it unreadable, so their result does not depend on the
 * machine's network.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "infrastructure/red/sonda_internet.h"
#include "support/escucha_tcp.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;

using pruebas::Escucha;
using pruebas::VariableTemporal;

TEST(LeerDestinoSonda, AceptaHostPuertoYRechazaLoDemas) {
    struct Caso {
        const char* texto;
        std::optional<DestinoSonda> esperado;
    };
    // The ports 65535 and 65536 sit on both sides of the 16-bit limit, and 0 is refused too. An
    // IPv6 host needs brackets, which are removed from the result, because in "::1:53" the port
    // cannot be told from the address.
    const Caso casos[] = {
        {"127.0.0.1:53", DestinoSonda{"127.0.0.1", 53}},
        {"localhost:8080", DestinoSonda{"localhost", 8080}},
        {"[::1]:65535", DestinoSonda{"::1", 65535}},
        {"127.0.0.1", std::nullopt},
        {":53", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:5x", std::nullopt},
        {"::1:53", std::nullopt},
        {"[::1]53", std::nullopt},
    };
    for (const auto& caso : casos) EXPECT_EQ(leer_destino_sonda(caso.texto), caso.esperado) << caso.texto;
}

TEST(DestinoSondaInternet, LaVariableReemplazaAlDestinoPorDefecto) {
    {
        VariableTemporal sin_variable(VARIABLE_SONDA_INTERNET, std::nullopt);
        EXPECT_EQ(destino_sonda_internet(), (DestinoSonda{"8.8.8.8", 53}));
    }
    {
        // A variable that is set but empty counts as absent, unlike an unreadable one, which gives
        // no destination.
        VariableTemporal vacia(VARIABLE_SONDA_INTERNET, "");
        EXPECT_EQ(destino_sonda_internet(), (DestinoSonda{"8.8.8.8", 53}));
    }
    VariableTemporal local(VARIABLE_SONDA_INTERNET, "127.0.0.1:9");
    EXPECT_EQ(destino_sonda_internet(), (DestinoSonda{"127.0.0.1", 9}));
}

TEST(HayConexionAInternet, ConectaAlDestinoDeLaVariableYFallaCuandoNadieEscucha) {
    Escucha escucha;
    VariableTemporal local(VARIABLE_SONDA_INTERNET, "127.0.0.1:" + std::to_string(escucha.puerto()));
    EXPECT_TRUE(hay_conexion_a_internet(2s));
    // The variable stays the same, so the closed listener alone turns the answer to false.
    escucha.cerrar();
    EXPECT_FALSE(hay_conexion_a_internet(2s));
}

TEST(HayConexionAInternet, UnaVariableIlegibleNoIntentaNingunaConexion) {
    VariableTemporal mala(VARIABLE_SONDA_INTERNET, "sin-puerto");
    EXPECT_EQ(destino_sonda_internet(), std::nullopt);
    EXPECT_FALSE(hay_conexion_a_internet(2s));
}

}  // namespace
}  // namespace varnel
