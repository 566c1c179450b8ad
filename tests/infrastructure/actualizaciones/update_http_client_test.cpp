/*
 * Runs the update client against a fake HTTPS server and checks the manifest it returns or the
 * error message it raises. A test sets the server's answer, calls the client, and then reads the
 * result or the requests the server recorded. Client and fixture share one configuration object,
 * so a test changes the address or the certificate path between calls without building a new
 * client.
 */
#include "infrastructure/actualizaciones/update_http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "support/carpeta_temporal.h"
#include "support/mensaje_de.h"
#include "support/servidor_actualizaciones_falso.h"

namespace varnel {
namespace {

using pruebas::ServidorActualizacionesFalso;
using test::mensaje_de;

class UpdateHttpClientTest : public ::testing::Test {
protected:
    // Runs after the members below are built, so the server already has its address and its CA
    // file, and the client receives these settings through the shared configuration.
    UpdateHttpClientTest() {
        config->actualizaciones->servidor_url = servidor.url();
        config->portal->certificados_ca_path = servidor.ruta_ca();
    }
    std::string error_de_manifiesto() {
        return mensaje_de<ActualizacionNoDisponibleError>([&] { cliente.obtener_manifiesto("estable"); });
    }

    pruebas::CarpetaTemporal carpeta;
    // Declaration order matters: the server needs the folder's path, and the client further down
    // needs the configuration.
    ServidorActualizacionesFalso servidor{carpeta.ruta()};
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    UpdateHttpClient cliente{config};
};

TEST_F(UpdateHttpClientTest, LeeElManifiestoDelCanalSinToken) {
    // Inside the raw string, \n is a JSON escape that parsing turns into a real line break. The
    // number 1 in "obligatoria" must read as true.
    servidor.fijar_manifiesto(200, R"({"version":"1.3.0","url_instalador":"https://cdn.example/s.exe",)"
                                   R"("sha256":"ab","changelog":"Nuevo\nmenú","obligatoria":1})");
    // The channel name is percent-encoded as UTF-8; a raw & would end the value and start another
    // query parameter.
    const auto m = cliente.obtener_manifiesto("beta & más=1");
    EXPECT_EQ(m, (ManifiestoVersion{"1.3.0", "https://cdn.example/s.exe", "ab", "Nuevo\nmenú", true}));
    const auto peticiones = servidor.servidor.peticiones();
    // Stops the test here if the count is wrong, since indexing an empty list below would be
    // undefined.
    ASSERT_EQ(peticiones.size(), 1u);
    EXPECT_EQ(peticiones[0].ruta, "/api/v1/version");
    EXPECT_EQ(peticiones[0].consulta, "canal=beta%20%26%20m%C3%A1s%3D1");
    EXPECT_EQ(peticiones[0].cabecera("Authorization"), "");
}

TEST_F(UpdateHttpClientTest, CadaFallaDelManifiestoTieneSuMensaje) {
    const std::string formato = "El manifiesto de versión del servidor no tiene el formato esperado: ";
    struct Caso {
        int estado;
        std::string cuerpo;
        std::string mensaje;
    };
    const std::vector<Caso> casos = {
        {404, R"({"detail":"Canal desconocido"})", "Canal desconocido"},
        {400, R"({"detail":["lista"]})", R"({"detail":["lista"]})"},
        {500, "", "Error 500"},
        {200, "no es json", formato + "la respuesta no es JSON"},
        {200, R"({"version":"1.2"})", formato + "falta url_instalador"},
        {200, R"({"url_instalador":"https://x/s.exe"})", formato + "falta version"},
        {200, R"({"version":"1.2","url_instalador":"ftp://x/s.exe"})", formato + "la dirección del instalador no es HTTPS"},
        {200, R"({"version":"1 2","url_instalador":"https://x/s.exe"})",
         formato + "la versión tiene caracteres no permitidos"},
    };
    // On an error status a text "detail" is shown alone, a "detail" of another type shows the
    // whole body, and an empty body falls back to the status number. With status 200 the message
    // names what is wrong in the manifest.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cuerpo);
        servidor.fijar_manifiesto(caso.estado, caso.cuerpo);
        EXPECT_EQ(error_de_manifiesto(), caso.mensaje);
    }
}

TEST_F(UpdateHttpClientTest, SinHttpsNoSePreguntaNada) {
    config->actualizaciones->servidor_url = "http://actualizaciones.example";
    EXPECT_EQ(error_de_manifiesto(),
              "El servidor de actualizaciones necesita una dirección HTTPS (actualizaciones.servidor_url).");
    config->actualizaciones->servidor_url = "";
    EXPECT_EQ(error_de_manifiesto(),
              "El servidor de actualizaciones necesita una dirección HTTPS (actualizaciones.servidor_url).");
    EXPECT_TRUE(servidor.servidor.peticiones().empty());
}

TEST_F(UpdateHttpClientTest, SinConexionNiConfianza) {
    const std::string prefijo = "No se pudo consultar el servidor de actualizaciones: ";
    config->portal->certificados_ca_path = "";  // the system's store does not know the test CA
    // Only the prefix is compared, leaving the detail after it free to vary.
    EXPECT_EQ(error_de_manifiesto().substr(0, prefijo.size()), prefijo);
    // Trust is restored first, so that the next failure comes from the unreachable address and not
    // from the certificate.
    config->portal->certificados_ca_path = servidor.ruta_ca();
    config->actualizaciones->servidor_url = "https://127.0.0.1:9";
    EXPECT_EQ(error_de_manifiesto().substr(0, prefijo.size()), prefijo);
}

TEST_F(UpdateHttpClientTest, UnaRedireccionSoloLlevaAHttps) {
    servidor.redirigir("/viejo/api/v1/version", servidor.url() + "/api/v1/version");
    servidor.fijar_manifiesto(200, R"({"version":"1.2","url_instalador":"https://x/s.exe"})");
    // The API path is appended to a base address that has its own path, which leads to the
    // redirected route.
    config->actualizaciones->servidor_url = servidor.url() + "/viejo";
    EXPECT_EQ(cliente.obtener_manifiesto("estable").version, "1.2");
    // The same route now points to plain HTTP, and the call must end in an error; its exact
    // wording is left open.
    servidor.redirigir("/viejo/api/v1/version", "http://127.0.0.1:9/api/v1/version");
    EXPECT_NE(error_de_manifiesto(), "(sin error)");
}

}  // namespace
}  // namespace varnel
