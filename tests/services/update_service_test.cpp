/*
 * Runs the update service against a local server that hands out a manifest and an installer, from
 * the search for a version to the launch. `buscar` turns the manifest into an offer or nothing,
 * `descargar` fetches and verifies the installer into a temporary folder, and `aplicar` passes a
 * verified path to the launcher. The service remembers what it verified, so the order of calls on
 * one instance matters and the table test builds a new one for each case. A second, plain HTTP
 * server is there to show that it gets no requests.
 */
#include "services/update_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/exceptions/errores.h"
#include "infrastructure/actualizaciones/lanzador_instalador_linux.h"
#include "infrastructure/actualizaciones/update_http_client.h"
#include "infrastructure/security/sha256.h"
#include "support/actualizaciones_falsas.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"
#include "support/mensaje_de.h"
#include "support/servidor_actualizaciones_falso.h"

namespace varnel {
namespace {

using Json = nlohmann::json;
using pruebas::ServidorActualizacionesFalso;
using Entrega = ServidorActualizacionesFalso::Entrega;
using pruebas::LanzadorGrabador;
using test::mensaje_de;

// Bytes that span several blocks of 65536 and end in a partial one.
std::string bytes_de_instalador() {
    // 200000 is three blocks of 65536 (196608) plus 3392 bytes.
    std::string b(200000, '\0');
    // The `i / 7` term keeps the pattern from repeating every 256 bytes, so lost or swapped blocks
    // would change the digest.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return b;
}

// The lambda takes unsigned char because `toupper` is undefined for negative values, which a plain
// char can hold.
std::string mayusculas(std::string t) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return t;
}

class UpdateServiceTest : public ::testing::Test {
protected:
    UpdateServiceTest() {
        // The trailing slash makes the client cope with a base address that already ends in one.
        config->actualizaciones->servidor_url = servidor.url() + "/";
        // The fake server's certificate has to be accepted for the downloads to get through, so
        // its authority is given to the client.
        config->portal->certificados_ca_path = servidor.ruta_ca();
        std::filesystem::create_directories(descargas);
        // Answers any GET with success, so a download that wrongly came here would be recorded in
        // its list of requests.
        http_plano.en("GET", R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("no", "application/octet-stream");
        });
        http_plano.iniciar();
    }

    // The launcher counts only on the call that builds the service; later calls ignore it. A test
    // with its own launcher must therefore pass it first. "1.1.43" is the installed version that
    // the manifests are compared with.
    UpdateService& service(std::shared_ptr<ILanzadorInstalador> lanzador = nullptr) {
        if (!service_) {
            service_ = std::make_unique<UpdateService>(DependenciasUpdateService{
                std::make_shared<UpdateHttpClient>(config), config, "1.1.43",
                lanzador ? lanzador : std::make_shared<LanzadorInstaladorLinux>(), descargas});
        }
        return *service_;
    }

    // Counts whatever isn't the version query, redirect addresses included, so 0 means that no
    // step of a download was tried.
    std::size_t pedidos_de_instalador() const {
        const auto p = servidor.servidor.peticiones();
        return static_cast<std::size_t>(std::count_if(p.begin(), p.end(), [](const pruebas::PeticionRecibida& r) {
            return r.ruta != "/api/v1/version";
        }));
    }

    // The order of these members matters: the server and `descargas` are built from `carpeta`, and
    // `sha` from `bytes`.
    pruebas::CarpetaTemporal carpeta;
    ServidorActualizacionesFalso servidor{carpeta.ruta()};
    pruebas::ServidorFalso http_plano;
    // Shared with the service, so a test can change a setting after the service exists.
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    std::filesystem::path descargas = carpeta / "tmp";
    const std::string bytes = bytes_de_instalador();
    const std::string sha = sha256_hex(bytes);
    std::unique_ptr<UpdateService> service_;
};

// The defaults describe an offered version that downloads well with progress, so a row states only
// where it departs from that.
struct Caso {
    const char* nombre;
    // The manifest body; "{url}" is the installer's address, "{sha}" its digest, "{SHA}" in capitals,
    // "{http}" a plain HTTP address.
    std::string manifiesto;
    Entrega entrega = Entrega::COMPLETA;
    // When false, `buscar` must give nothing and the rest of the row isn't used.
    bool ofrecido = true;
    // "" when the download succeeds, else the start of its message.
    std::string error = "";
    bool obligatoria = false;
    // False when the server doesn't announce the length, as no percentage can be worked out then.
    bool con_progreso = true;
};

