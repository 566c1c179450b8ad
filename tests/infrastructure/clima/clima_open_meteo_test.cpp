/*
 * Checks the weather lookup from end to end against two local HTTPS servers that stand for the
 * geocoding and forecast services. A lookup first turns the city into coordinates and then asks
 * for the weather there, and the tests look at both the result and the requests the servers
 * recorded. Failures come back as an empty result plus a debug line, never as an exception. The
 * mapping from weather code to symbol and the choice of service addresses are tested without the
 * servers.
 */
#include "infrastructure/clima/clima_open_meteo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/autoridad_prueba.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

TEST(SimboloClima, TablaDeCodigos) {
    // Codes missing from this table are expected to give the thermometer and a dash, so a new code
    // in the mapping needs a row here too.
    const std::map<int, std::pair<const char*, const char*>> tabla = {
        {0, {"☀️", "Despejado"}},
        {1, {"🌤️", "Mayormente despejado"}},
        {2, {"⛅", "Parcialmente nublado"}},
        {3, {"☁️", "Nublado"}},
        {45, {"🌫️", "Niebla"}},
        {48, {"🌫️", "Niebla"}},
        {51, {"🌦️", "Llovizna"}},
        {53, {"🌦️", "Llovizna"}},
        {55, {"🌦️", "Llovizna"}},
        {56, {"🌦️", "Llovizna helada"}},
        {57, {"🌦️", "Llovizna helada"}},
        {61, {"🌧️", "Lluvia"}},
        {63, {"🌧️", "Lluvia"}},
        {65, {"🌧️", "Lluvia fuerte"}},
        {66, {"🌧️", "Lluvia helada"}},
        {67, {"🌧️", "Lluvia helada"}},
        {71, {"🌨️", "Nieve"}},
        {73, {"🌨️", "Nieve"}},
        {75, {"🌨️", "Nieve fuerte"}},
        {77, {"🌨️", "Nieve"}},
        {80, {"🌦️", "Chubascos"}},
        {81, {"🌦️", "Chubascos"}},
        {82, {"⛈️", "Chubascos fuertes"}},
        {85, {"🌨️", "Chubascos de nieve"}},
        {86, {"🌨️", "Chubascos de nieve"}},
        {95, {"⛈️", "Tormenta"}},
        {96, {"⛈️", "Tormenta con granizo"}},
        {99, {"⛈️", "Tormenta con granizo"}},
    };
    // The range goes one past both ends of the table, so it covers -1, 100 and the gaps between
    // codes, such as 4 or 58.
    for (int codigo = -1; codigo <= 100; ++codigo) {
        SCOPED_TRACE(codigo);
        const auto s = simbolo_clima(codigo);
        const auto it = tabla.find(codigo);
        if (it == tabla.end()) {
            EXPECT_EQ(s.emoji, "🌡️");
            EXPECT_EQ(s.descripcion, "—");
        } else {
            EXPECT_EQ(s.emoji, it->second.first);
            EXPECT_EQ(s.descripcion, it->second.second);
        }
    }
    // Each symbol is its character and, where the table shows one, the variation selector.
    EXPECT_EQ(simbolo_clima(0).emoji, "\u2600\uFE0F");
    EXPECT_EQ(simbolo_clima(2).emoji, "\u26C5");
    EXPECT_EQ(simbolo_clima(4).emoji, "\U0001F321\uFE0F");
}

// The two endpoints of the weather service on 127.0.0.1 over HTTPS, with scripted answers.
class ClimaTest : public ::testing::Test {
protected:
    // Both servers share one handler. It reads the answer pair when a request arrives, not when it
    // is registered, so a test can change the pair after the servers have started.
    ClimaTest() {
        for (auto* s : {&geo, &pronostico}) {
            // s is captured by value because the loop variable is gone by the time a request comes
            // in.
            s->en("GET", R"(/.*)", [this, s](const httplib::Request& req, httplib::Response& res) {
                const auto& [estado, cuerpo] = s == &geo ? respuesta_geo : respuesta_pronostico;
                (void)req;
                res.status = estado;
                res.set_content(cuerpo, "application/json");
            });
            s->iniciar();
        }
        // One base address ends in a slash and the other does not; both must lead to the same
        // clean path, /v1/search and /v1/forecast.
        servicio = {geo.url_base() + "/", pronostico.url_base(), {ca.ruta_ca(), {}, {}}};
    }

    pruebas::CarpetaTemporal carpeta;
    // The order of these members matters: the authority writes into the folder above, and the
    // servers take their certificates from the authority.
    pruebas::AutoridadPrueba ca{carpeta.ruta()};
    pruebas::ServidorFalso geo{ca.emitir_servidor()};
    pruebas::ServidorFalso pronostico{ca.emitir_servidor()};
    // Two results, so that a lookup that took the wrong one would send latitude 1 instead of
    // -40.15789.
    std::pair<int, std::string> respuesta_geo{
        200, R"({"results":[{"name":"San Martín de los Andes","latitude":-40.15789,"longitude":-71.35337},)"
             R"({"name":"Otro","latitude":1,"longitude":2}]})"};
    std::pair<int, std::string> respuesta_pronostico{
        200, R"({"current_weather":{"temperature":7.4,"weathercode":61,"windspeed":3}})"};
    ServicioClima servicio;
};

