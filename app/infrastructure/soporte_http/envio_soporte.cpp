/*
 * Gathers the end of this PC's log, compresses it and posts it to support with a comment, user and
 * version, then reads a ticket number from the answer. enviar_log_a_soporte checks the account
 * token and the server address first, so a terminal that is not set up fails before any log is
 * read. leer_cola_del_log lists and sorts the log files, and ultimos_bytes reads the wanted piece
 * of each. Connection failures and answers of 400 or above become EnvioSoporteError, while an
 * accepted upload without a usable ticket number gives none.
 */
#include "infrastructure/soporte_http/envio_soporte.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/exceptions/errores.h"
#include "domain/texto.h"
#include "infrastructure/archivos/gzip.h"

namespace varnel {

namespace {

constexpr std::chrono::seconds TIMEOUT_ENVIO{90};

bool es_archivo_de_log(const std::string& nombre) {
    constexpr std::string_view PREFIJO = "tolvek";
    constexpr std::string_view SUFIJO = ".log";
    // The length test comes first because the suffix position is an unsigned subtraction that
    // would wrap on a shorter name. It also keeps prefix and suffix from overlapping:
    // "tolvek.log", 10 characters, is the shortest name accepted.
    return nombre.size() >= PREFIJO.size() + SUFIJO.size() && nombre.compare(0, PREFIJO.size(), PREFIJO) == 0 &&
           nombre.compare(nombre.size() - SUFIJO.size(), SUFIJO.size(), SUFIJO) == 0;
}

// The last `n` bytes of a file of `tamano` bytes (as it was listed; later appends are not taken).
std::string ultimos_bytes(const std::filesystem::path& ruta, std::uintmax_t tamano, std::uintmax_t n) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) {
        throw std::filesystem::filesystem_error("No se pudo leer el log", ruta,
                                                std::make_error_code(std::errc::io_error));
    }
    std::string datos(static_cast<std::size_t>(n), '\0');
    // Needs n <= tamano, or the unsigned subtraction wraps; leer_cola_del_log ensures it by taking
    // the smaller of the two.
    f.seekg(static_cast<std::streamoff>(tamano - n));
    f.read(datos.data(), static_cast<std::streamsize>(n));
    // A file that shrank since it was listed gives fewer bytes than asked, so the text is cut to
    // what was really read and keeps no trailing zero bytes.
    datos.resize(static_cast<std::size_t>(f.gcount()));
    if (f.bad()) {
        throw std::filesystem::filesystem_error("No se pudo leer el log", ruta,
                                                std::make_error_code(std::errc::io_error));
    }
    return datos;
}

}  // namespace

std::string leer_cola_del_log(const std::filesystem::path& directorio, std::uintmax_t max_bytes) {
    struct Archivo {
        std::filesystem::file_time_type modificado;
        bool actual;  // the current log goes after rotated files of the same time
        std::string nombre;
        std::uintmax_t tamano;
    };
    std::vector<Archivo> archivos;
    std::error_code ec;
    // With the error code, a missing directory counts as one without logs and ends in the message
    // below instead of a file system error.
    if (std::filesystem::is_directory(directorio, ec)) {
        for (const auto& entrada : std::filesystem::directory_iterator(directorio)) {
            const std::string nombre = entrada.path().filename().string();
            if (!es_archivo_de_log(nombre) || !entrada.is_regular_file()) continue;
            archivos.push_back({entrada.last_write_time(), nombre == "tolvek.log", nombre, entrada.file_size()});
        }
    }
    if (archivos.empty()) throw EnvioSoporteError("No se encontró el archivo de log de esta PC.");
    std::sort(archivos.begin(), archivos.end(), [](const Archivo& a, const Archivo& b) {
        // Sorts oldest first by modification time; on equal times false sorts before true, so the
        // current log comes last, and the name settles what is left.
        return std::tie(a.modificado, a.actual, a.nombre) < std::tie(b.modificado, b.actual, b.nombre);
    });
    std::vector<std::string> piezas;
    std::uintmax_t faltan = max_bytes;
    // Walks from the newest file back until the quota is used up. With max_bytes 100, a current
    // log of 30 bytes and a rotated one of 90, it takes all 30 and then the last 70 of the older
    // file.
    for (auto it = archivos.rbegin(); it != archivos.rend() && faltan > 0; ++it) {
        const std::uintmax_t tomar = std::min(faltan, it->tamano);
        piezas.push_back(ultimos_bytes(directorio / it->nombre, it->tamano, tomar));
        // Subtracts what was read, not what was asked for, so a short read leaves room for more of
        // the older files.
        faltan -= piezas.back().size();
    }
    std::string cola;
    // The pieces were collected newest first; joining them in reverse puts the text back in time
    // order.
    for (auto it = piezas.rbegin(); it != piezas.rend(); ++it) cola += *it;
    return cola;
}