// The search goes on after the inserted text, so a value that contains the marker isn't replaced
// again. `marca` must not be empty.
std::string reemplazar(std::string texto, const std::string& marca, const std::string& valor) {
    for (auto p = texto.find(marca); p != std::string::npos; p = texto.find(marca, p + valor.size()))
        texto.replace(p, marca.size(), valor);
    return texto;
}

TEST_F(UpdateServiceTest, ManifiestoYDescargaSegunLoQueContestaElServidor) {
    const std::string no_descarga = "No se pudo descargar el instalador: ";
    // Versions compare by number: "v1.1.9" is older than 1.1.43 because 9 is below 43, though as
    // text it would sort later, and being mandatory doesn't change that. A suffix such as
    // "-hotfix" doesn't make a version newer. A numeric version and "si" for a flag are accepted.
    // Unusable manifests give no offer, and neither do a plain HTTP address or a version that
    // couldn't be part of a file name. A missing digest is still offered but fails at the
    // download.
    const std::vector<Caso> casos = {
        {"igual a la instalada", R"({"version":"1.1.43","url_instalador":"{url}","sha256":"{sha}"})", {}, false},
        {"hotfix de la instalada", R"({"version":"1.1.43-hotfix","url_instalador":"{url}","sha256":"{sha}"})", {}, false},
        {"mas vieja aunque obligatoria",
         R"({"version":"v1.1.9","url_instalador":"{url}","sha256":"{sha}","obligatoria":true})", {}, false},
        {"1.2 se ofrece y se descarga", R"({"version":"1.2","url_instalador":"{url}","sha256":"{sha}"})"},
        {"digest en mayusculas", R"({"version":"1.2","url_instalador":"{url}","sha256":"{SHA}"})"},
        {"version numerica y obligatoria como texto",
         R"({"version":2,"url_instalador":"{url}","sha256":"{sha}","obligatoria":"si"})", {}, true, "", true},
        {"sin content-length", R"({"version":"1.2","url_instalador":"{url}","sha256":"{sha}"})", Entrega::SIN_LARGO,
         true, "", false, false},
        {"redireccion a https", R"({"version":"1.2","url_instalador":"{redir}","sha256":"{sha}"})"},
        {"sin sha256", R"({"version":"1.2","url_instalador":"{url}","changelog":"Arreglos"})", {}, true,
         UpdateService::MENSAJE_SIN_HASH},
        {"sha256 vacio", R"({"version":"1.2","url_instalador":"{url}","sha256":null})", {}, true,
         UpdateService::MENSAJE_SIN_HASH},
        {"digest distinto", R"({"version":"1.2","url_instalador":"{url}","sha256":"{otro}"})", {}, true,
         UpdateService::MENSAJE_HASH_DISTINTO},
        {"transferencia cortada", R"({"version":"1.2","url_instalador":"{url}","sha256":"{sha}"})", Entrega::CORTADA,
         true, no_descarga},
        {"instalador con error 500", R"({"version":"1.2","url_instalador":"{url}","sha256":"{sha}"})",
         Entrega::ERROR_500, true, no_descarga + "el servidor respondió 500"},
        {"redireccion a http", R"({"version":"1.2","url_instalador":"{redir_http}","sha256":"{sha}"})", {}, true,
         no_descarga},
        {"instalador por http", R"({"version":"1.2","url_instalador":"{http}","sha256":"{sha}"})", {}, false},
        {"version que no sirve de nombre", R"({"version":"1.2/../../x","url_instalador":"{url}","sha256":"{sha}"})",
         {}, false},
        {"version vacia", R"({"version":"","url_instalador":"{url}","sha256":"{sha}"})", {}, false},
        {"falta url_instalador", R"({"version":"1.2","sha256":"{sha}"})", {}, false},
        {"falta version", R"({"url_instalador":"{url}","sha256":"{sha}"})", {}, false},
        {"no es JSON", "<html>hola</html>", {}, false},
        {"lista JSON", R"(["1.2"])", {}, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A new service starts with nothing verified. Requests and folder are emptied too, since
        // the counts and the empty-folder check below must speak of this case alone.
        service_.reset();
        servidor.servidor.olvidar_peticiones();
        std::filesystem::remove_all(descargas);
        std::filesystem::create_directories(descargas);
        const std::string url = servidor.publicar("setup.exe", bytes, caso.entrega);
        servidor.redirigir("/redir", url);
        servidor.redirigir("/redir-http", http_plano.url_base() + "/setup.exe");
        std::string cuerpo = caso.manifiesto;
        // The braces are part of each marker, so "{redir}" doesn't match inside "{redir_http}" and
        // the order of these calls is free.
        cuerpo = reemplazar(cuerpo, "{redir_http}", servidor.url() + "/redir-http");
        cuerpo = reemplazar(cuerpo, "{redir}", servidor.url() + "/redir");
        cuerpo = reemplazar(cuerpo, "{url}", url);
        cuerpo = reemplazar(cuerpo, "{http}", http_plano.url_base() + "/setup.exe");
        cuerpo = reemplazar(cuerpo, "{sha}", sha);
        cuerpo = reemplazar(cuerpo, "{SHA}", mayusculas(sha));
        cuerpo = reemplazar(cuerpo, "{otro}", sha256_hex("otra cosa"));
        servidor.fijar_manifiesto(200, cuerpo);

        const auto manifiesto = service().buscar();
        // ASSERT leaves the whole test on a mismatch, so the remaining rows don't run.
        ASSERT_EQ(manifiesto.has_value(), caso.ofrecido);
        if (!manifiesto) {
            EXPECT_EQ(pedidos_de_instalador(), 0u);
            continue;
        }
        EXPECT_EQ(manifiesto->obligatoria, caso.obligatoria);
        std::vector<int> porcentajes;
        std::filesystem::path ruta;
        std::string error;
        try {
            // An error of another type isn't caught here and fails the test.
            ruta = service().descargar(*manifiesto, [&](int p) { porcentajes.push_back(p); });
        } catch (const ActualizacionNoDisponibleError& e) {
            error = e.what();
        }
        // The version becomes part of the name: "1.2" gives VarnelSetup-1.2.exe.
        const auto instalador = descargas / ("VarnelSetup-" + manifiesto->version + ".exe");
        if (caso.error.empty()) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(ruta, instalador);
            EXPECT_EQ(pruebas::leer_archivo(instalador), bytes);
            if (caso.con_progreso) {
                ASSERT_FALSE(porcentajes.empty());
                // Values may repeat but not go back, and the last one has to be 100.
                EXPECT_TRUE(std::is_sorted(porcentajes.begin(), porcentajes.end()));
                EXPECT_EQ(porcentajes.back(), 100);
            } else {
                EXPECT_TRUE(porcentajes.empty());
            }
        } else {
            // Compares only as many characters as the row gives, which lets a row state just the
            // fixed start of a message.
            EXPECT_EQ(error.substr(0, caso.error.size()), caso.error);
            EXPECT_FALSE(std::filesystem::exists(instalador));
            // Stricter than the check on the final name: a partial file under another name would
            // fail it too.
            EXPECT_TRUE(std::filesystem::is_empty(descargas));
        }
        // With no digest to compare, the refusal comes before the installer is requested.
        if (caso.error == UpdateService::MENSAJE_SIN_HASH) {
            EXPECT_EQ(pedidos_de_instalador(), 0u);
        }
    }
    // Checked after the loop, so it covers both the direct HTTP address and the redirect to HTTP.
    EXPECT_TRUE(http_plano.peticiones().empty());
}

