/*
 * Runs the HTTP client against a fake server in the same process, so status codes, headers, bodies
 * and client ports can be checked from both ends. The fixture registers its routes, starts the
 * server and gives each test a default client; several tests then read what the server recorded
 * through peticiones(). The TLS and size-limit tests start their own servers because they need a
 * certificate or very large answers, and two tests check URL helpers with no network at all.
 */
#include "infrastructure/http/cliente_http.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/carpeta_temporal.h"
#include "support/servidor_falso.h"

namespace varnel {
namespace {

using pruebas::CertificadoPrueba;
using pruebas::ServidorFalso;


class ClienteHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        srv.en("POST", "/eco", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/json");
        });
        srv.en("GET", "/prohibido", [](const httplib::Request&, httplib::Response& res) {
            res.status = 403;
            res.set_content("{\"detail\":\"no\"}", "application/json");
        });
        // Flattens the parsed form into name=filename:content; pieces, so a test can check all
        // three values through one text body.
        srv.en("POST", "/subir", [](const httplib::Request& req, httplib::Response& res) {
            std::string r;
            for (const auto& [nombre, archivo] : req.files) {
                r += nombre + "=" + archivo.filename + ":" + archivo.content + ";";
            }
            res.set_content(r, "text/plain");
        });
        srv.en("GET", "/archivo", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'x'), "application/octet-stream");
        });
        // Answers after 1500 ms, five times the 300 ms limit the timeout tests set, which leaves a
        // wide margin for the limit to expire first.
        srv.en("GET", "/lento", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("tarde", "text/plain");
        });
        srv.iniciar();
    }

    // Declared before cliente, so the client is destroyed first, while the server still exists.
    ServidorFalso srv;
    ClienteHttp cliente;
};

TEST_F(ClienteHttpTest, JsonConBearerLlegaYVuelve) {
    auto r = cliente.post_json(srv.url_base() + "/eco", R"({"a":1})", std::string("tok-123"));
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(r.cuerpo, R"({"a":1})");
    EXPECT_EQ(r.cabeceras.at("content-type"), "application/json");
    auto recibidas = srv.peticiones();
    ASSERT_EQ(recibidas.size(), 1u);
    EXPECT_EQ(recibidas[0].cabecera("Authorization"), "Bearer tok-123");
    EXPECT_EQ(recibidas[0].cabecera("Content-Type"), "application/json");
}

TEST_F(ClienteHttpTest, UnEstadoDeErrorEsUnaRespuestaNoUnaExcepcion) {
    auto r = cliente.get(srv.url_base() + "/prohibido");
    EXPECT_EQ(r.estado, 403);
    EXPECT_FALSE(r.ok());
}

// Sends one plain field and one file: the entry with a path has its content read from disk, the
// other sends its second value. The reply is searched piece by piece, so the order of the fields
// doesn't matter.
TEST_F(ClienteHttpTest, MultipartConTextoYArchivo) {
    QTemporaryDir dir;
    const std::string ruta = dir.path().toStdString() + "/log.gz";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the upload reads it.
    std::ofstream(ruta, std::ios::binary) << "contenido";
    auto r = cliente.subir_multipart(srv.url_base() + "/subir",
                                     {{"comentario", "hola", "", "", ""},
                                      {"archivo", "", ruta, "log.gz", "application/gzip"}});
    EXPECT_EQ(r.estado, 200);
    EXPECT_NE(r.cuerpo.find("archivo=log.gz:contenido;"), std::string::npos);
    EXPECT_NE(r.cuerpo.find("comentario=:hola;"), std::string::npos);
}