TEST_F(ClimaTest, BuscaLaCiudadRecortadaYDaElClimaDelPrimerResultado) {
    const auto clima = obtener_clima_actual("  San Martín de los Andes \t", 6, servicio);
    ASSERT_TRUE(clima);
    EXPECT_EQ(clima->ciudad, "San Martín de los Andes");
    EXPECT_EQ(clima->temperatura_c, Decimal("7.4"));
    EXPECT_EQ(clima->emoji, "🌧️");
    EXPECT_EQ(clima->descripcion, "Lluvia");

    const auto g = geo.peticiones();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].ruta, "/v1/search");
    // The outer blanks are gone, the inner ones become %20, and the í goes out as its two UTF-8
    // bytes, %C3%AD.
    EXPECT_EQ(g[0].consulta, "name=San%20Mart%C3%ADn%20de%20los%20Andes&count=1&language=es");
    const auto p = pronostico.peticiones();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].ruta, "/v1/forecast");
    EXPECT_EQ(p[0].consulta, "latitude=-40.15789&longitude=-71.35337&current_weather=true");
}

TEST_F(ClimaTest, CodigoDesconocidoDaElTermometro) {
    // The code comes as 4.0 and the temperature as a whole number: either JSON number form is
    // accepted. 4 is not in the table, so the thermometer is expected.
    respuesta_pronostico.second = R"({"current_weather":{"temperature":-3,"weathercode":4.0}})";
    const auto clima = obtener_clima_actual("Ushuaia", 6, servicio);
    ASSERT_TRUE(clima);
    EXPECT_EQ(clima->emoji, "🌡️");
    EXPECT_EQ(clima->descripcion, "—");
    EXPECT_EQ(clima->temperatura_c, Decimal(-3));
}

TEST_F(ClimaTest, CiudadDesconocidaNoPideElPronostico) {
    pruebas::LogCapturado log;
    // A missing results key and an empty list both mean that the city is unknown, which is logged
    // differently from a failure.
    for (const char* cuerpo : {R"({"generationtime_ms":0.5})", R"({"results":[]})"}) {
        respuesta_geo.second = cuerpo;
        EXPECT_FALSE(obtener_clima_actual("Xyzzy", 6, servicio));
    }
    EXPECT_TRUE(pronostico.peticiones().empty());
    EXPECT_EQ(log.lineas().back(), "debug Clima: no se encontró la ciudad 'Xyzzy'");
}

TEST_F(ClimaTest, CualquierFallaDaNadaSinLanzar) {
    struct Caso {
        std::pair<int, std::string> geo;
        std::pair<int, std::string> pronostico;
    };
    const std::string ok_geo = R"({"results":[{"latitude":1.5,"longitude":2}]})";
    // The first three cases fail at geocoding, the other five at the forecast. The 404 carries a
    // valid body, so the status alone must reject it.
    const std::vector<Caso> casos = {
        {{500, "{}"}, {200, "{}"}},
        {{200, "no es json"}, {200, "{}"}},
        {{200, R"({"results":[{"latitude":1.5}]})"}, {200, "{}"}},
        {{200, ok_geo}, {404, R"({"current_weather":{"temperature":1,"weathercode":0}})"}},
        {{200, ok_geo}, {200, R"({"current_weather":{"temperature":1}})"}},
        {{200, ok_geo}, {200, R"({"current_weather":{"temperature":1,"weathercode":"lluvia"}})"}},
        {{200, ok_geo}, {200, R"({"current_weather":{"temperature":"frio","weathercode":0}})"}},
        {{200, ok_geo}, {200, R"({"current_weather":null})"}},
    };
    pruebas::LogCapturado log;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.geo.second + " / " + caso.pronostico.second);
        respuesta_geo = caso.geo;
        respuesta_pronostico = caso.pronostico;
        EXPECT_FALSE(obtener_clima_actual("Rosario", 6, servicio));
        // rfind from position 0 tests for a prefix; the reason in the parentheses is left open
        // because it differs by case.
        EXPECT_EQ(log.lineas().back().rfind("debug Clima: no se pudo obtener el pronóstico (", 0), 0u);
    }
    // A city of blanks has nothing left to search for once trimmed.
    EXPECT_FALSE(obtener_clima_actual("   ", 6, servicio));
    // The TLS settings are the good ones, so the failure here comes from the connection and not
    // from the certificate.
    ServicioClima cerrado{"https://127.0.0.1:9", "https://127.0.0.1:9", servicio.tls};
    EXPECT_FALSE(obtener_clima_actual("Rosario", 1, cerrado));
    // Without the test CA the service is not trusted.
    EXPECT_FALSE(obtener_clima_actual("Rosario", 6, ServicioClima{servicio.geocodificacion, servicio.pronostico, {}}));
}

TEST(ServicioClima, LasDireccionesSalenDelEntornoOSonLasDelServicioPublico) {
    const char* geo = std::getenv(VARIABLE_CLIMA_GEOCODIFICACION);
    // Copied into a string before setenv runs, because changing the variable can invalidate the
    // pointer getenv returned.
    const std::string anterior = geo ? geo : "";
    setenv(VARIABLE_CLIMA_GEOCODIFICACION, "https://127.0.0.1:4443", 1);
    EXPECT_EQ(servicio_clima().geocodificacion, "https://127.0.0.1:4443");
    unsetenv(VARIABLE_CLIMA_GEOCODIFICACION);
    EXPECT_EQ(servicio_clima().geocodificacion, "https://geocoding-api.open-meteo.com");
    if (!anterior.empty()) setenv(VARIABLE_CLIMA_GEOCODIFICACION, anterior.c_str(), 1);
}

}  // namespace
}  // namespace varnel
