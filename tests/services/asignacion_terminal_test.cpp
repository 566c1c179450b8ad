#include "services/asignacion_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/config/archivo_config.h"
#include "infrastructure/config/archivos_configuracion_local.h"
#include "infrastructure/sync/sync_http_client.h"
#include "support/carpeta_temporal.h"
#include "support/mensaje_de.h"
#include "support/nube_falsa.h"

namespace varnel {
namespace {

using pruebas::NubeFalsa;
using test::mensaje_de;
namespace at = asignacion_terminal;

const char* const LISTADO = "/api/v1/terminal/puntos-venta";
const char* const ASIGNACION = "/api/v1/terminal/asignacion";

// The real cloud client against the fake cloud on loopback, and a real configuration file.
class AsignacionTerminalTest : public ::testing::Test {
protected:
    AsignacionTerminalTest() {
        nube.iniciar();
        config.portal->servidor_url = nube.url();
        config.portal->timeout_segundos = 5;
        config.terminal->stock_compartido = true;
        config.terminal->es_terminal_base = true;
        config.terminal->secuencia_base = 40;
    }

    void asignar(const OpcionPuntoVenta& opcion) {
        at::asignar(&cliente, token, config, carpeta / "config.yaml", archivos, opcion);
    }

    pruebas::CarpetaTemporal carpeta;
    NubeFalsa nube;
    AppConfig config;
    SyncHttpClient cliente{config};
    ArchivosConfiguracionLocal archivos;
    std::optional<std::string> token = NubeFalsa::token("terminal-nueva");
};

TEST_F(AsignacionTerminalTest, SinClienteOSinTokenFallaSinLlamar) {
    for (const auto& [cliente_usado, t] : std::vector<std::pair<ISyncClient*, std::optional<std::string>>>{
             {nullptr, token}, {&cliente, std::nullopt}, {&cliente, std::string()}}) {
        EXPECT_EQ(mensaje_de<SyncNoDisponibleError>([&] { at::listar_opciones(cliente_usado, t); }), at::MENSAJE_SIN_NUBE);
        EXPECT_EQ(mensaje_de<SyncNoDisponibleError>([&] {
                      at::asignar(cliente_usado, t, config, carpeta / "config.yaml", archivos, {3, 7, "Centro", false});
                  }),
                  at::MENSAJE_SIN_NUBE);
    }
    EXPECT_TRUE(nube.servidor.peticiones().empty());
    EXPECT_FALSE(std::filesystem::exists(carpeta / "config.yaml"));
}

TEST_F(AsignacionTerminalTest, ListaLasOpcionesEnOrdenYUnaListaVaciaFalla) {
    nube.guionar("GET", LISTADO,
                 {{200, R"([{"punto_venta":1,"deposito_id":10,"deposito_nombre":"Depósito Centro","en_uso":true},)"
                        R"({"punto_venta":2,"deposito_id":null,"deposito_nombre":null,"en_uso":false}])"},
                  {200, "[]"},
                  NubeFalsa::error(404, "x")});
    EXPECT_EQ(at::listar_opciones(&cliente, token),
              (std::vector<OpcionPuntoVenta>{{1, 10, "Depósito Centro", true}, {2, std::nullopt, std::nullopt, false}}));
    EXPECT_EQ(mensaje_de<SyncNoDisponibleError>([&] { at::listar_opciones(&cliente, token); }), at::MENSAJE_SIN_OPCIONES);
    EXPECT_EQ(mensaje_de<SyncNoDisponibleError>([&] { at::listar_opciones(&cliente, token); }),
              "El portal todavía no permite elegir el punto de venta.");
}

struct CasoAsignacion {
    const char* nombre;
    const char* respuesta;
    TerminalConfig esperado;
};

class AsignacionCasosTest : public AsignacionTerminalTest, public ::testing::WithParamInterface<CasoAsignacion> {};

TEST_P(AsignacionCasosTest, GuardaLaAsignacionEnMemoriaYEnElArchivo) {
    const CasoAsignacion& caso = GetParam();
    nube.guionar("PUT", ASIGNACION, {{200, caso.respuesta}});
    asignar({4, 12, "Depósito Sur", false});

    EXPECT_EQ(config.copia(&AppConfig::terminal), caso.esperado);
    const int punto = static_cast<int>(*caso.esperado.punto_venta_asignado);
    EXPECT_EQ(config.copia(&AppConfig::empresa).punto_venta_default, punto);
    const AppConfig leida = cargar_config(carpeta / "config.yaml");
    EXPECT_EQ(*leida.terminal, caso.esperado);
    EXPECT_EQ(leida.empresa->punto_venta_default, punto);
    const auto peticiones = nube.peticiones_a("PUT", ASIGNACION);
    ASSERT_EQ(peticiones.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(peticiones[0].cuerpo), nlohmann::json::parse(R"({"punto_venta":4,"deposito_id":12})"));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AsignacionCasosTest,
    ::testing::Values(
        CasoAsignacion{"RespuestaCompleta", R"({"punto_venta":5,"deposito_id":13,"deposito_nombre":"Depósito Norte"})",
                       {5, 13, "Depósito Norte", false, false, std::nullopt}},
        CasoAsignacion{"SinNombreConservaElDeLaOpcion", R"({"punto_venta":4,"deposito_id":12})",
                       {4, 12, "Depósito Sur", false, false, std::nullopt}},
        CasoAsignacion{"DepositoNuloNoGuardaDeposito", R"({"punto_venta":0,"deposito_id":null,"deposito_nombre":""})",
                       {4, std::nullopt, "Depósito Sur", false, false, std::nullopt}},
        CasoAsignacion{"RespuestaVaciaTomaLaOpcion", "{}", {4, 12, "Depósito Sur", false, false, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(AsignacionTerminalTest, UnaReservaRechazadaNoGuardaNada) {
    nube.guionar("PUT", ASIGNACION, {NubeFalsa::error(409, "El punto de venta 4 ya lo usa otra terminal.")});
    const TerminalConfig antes = config.copia(&AppConfig::terminal);
    EXPECT_EQ(mensaje_de<SyncNoDisponibleError>([&] { asignar({4, 12, "Depósito Sur", false}); }),
              "El punto de venta 4 ya lo usa otra terminal.");
    EXPECT_EQ(config.copia(&AppConfig::terminal), antes);
    EXPECT_EQ(config.copia(&AppConfig::empresa).punto_venta_default, 1);
    EXPECT_FALSE(std::filesystem::exists(carpeta / "config.yaml"));
}

TEST_F(AsignacionTerminalTest, UnArchivoQueNoSePuedeEscribirDejaLaMemoriaComoEstaba) {
    nube.guionar("PUT", ASIGNACION, {{200, R"({"punto_venta":4})"}});
    const TerminalConfig antes = config.copia(&AppConfig::terminal);
    EXPECT_THROW(at::asignar(&cliente, token, config, carpeta / "no-existe" / "config.yaml", archivos,
                             {4, 12, "Depósito Sur", false}),
                 DomainError);
    EXPECT_EQ(config.copia(&AppConfig::terminal), antes);
    EXPECT_EQ(config.copia(&AppConfig::empresa).punto_venta_default, 1);
}

}  // namespace
}  // namespace varnel