TEST_F(UpdateServiceTest, ElAnuncioYElFalloDeConsultaQuedanEnElLog) {
    pruebas::LogCapturado log;
    // The installer's address is never contacted, because `buscar` only reads the manifest.
    servidor.fijar_manifiesto(200, R"({"version":"1.2","url_instalador":"https://x/setup.exe","obligatoria":true})");
    EXPECT_TRUE(service().buscar());
    // A failed query gives no offer instead of an exception, and the server's "detail" text goes
    // to the log.
    servidor.fijar_manifiesto(503, R"({"detail":"En mantenimiento"})");
    EXPECT_FALSE(service().buscar());
    const auto lineas = log.lineas();
    EXPECT_NE(std::find(lineas.begin(), lineas.end(), "info Actualización disponible: 1.2 (instalada: 1.1.43) [obligatoria]"),
              lineas.end());
    EXPECT_NE(std::find(lineas.begin(), lineas.end(), "info No se pudo consultar actualizaciones: En mantenimiento"),
              lineas.end());
}

TEST_F(UpdateServiceTest, UnArchivoConElMismoNombreSeReemplaza) {
    const std::string url = servidor.publicar("setup.exe", bytes);
    const auto instalador = descargas / "VarnelSetup-1.2.exe";
    // Longer than the new installer (300000 against 200000 bytes), so writing over it without
    // truncating would leave a tail of old bytes.
    pruebas::escribir_archivo(instalador, std::string(300000, 'x'));
    const auto ruta = service().descargar({"1.2", url, sha, "", false});
    EXPECT_EQ(pruebas::leer_archivo(ruta), bytes);
}

TEST_F(UpdateServiceTest, EnLinuxNadaSeEjecutaNiSiquieraVerificado) {
    const std::string url = servidor.publicar("setup.exe", bytes);
    // The download itself works with the Linux launcher in place; it is the launch that is
    // refused.
    const auto ruta = service().descargar({"1.2", url, sha, "", false});
    EXPECT_EQ(mensaje_de<ActualizacionNoDisponibleError>([&] { service().aplicar(ruta); }),
              "La actualización automática solo está soportada en Windows.");
    EXPECT_TRUE(std::filesystem::exists(ruta));  // the verified installer stays
}

TEST_F(UpdateServiceTest, SoloSeLanzaLoQueSeDescargoYVerificoConLasOpcionesSilenciosas) {
    auto lanzador = std::make_shared<LanzadorGrabador>();
    // Builds the service with the recording launcher; the later calls reuse it.
    service(lanzador);
    // The folder and the name pattern are right, but this service didn't download it, and that is
    // enough to refuse.
    const auto ajeno = descargas / "VarnelSetup-9.9.exe";
    pruebas::escribir_archivo(ajeno, "MZ");
    EXPECT_EQ(mensaje_de<ActualizacionNoDisponibleError>([&] { service().aplicar(ajeno); }),
              "El instalador " + ajeno.string() + " no fue descargado y verificado por Varnel — no se ejecuta.");
    // A file that isn't there gets its own message instead of the one about verification.
    const auto falta = descargas / "VarnelSetup-8.0.exe";
    EXPECT_EQ(mensaje_de<ActualizacionNoDisponibleError>([&] { service().aplicar(falta); }),
              "No se encontró el instalador descargado en " + falta.string() + ".");
    EXPECT_TRUE(lanzador->lanzados().empty());

    const std::string url = servidor.publicar("setup.exe", bytes);
    // The digest is given in capitals, yet the launcher receives it as `sha256_hex` writes it.
    const auto ruta = service().descargar({"1.2", url, mayusculas(sha), "", false});
    service().aplicar(ruta);
    const auto lanzados = lanzador->lanzados();
    ASSERT_EQ(lanzados.size(), 1u);
    EXPECT_EQ(lanzados[0].instalador, ruta);
    EXPECT_EQ(lanzados[0].sha256, sha);
    EXPECT_EQ(lanzados[0].argumentos,
              (std::vector<std::string>{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                                        "/RESTARTAPPLICATIONS", "/ABRIRAPP=1"}));

    // A later failed download of the same version takes the earlier verification away.
    servidor.publicar("setup.exe", bytes, Entrega::CORTADA);
    // Same address as before, now cut off halfway.
    EXPECT_THROW(service().descargar({"1.2", url, sha, "", false}), ActualizacionNoDisponibleError);
    // Puts other content at the path that had been verified, so accepting it would mean that the
    // old verification was still in force.
    pruebas::escribir_archivo(ruta, "MZ otro");
    EXPECT_THROW(service().aplicar(ruta), ActualizacionNoDisponibleError);
    EXPECT_EQ(lanzador->lanzados().size(), 1u);
}

TEST_F(UpdateServiceTest, AutoInstalarSeLeeEnVivo) {
    EXPECT_TRUE(service().auto_instalar());
    // Changed after the service was built: the setting is read on each call, not kept from
    // construction.
    config->actualizaciones->auto_instalar = false;
    EXPECT_FALSE(service().auto_instalar());
}

}  // namespace
}  // namespace varnel