// Covers both answers of the progress callback: true lets the transfer finish, false aborts it
// with ErrorHttp and must leave neither the target nor the .parcial file.
TEST_F(ClienteHttpTest, DescargaAArchivoConProgresoYCancelacion) {
    QTemporaryDir dir;
    const std::string destino = dir.path().toStdString() + "/instalador.exe";
    std::uint64_t visto = 0;
    auto r = cliente.descargar(srv.url_base() + "/archivo", destino, {},
                               [&](std::uint64_t recibido, std::uint64_t) {
                                   visto = recibido;
                                   return true;
                               });
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(pruebas::leer_archivo(destino).size(), 100000u);
    EXPECT_EQ(visto, 100000u);

    const std::string otro = dir.path().toStdString() + "/cancelado.exe";
    EXPECT_THROW(cliente.descargar(srv.url_base() + "/archivo", otro, {},
                                   [](std::uint64_t, std::uint64_t) { return false; }),
                 ErrorHttp);
    EXPECT_FALSE(std::filesystem::exists(otro));
    EXPECT_FALSE(std::filesystem::exists(otro + ".parcial"));
}

TEST_F(ClienteHttpTest, TiempoAgotadoYSinServidorSonErroresDistintos) {
    OpcionesHttp o;
    o.timeout_total = std::chrono::milliseconds(300);
    ClienteHttp apurado(o);
    EXPECT_THROW(apurado.get(srv.url_base() + "/lento"), ErrorHttpTimeout);
    // Port 1 on loopback is expected to have no listener, so the connection itself fails.
    EXPECT_THROW(cliente.get("http://127.0.0.1:1/nada"), ErrorHttpConexion);
}

// Sends four requests through one session: a POST, a GET, a GET that times out, and the first POST
// again with a new body. The third is abandoned with its answer still pending, so the fourth shows
// that the session recovers.
TEST_F(ClienteHttpTest, UnaSesionReusaSuConexionYSigueTrasUnaFalla) {
    OpcionesHttp o;
    o.timeout_total = std::chrono::milliseconds(300);
    SesionHttp sesion(o);
    PeticionHttp eco;
    eco.metodo = "POST";
    eco.url = srv.url_base() + "/eco";
    eco.cuerpo = "uno";
    eco.bearer = "tok-1";
    EXPECT_EQ(sesion.enviar(eco).cuerpo, "uno");
    PeticionHttp prohibido;
    prohibido.url = srv.url_base() + "/prohibido";
    EXPECT_EQ(sesion.enviar(prohibido).estado, 403);
    PeticionHttp lento;
    lento.url = srv.url_base() + "/lento";
    EXPECT_THROW(sesion.enviar(lento), ErrorHttp);
    eco.cuerpo = "dos";
    EXPECT_EQ(sesion.enviar(eco).cuerpo, "dos");

    const auto recibidas = srv.peticiones();
    // The timed-out request counts too, since the server received it before the client gave up.
    ASSERT_EQ(recibidas.size(), 4u);
    // The same client port on two requests means they travelled over one TCP connection.
    EXPECT_EQ(recibidas[0].puerto_cliente, recibidas[1].puerto_cliente);
    // The earlier request's options do not leak into the next one.
    EXPECT_EQ(recibidas[1].metodo, "GET");
    EXPECT_EQ(recibidas[1].cabecera("Authorization"), "");
    EXPECT_EQ(recibidas[3].cabecera("Authorization"), "Bearer tok-1");
}

TEST(CodificarUrl, SoloQuedanLetrasDigitosYMarcasSinReservar) {
    EXPECT_EQ(codificar_url("aZ09-._~"), "aZ09-._~");
    // A space becomes %20 rather than +, a literal + becomes %2B, and ñ gives two escapes because
    // its UTF-8 form is the bytes C3 B1.
    EXPECT_EQ(codificar_url("a b/c?d&e=f+g%ñ"), "a%20b%2Fc%3Fd%26e%3Df%2Bg%25%C3%B1");
}

