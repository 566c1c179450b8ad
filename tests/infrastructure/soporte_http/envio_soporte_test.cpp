/*
 * Checks how the tail of the log is gathered from rotated files and how it is uploaded to support
 * as a compressed multipart request. The fixture starts a fake HTTPS server, writes a small log
 * and fills in an EnvioSoporte that points to both. Tests then change one part of that setup, or
 * script the server's reply, and look at the ticket number, the error message or the request that
 * arrived.
 */
#include "infrastructure/soporte_http/envio_soporte.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "support/carpeta_temporal.h"
#include "support/mensaje_de.h"
#include "support/nube_falsa.h"

namespace varnel {
namespace {

using pruebas::NubeFalsa;
using test::mensaje_de;

constexpr std::uintmax_t MIB = 1024 * 1024;

class CuentaConToken : public ICuentaPortal {
public:
    std::optional<std::string> token = NubeFalsa::token("caja-1");
    std::string iniciar_sesion(const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> token_actual() const override { return token; }
    std::optional<std::string> razon_social() const override { return std::nullopt; }
};

// `n` bytes of text whose position can be told from its content.
std::string contenido(char marca, std::uintmax_t n) {
    std::string t(static_cast<std::size_t>(n), marca);
    // Puts a line break at offsets 0, 4096, 8192 and so on, so a tail cut at the wrong offset
    // shows up as shifted breaks. The bound leaves the last byte as the marker.
    for (std::size_t i = 0; i + 1 < t.size(); i += 4096) t[i] = '\n';
    return t;
}

void escribir_log(const std::filesystem::path& ruta, const std::string& texto, std::chrono::seconds antiguedad) {
    pruebas::escribir_archivo(ruta, texto);
    // Sets the modification time explicitly, since files written one after another in a test would
    // otherwise have nearly equal times.
    std::filesystem::last_write_time(ruta, std::filesystem::file_time_type::clock::now() - antiguedad);
}

std::string descomprimir(const std::string& gz) {
    z_stream z{};
    // 15 is the largest window size, and adding 16 makes zlib accept only the gzip format, so a
    // raw or zlib stream fails here.
    EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    std::string salida;
    char bloque[65536];
    // zlib declares the input pointer as non-const by default, although inflate does not write
    // through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    int rc = Z_OK;
    // inflate returns Z_OK while there is more to do. The loop ends at Z_STREAM_END for a complete
    // file, or at an error code for a truncated or corrupt one, which the check below reports.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(bloque);
        z.avail_out = sizeof(bloque);
        rc = inflate(&z, Z_NO_FLUSH);
        // avail_out is the space left unused, so the difference is what this round produced; the
        // last block is usually partial.
        salida.append(bloque, sizeof(bloque) - z.avail_out);
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    inflateEnd(&z);
    return salida;
}

TEST(ColaDelLog, TomaElFinalDeLosArchivosRotadosEnOrden) {
    pruebas::CarpetaTemporal carpeta;
    const std::string viejo = contenido('a', 3 * MIB);
    const std::string rotado = contenido('b', 10 * MIB);
    const std::string actual = contenido('c', 2 * MIB);
    escribir_log(carpeta / "tolvek.2024-03-01_10-00-00.log", viejo, std::chrono::hours(48));
    escribir_log(carpeta / "tolvek.2024-03-02_10-00-00.log", rotado, std::chrono::hours(24));
    escribir_log(carpeta / "tolvek.log", actual, std::chrono::seconds(0));
    // This file and the next hold text that must not show up in the result: one has another base
    // name, the other another extension.
    escribir_log(carpeta / "otro.log", "no", std::chrono::seconds(0));
    escribir_log(carpeta / "tolvek.log.gz", "no", std::chrono::seconds(0));

    // The default limit works out at 8 MiB: the whole current file gives 2, and the remaining 6
    // come from the end of the rotated one, so the oldest file is not reached. The pieces are
    // joined oldest first.
    EXPECT_EQ(leer_cola_del_log(carpeta.ruta()), rotado.substr(rotado.size() - 6 * MIB) + actual);
    EXPECT_EQ(leer_cola_del_log(carpeta.ruta(), 100), actual.substr(actual.size() - 100));
    // The three files add up to 15 MiB, under the limit of 20, so they come back whole.
    EXPECT_EQ(leer_cola_del_log(carpeta.ruta(), 20 * MIB), viejo + rotado + actual);
}

TEST(ColaDelLog, SinArchivoDeLog) {
    pruebas::CarpetaTemporal carpeta;
    // A log under another base name does not count, so this folder gives the same error as one
    // that does not exist.
    pruebas::escribir_archivo(carpeta / "varnel.log", "x");
    EXPECT_EQ(mensaje_de<EnvioSoporteError>([&] { leer_cola_del_log(carpeta.ruta()); }),
              "No se encontró el archivo de log de esta PC.");
    EXPECT_EQ(mensaje_de<EnvioSoporteError>([&] { leer_cola_del_log(carpeta / "no_existe"); }),
              "No se encontró el archivo de log de esta PC.");
}

class EnvioSoporteTest : public ::testing::Test {
protected:
    EnvioSoporteTest() {
        nube.iniciar();
        std::filesystem::create_directories(logs);
        pruebas::escribir_archivo(logs / "tolvek.log", "2024-03-01 10:00 INFO Iniciando Varnel...\n");
        // The trailing slash and the spaces around the comment are deliberate: the request must
        // still reach the right path and carry the comment trimmed.
        envio.servidor_url = nube.url() + "/";
        envio.usuario = "Ana Pérez (ana)";
        envio.version = "1.1.43";
        envio.comentario = "  No imprime  \n";
        envio.directorio_logs = logs;
        envio.tls.ca_archivo = nube.ruta_ca();
    }
    std::string error() {
        return mensaje_de<EnvioSoporteError>([&] { enviar_log_a_soporte(cuenta, envio); });
    }
    void guionar(NubeFalsa::Respuesta r) { nube.guionar("POST", "/api/v1/terminal/soporte", {std::move(r)}); }

