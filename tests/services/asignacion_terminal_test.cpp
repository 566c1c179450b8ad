/*
 * Tests how a terminal picks its point of sale from those the cloud offers, and how that choice
 * reaches its configuration. A fake cloud server runs for each test and answers over HTTP, either
 * from its own list of points of sale or from replies scripted for a method and path. Assigning
 * first reserves the point in the cloud and then updates the terminal and empresa sections, in
 * memory and in the file. The failure tests check that a refusal or an unwritable file leaves the
 * local configuration as it was.
 */
#include "services/asignacion_terminal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "domain/exceptions/errores.h"
#include "infrastructure/config/archivo_config.h"
#include "infrastructure/config/archivos_configuracion_local.h"
#include "infrastructure/sync/sync_http_client.h"
#include "support/carpeta_temporal.h"
#include "support/mensaje_de.h"
#include "support/nube_falsa.h"

namespace varnel {
namespace {

using Json = nlohmann::json;
using pruebas::NubeFalsa;
namespace asignacion = asignacion_terminal;

const char* const PUNTOS = "/api/v1/terminal/puntos-venta";
const char* const ASIGNACION = "/api/v1/terminal/asignacion";

// Reads the raw bytes in binary mode, so comparing two readings detects any change to the file,
// line endings included.
std::string leer(const std::filesystem::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Starts as a PC restored from another terminal's backup: memory and file hold that terminal's
// data, while the token identifies a new one.
class AsignacionTerminalTest : public ::testing::Test {
protected:
    AsignacionTerminalTest() {
        nube.iniciar();
        config.portal->servidor_url = nube.url();
        config.portal->timeout_segundos = 5;
        config.empresa->razon_social = "Almacén Peñarol";
        config.empresa->punto_venta_default = 1;
        // Fields the assignment does not set get non-default values here, such as secuencia_base
        // 40, so a test can tell whether they were carried over.
        TerminalConfig viejo;  // the terminal the backup came from
        viejo.punto_venta_asignado = 1;
        viejo.deposito_id = 7;
        viejo.deposito_nombre = "Viejo";
        viejo.stock_compartido = true;
        viejo.es_terminal_base = true;
        viejo.secuencia_base = 40;
        config.reemplazar(&AppConfig::terminal, viejo);
        // The file must exist with the old data before a test runs, because the refusal test
        // compares its bytes afterwards.
        archivos.guardar_config(ruta, config);
        // Point 1 is already held by the old terminal, 3 is free with a depot, and 5 is free
        // without one.
        nube.agregar_punto_venta({{"punto_venta", 1}, {"deposito_id", 7}, {"deposito_nombre", "Viejo"}}, "terminal-vieja");
        nube.agregar_punto_venta({{"punto_venta", 3}, {"deposito_id", 4}, {"deposito_nombre", "Central"}});
        nube.agregar_punto_venta({{"punto_venta", 5}, {"deposito_id", nullptr}, {"deposito_nombre", nullptr}});
    }

    std::vector<OpcionPuntoVenta> listar() { return asignacion::listar_opciones(&client, token); }
    TerminalConfig asignar(const OpcionPuntoVenta& o) {
        return asignacion::asignar(&client, token, config, ruta, archivos, o);
    }

    pruebas::CarpetaTemporal carpeta;
    std::filesystem::path ruta = carpeta.ruta() / "config.yaml";
    NubeFalsa nube;
    AppConfig config;
    ArchivosConfiguracionLocal archivos;
    // Members are built in declaration order, so config must come before client. The portal
    // address is set later, in the constructor body, so the tests rely on the client reading it
    // after its own construction.
    SyncHttpClient client{config};
    std::optional<std::string> token = NubeFalsa::token("terminal-nueva");
};

TEST_F(AsignacionTerminalTest, ListaLasOpcionesEnOrdenConLasQueUsaOtraTerminal) {
    // Point 1 is listed although it is taken, with its flag set, and the null depot of point 5
    // arrives as empty optionals.
    EXPECT_EQ(listar(), (std::vector<OpcionPuntoVenta>{{1, 7, "Viejo", true},
                                                       {3, 4, "Central", false},
                                                       {5, std::nullopt, std::nullopt, false}}));
}

TEST_F(AsignacionTerminalTest, SinClienteSinTokenOSinOpcionesNoHayLista) {
    EXPECT_EQ(test::mensaje_de<SyncNoDisponibleError>([&] { asignacion::listar_opciones(nullptr, token); }),
              "No hay un servidor del portal configurado en esta PC (portal.servidor_url).");
    // An empty token counts as no token and gives the same message.
    for (const std::optional<std::string>& sin : {std::optional<std::string>(), std::optional<std::string>("")}) {
        EXPECT_EQ(test::mensaje_de<SyncNoDisponibleError>([&] { asignacion::listar_opciones(&client, sin); }),
                  "Esta PC no inició sesión en la cuenta del negocio en el portal.");
    }
    // These refusals are decided locally, without a request reaching the server.
    EXPECT_TRUE(nube.servidor.peticiones().empty());

    // The scripted replies are used in order: the first listing gets an empty list, the second a
    // 404. Each has its own message, as an account without points differs from a portal that lacks
    // the feature.
    nube.guionar("GET", PUNTOS, {NubeFalsa::Respuesta{200, "[]"}, NubeFalsa::error(404, "Not Found")});
    EXPECT_EQ(test::mensaje_de<SyncNoDisponibleError>([&] { listar(); }),
              "El portal no tiene puntos de venta y depósitos creados para esta cuenta.");
    EXPECT_EQ(test::mensaje_de<SyncNoDisponibleError>([&] { listar(); }),
              "El portal todavía no permite elegir el punto de venta.");
}

TEST_F(AsignacionTerminalTest, AsignarReservaEnLaNubeYGuardaElPuntoDeVentaEnLasDosSecciones) {
    const OpcionPuntoVenta central{3, 4, "Central", false};
    const TerminalConfig guardado = asignar(central);

    EXPECT_EQ(nube.titular_punto_venta(3), "terminal-nueva");
    // The body is compared as text, so the order of the keys matters as well as their values.
    EXPECT_EQ(nube.peticiones_a("PUT", ASIGNACION).back().cuerpo, R"({"punto_venta":3,"deposito_id":4})");
    // Built from defaults with three fields set. Equality therefore also proves that the old
    // terminal's shared stock, base flag and sequence of 40 were dropped and not merged.
    TerminalConfig esperado;
    esperado.punto_venta_asignado = 3;
    esperado.deposito_id = 4;
    esperado.deposito_nombre = "Central";
    EXPECT_EQ(guardado, esperado);
    EXPECT_EQ(config.copia(&AppConfig::terminal), esperado);
    // The number lives in two sections, terminal and empresa, and both have to change together.
    EXPECT_EQ(config.copia(&AppConfig::empresa).punto_venta_default, 3);
    const AppConfig leido = cargar_config(ruta);
    EXPECT_EQ(*leido.terminal, esperado);
    EXPECT_EQ(leido.empresa->punto_venta_default, 3);
    // The rest of empresa survives the rewrite, accents included.
    EXPECT_EQ(leido.empresa->razon_social, "Almacén Peñarol");
}

// What the cloud answers wins where it says it; the option fills the rest.
TEST_F(AsignacionTerminalTest, LaRespuestaMandaSobreLaOpcion) {
    struct Caso {
        const char* respuesta;
        std::optional<int64_t> punto_venta;
        std::optional<int64_t> deposito_id;
        const char* deposito_nombre;
    };
    // A null depot id differs from an absent one: null clears the option's 4, absent keeps it. An
    // empty name or a point of sale of 0 counts as not given, so the option's value stands.
    const Caso casos[] = {
        {R"({"punto_venta": 3, "deposito_id": 4})", 3, 4, "Central"},           // no name: the option's
        {R"({"punto_venta": 3, "deposito_id": null, "deposito_nombre": ""})", 3, std::nullopt, "Central"},
        {R"({"punto_venta": 0, "deposito_nombre": "Norte"})", 3, 4, "Norte"},   // 0 and no depot id: the option's
        {R"({"punto_venta": 8, "deposito_id": 6, "deposito_nombre": "Sur"})", 8, 6, "Sur"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.respuesta);
        nube.guionar("PUT", ASIGNACION, {NubeFalsa::Respuesta{200, c.respuesta}});
        // The same config is used throughout, so each case overwrites what the previous one
        // assigned.
        const TerminalConfig t = asignar({3, 4, "Central", false});
        EXPECT_EQ(t.punto_venta_asignado, c.punto_venta);
        EXPECT_EQ(t.deposito_id, c.deposito_id);
        EXPECT_EQ(t.deposito_nombre, c.deposito_nombre);
        EXPECT_EQ(*cargar_config(ruta).terminal, t);
        EXPECT_EQ(cargar_config(ruta).empresa->punto_venta_default, *c.punto_venta);
    }
    // With an empty reply and an option that has no name either, the name ends up as an empty
    // string.
    nube.guionar("PUT", ASIGNACION, {NubeFalsa::Respuesta{200, "{}"}});
    EXPECT_EQ(asignar({5, std::nullopt, std::nullopt, false}).deposito_nombre, "");
}

// Three refusals run in a row, and the state is compared once at the end, so none of them may
// leave a trace.
TEST_F(AsignacionTerminalTest, UnRechazoDeLaNubeNoTocaLaConfiguracion) {
    const std::string archivo = leer(ruta);
    const TerminalConfig terminal = config.copia(&AppConfig::terminal);

    // Another terminal took it meanwhile: the cloud's own text.
    EXPECT_EQ(test::mensaje_de<SyncNoDisponibleError>([&] { asignar({1, 7, "Viejo", false}); }),
              "El punto de venta 1 ya lo usa otra terminal.");
    // A 404 on assigning has its own wording, different from the one for listing.
    nube.guionar("PUT", ASIGNACION, {NubeFalsa::error(404, "Not Found")});
    EXPECT_EQ(test::mensaje_de<SyncNoDisponibleError>([&] { asignar({3, 4, "Central", false}); }),
              "El portal todavía no permite asignar el punto de venta.");
    EXPECT_EQ(test::mensaje_de<SyncNoDisponibleError>([&] {
                  asignacion::asignar(&client, std::nullopt, config, ruta, archivos, {3, 4, "Central", false});
              }),
              "Esta PC no inició sesión en la cuenta del negocio en el portal.");

    // The same bytes as before, not merely equivalent settings.
    EXPECT_EQ(leer(ruta), archivo);
    EXPECT_EQ(config.copia(&AppConfig::terminal), terminal);
    EXPECT_EQ(config.copia(&AppConfig::empresa).punto_venta_default, 1);
}

TEST_F(AsignacionTerminalTest, UnArchivoQueNoSePuedeEscribirDejaLasSeccionesComoEstaban) {
    const auto terminal = config.seccion(&AppConfig::terminal);
    const auto empresa = config.seccion(&AppConfig::empresa);
    // The folder no-existe is never created, so the file cannot be written there. The cloud
    // accepts point 3, which makes the local write the step that fails.
    EXPECT_THROW(asignacion::asignar(&client, token, config, carpeta.ruta() / "no-existe" / "config.yaml", archivos,
                                     {3, 4, "Central", false}),
                 std::exception);
    // Memory must not move ahead of the file: otherwise this run would use point 3 and the next
    // start point 1.
    EXPECT_EQ(config.seccion(&AppConfig::terminal), terminal);
    EXPECT_EQ(config.seccion(&AppConfig::empresa), empresa);
}

}  // namespace
}  // namespace varnel