// With the test certificate as CA file the request succeeds; a client with default options knows
// nothing of that certificate and must fail with ErrorHttp.
TEST(ClienteHttpTls, VerificaContraLaCaDePruebaYRechazaSinElla) {
    QTemporaryDir dir;
    auto cert = CertificadoPrueba::generar(dir.path().toStdString());
    ServidorFalso srv(cert);
    srv.en("GET", "/hola", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    srv.iniciar();

    OpcionesHttp confiada;
    confiada.tls.ca_archivo = cert.cert_pem;
    confiada.tls.version_minima = "1.2";
    EXPECT_EQ(ClienteHttp(confiada).get(srv.url_base() + "/hola").cuerpo, "ok");
    EXPECT_THROW(ClienteHttp().get(srv.url_base() + "/hola"), ErrorHttp);
}

TEST(UrlSegura, SoloHttpsOLoopback) {
    struct Caso {
        const char* url;
        bool segura;
    } casos[] = {
        {"https://portal.example.com/api", true}, {"http://127.0.0.1:8080/x", true},
        {"http://127.5.6.7/x", true},            {"http://localhost:9/x", true},
        {"http://[::1]:9/x", true},              {"http://portal.example.com/api", false},
        {"http://127.0.0.1.example.com/", false}, {"ftp://127.0.0.1/", false},
        {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(es_url_segura(c.url), c.segura) << c.url;
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// A server that answers `bytes` of body, streamed in chunks, whatever the client can take.
void responder_sin_medida(httplib::Response& res, std::size_t bytes) {
    // The capture is by value because the provider runs after the handler has returned. It is
    // called again with a growing offset until the declared length has been sent.
    res.set_content_provider(bytes, "application/json",
                             [bytes](std::size_t desde, std::size_t, httplib::DataSink& sink) {
                                 static const std::string trozo(64 * 1024, ' ');
                                 // The last piece is cut to what remains: for 65537 bytes the
                                 // calls write 65536 and then 1.
                                 const std::size_t n = std::min(trozo.size(), bytes - desde);
                                 return sink.write(trozo.data(), n);
                             });
}

// Probes MAX_BYTES_RESPUESTA from both sides: a body of exactly that size is accepted, one more
// byte is refused, and 512 MiB is refused for GET, JSON POST and multipart alike.
TEST(ClienteHttpLimite, UnaRespuestaDemasiadoGrandeSeRechazaYUnaDescargaNo) {
    pruebas::ServidorFalso srv;
    srv.en("GET", "/enorme", [](const httplib::Request&, httplib::Response& res) {
        responder_sin_medida(res, std::size_t{512} << 20);
    });
    srv.en("GET", "/justa", [](const httplib::Request&, httplib::Response& res) {
        responder_sin_medida(res, MAX_BYTES_RESPUESTA);
    });
    srv.en("GET", "/pasada", [](const httplib::Request&, httplib::Response& res) {
        responder_sin_medida(res, MAX_BYTES_RESPUESTA + 1);
    });
    srv.en("POST", "/enorme", [](const httplib::Request&, httplib::Response& res) {
        responder_sin_medida(res, std::size_t{512} << 20);
    });
    srv.iniciar();
    ClienteHttp cliente;

    EXPECT_THROW(cliente.get(srv.url_base() + "/enorme"), RespuestaDemasiadoGrandeError);
    EXPECT_THROW(cliente.post_json(srv.url_base() + "/enorme", "{}"), RespuestaDemasiadoGrandeError);
    EXPECT_THROW(cliente.subir_multipart(srv.url_base() + "/enorme", {{"a", "b", "", "", ""}}),
                 RespuestaDemasiadoGrandeError);
    EXPECT_THROW(cliente.get(srv.url_base() + "/pasada"), RespuestaDemasiadoGrandeError);
    EXPECT_EQ(cliente.get(srv.url_base() + "/justa").cuerpo.size(), MAX_BYTES_RESPUESTA);

    // A download streams to its file, past the bound.
    QTemporaryDir dir;
    const std::string destino = dir.path().toStdString() + "/grande.bin";
    EXPECT_TRUE(cliente.descargar(srv.url_base() + "/pasada", destino).ok());
    EXPECT_EQ(std::filesystem::file_size(destino), MAX_BYTES_RESPUESTA + 1);
}

}  // namespace
}  // namespace varnel