    pruebas::CarpetaTemporal carpeta;
    // Takes the temporary folder's path, so it has to be declared after carpeta; logs depends on
    // the same order.
    NubeFalsa nube{carpeta.ruta()};
    CuentaConToken cuenta;
    std::filesystem::path logs = carpeta / "logs";
    EnvioSoporte envio;
};

TEST_F(EnvioSoporteTest, SubeElLogComprimidoConLosCamposYDaElTicket) {
    EXPECT_EQ(enviar_log_a_soporte(cuenta, envio), 1001);
    const auto peticiones = nube.peticiones_a("POST", "/api/v1/terminal/soporte");
    ASSERT_EQ(peticiones.size(), 1u);
    const auto& p = peticiones[0];
    EXPECT_EQ(p.cabecera("Authorization"), "Bearer " + *cuenta.token);
    std::map<std::string, pruebas::ParteRecibida> partes;
    // Indexed by name so that the checks do not depend on the order of the parts.
    for (const auto& parte : p.partes) partes[parte.nombre] = parte;
    // Stops here on a wrong count, because operator[] below would quietly add an empty part for a
    // missing name.
    ASSERT_EQ(partes.size(), 4u);
    EXPECT_EQ(partes["archivo"].nombre_archivo, "tolvek.log.gz");
    EXPECT_EQ(partes["archivo"].tipo, "application/gzip");
    EXPECT_EQ(descomprimir(partes["archivo"].contenido), "2024-03-01 10:00 INFO Iniciando Varnel...\n");
    EXPECT_EQ(partes["comentario"].contenido, "No imprime");
    EXPECT_EQ(partes["usuario"].contenido, "Ana Pérez (ana)");
    EXPECT_EQ(partes["version"].contenido, "1.1.43");

    // A comment of spaces alone is still sent, as an empty part, and does not prevent the upload.
    envio.comentario = "   ";
    EXPECT_EQ(enviar_log_a_soporte(cuenta, envio), 1002);
    const auto segunda = nube.peticiones_a("POST", "/api/v1/terminal/soporte").back();
    const auto comentario = std::find_if(segunda.partes.begin(), segunda.partes.end(),
                                         [](const pruebas::ParteRecibida& r) { return r.nombre == "comentario"; });
    ASSERT_NE(comentario, segunda.partes.end());
    EXPECT_EQ(comentario->contenido, "");
}

TEST_F(EnvioSoporteTest, RespuestasDelServidor) {
    struct Caso {
        NubeFalsa::Respuesta respuesta;
        std::optional<int64_t> ticket;
        std::string error;
    };
    // Any 2xx reply counts as delivered, even without a usable ticket: a missing id, a zero or a
    // plain text body give no number but no error. A ticket written as text, such as "78", is read
    // as a number. For failures the server's own message is shown if it has one, otherwise the
    // status code.
    const std::vector<Caso> casos = {
        {{200, R"({"ticket_id":77})"}, 77, "(sin error)"},
        {{200, R"({"ticket_id":"78"})"}, 78, "(sin error)"},
        {{201, R"({"ok":true})"}, std::nullopt, "(sin error)"},
        {{200, R"({"ticket_id":0})"}, std::nullopt, "(sin error)"},
        {{.estado = 200, .cuerpo = "gracias", .tipo = "text/plain"}, std::nullopt, "(sin error)"},
        {NubeFalsa::error(403, "Esta terminal no puede enviar logs"), std::nullopt, "Esta terminal no puede enviar logs"},
        {NubeFalsa::error(422, ""), std::nullopt, "El servidor respondió 422."},
        {{500, ""}, std::nullopt, "El servidor respondió 500."},
        {NubeFalsa::cortada(), std::nullopt,
         "No se pudo conectar con el servidor de Varnel: revisá la conexión a internet."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.respuesta.cuerpo);
        guionar(caso.respuesta);
        std::optional<int64_t> ticket;
        // A marker rather than an empty string, so a case that throws with an empty message cannot
        // pass for a success.
        std::string error = "(sin error)";
        try {
            ticket = enviar_log_a_soporte(cuenta, envio);
        } catch (const EnvioSoporteError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, caso.error);
        EXPECT_EQ(ticket, caso.ticket);
    }
}

TEST_F(EnvioSoporteTest, LoQueFaltaAntesDeSubir) {
    cuenta.token.reset();
    // From here each problem is repaired before the next is introduced, so every message is tied
    // to a single cause.
    EXPECT_NE(error().find("no inició sesión en la cuenta del negocio"), std::string::npos);
    cuenta.token = NubeFalsa::token("caja-1");
    envio.servidor_url = "";
    EXPECT_EQ(error(), "Falta configurar la URL del servidor (portal.servidor_url).");
    envio.servidor_url = "http://portal.example";
    EXPECT_EQ(error(), "La URL del servidor (portal.servidor_url) tiene que ser una dirección HTTPS.");
    envio.servidor_url = nube.url();
    std::filesystem::remove(logs / "tolvek.log");
    EXPECT_EQ(error(), "No se encontró el archivo de log de esta PC.");
    // None of the failures above got as far as contacting the server.
    EXPECT_TRUE(nube.peticiones_a("POST", "/api/v1/terminal/soporte").empty());
}

}  // namespace
}  // namespace varnel