std::optional<int64_t> enviar_log_a_soporte(const ICuentaPortal& cuenta, const EnvioSoporte& envio) {
    const auto token = cuenta.token_actual();
    if (!token) {
        throw EnvioSoporteError(
            "Esta terminal no inició sesión en la cuenta del negocio en el portal: ingresá con la cuenta del "
            "negocio para enviar el log a soporte.");
    }
    std::string base = envio.servidor_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.empty()) throw EnvioSoporteError("Falta configurar la URL del servidor (portal.servidor_url).");
    if (!es_url_segura(base)) {
        throw EnvioSoporteError("La URL del servidor (portal.servidor_url) tiene que ser una dirección HTTPS.");
    }

    // The log is read and compressed before the connection is opened, so its read errors stay
    // outside the try block and are not reported as connection failures.
    const std::string comprimido = comprimir_gzip(leer_cola_del_log(envio.directorio_logs));
    std::vector<ParteMultipart> partes(4);
    partes[0].nombre = "archivo";
    partes[0].contenido = comprimido;
    partes[0].nombre_archivo = "tolvek.log.gz";
    partes[0].tipo = "application/gzip";
    partes[1].nombre = "comentario";
    partes[1].contenido = recortar(envio.comentario);
    partes[2].nombre = "usuario";
    partes[2].contenido = envio.usuario;
    partes[3].nombre = "version";
    partes[3].contenido = envio.version;

    OpcionesHttp opciones;
    opciones.timeout_conexion = TIMEOUT_ENVIO;
    opciones.timeout_total = TIMEOUT_ENVIO;
    opciones.tls = envio.tls;
    RespuestaHttp r;
    try {
        r = ClienteHttp(opciones).subir_multipart(base + "/api/v1/terminal/soporte", partes, *token);
    } catch (const RespuestaDemasiadoGrandeError&) {
        throw;  // an answer that cannot be read is no connection failure
    } catch (const ErrorHttp&) {
        throw EnvioSoporteError("No se pudo conectar con el servidor de Varnel: revisá la conexión a internet.",
                                std::current_exception());
    }
    // Parsing without exceptions gives a discarded value for a body that is not JSON. is_object is
    // false for it, so an HTML error page falls through to the plain status message.
    const auto json = nlohmann::json::parse(r.cuerpo, nullptr, false);
    if (r.estado >= 400) {
        if (json.is_object()) {
            const auto d = json.find("detail");
            if (d != json.end() && d->is_string() && !d->get<std::string>().empty()) {
                throw EnvioSoporteError(d->get<std::string>());
            }
        }
        throw EnvioSoporteError("El servidor respondió " + std::to_string(r.estado) + ".");
    }
    if (!json.is_object()) return std::nullopt;
    const auto ticket = json.find("ticket_id");
    if (ticket == json.end()) return std::nullopt;
    std::optional<int64_t> numero;
    if (ticket->is_number_integer()) {
        numero = ticket->get<int64_t>();
    } else if (ticket->is_string()) {
        const std::string texto = ticket->get<std::string>();
        // At most 18 digits are accepted, and the largest such number, 999999999999999999, fits in
        // int64_t, so stoll cannot go out of range. Signs, blanks and decimals fail the digit test
        // and leave no number.
        if (!texto.empty() && texto.size() < 19 && std::all_of(texto.begin(), texto.end(), [](char c) {
                return c >= '0' && c <= '9';
            })) {
            numero = std::stoll(texto);
        }
    }
    // An empty optional is not equal to 0, so this catches only a real zero; both cases end as "no
    // ticket".
    if (numero == 0) return std::nullopt;
    return numero;
}

}  // namespace varnel
