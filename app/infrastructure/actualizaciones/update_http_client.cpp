/*
 * Asks the update server for its manifest and downloads the installer it names. Both requests go
 * through one connection pool, and their transport failures reach the caller as
 * ActualizacionNoDisponibleError. The manifest is parsed and checked in a static method that needs
 * no network. The installer is written and hashed block by block as it arrives, so it is not held
 * whole in memory, and its file is removed unless the whole download succeeded.
 */
#include "infrastructure/actualizaciones/update_http_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "domain/exceptions/errores.h"
#include "infrastructure/http/tls_nube.h"
#include "infrastructure/security/sha256.h"

namespace varnel {

namespace {

using Json = nlohmann::json;

// Bytes gathered before one write, hash update and progress call.
constexpr std::size_t BLOQUE = 65536;
constexpr std::chrono::seconds TIMEOUT_DESCARGA{30};

// A JSON value as text: a string as it is, anything else as JSON writes it.
std::string como_texto(const Json& valor) { return valor.is_string() ? valor.get<std::string>() : valor.dump(); }

// The truth of a JSON value: false, null, 0, "" and empty lists and objects are false.
bool verdad_de(const Json& valor) {
    if (valor.is_boolean()) return valor.get<bool>();
    if (valor.is_null()) return false;
    // Reading a large unsigned value as int64_t may change its sign, but a value other than 0 does
    // not become 0.
    if (valor.is_number_integer() || valor.is_number_unsigned()) return valor.get<int64_t>() != 0;
    if (valor.is_number_float()) return valor.get<double>() != 0.0;
    if (valor.is_string()) return !valor.get<std::string>().empty();
    return !valor.empty();
}

// A missing key and a null both give "", so optional fields need no further test by the caller.
std::string texto_opcional(const Json& objeto, const char* clave) {
    const auto it = objeto.find(clave);
    return it == objeto.end() || it->is_null() ? std::string{} : como_texto(*it);
}

std::string base_sin_barra(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

UpdateHttpClient::UpdateHttpClient(std::shared_ptr<const AppConfig> config) : config_(std::move(config)) {}

ManifiestoVersion UpdateHttpClient::leer_manifiesto(const std::string& cuerpo) {
    // With exceptions off, a syntax error gives a discarded value, which the next line turns into
    // the short reason the callers expect.
    const Json json = Json::parse(cuerpo, nullptr, false);
    if (json.is_discarded()) throw std::invalid_argument("la respuesta no es JSON");
    if (!json.is_object()) throw std::invalid_argument("la respuesta no es un objeto JSON");
    const auto version = json.find("version");
    if (version == json.end()) throw std::invalid_argument("falta version");
    const auto url = json.find("url_instalador");
    if (url == json.end()) throw std::invalid_argument("falta url_instalador");
    ManifiestoVersion m;
    // Numbers are accepted too: a version written as 2 becomes "2".
    m.version = como_texto(*version);
    m.url_instalador = como_texto(*url);
    m.sha256 = texto_opcional(json, "sha256");
    m.changelog = texto_opcional(json, "changelog");
    const auto obligatoria = json.find("obligatoria");
    m.obligatoria = obligatoria != json.end() && verdad_de(*obligatoria);
    // Runs last because it judges the filled manifest as a whole.
    if (const auto motivo = motivo_manifiesto_invalido(m)) throw std::invalid_argument(*motivo);
    return m;
}

ManifiestoVersion UpdateHttpClient::obtener_manifiesto(const std::string& canal) {
    // One copy serves the whole call, so address and time-out belong to the same settings even if
    // they are changed meanwhile.
    const ActualizacionesConfig ajustes = config_->copia(&AppConfig::actualizaciones);
    if (!es_url_segura(ajustes.servidor_url)) {
        throw ActualizacionNoDisponibleError(
            "El servidor de actualizaciones necesita una dirección HTTPS (actualizaciones.servidor_url).");
    }
    PeticionHttp p;
    p.url = base_sin_barra(ajustes.servidor_url) + "/api/v1/version?canal=" + codificar_url(canal);
    p.cabeceras.emplace_back("Accept", "application/json");
    OpcionesHttp opciones;
    // A setting of 0 or below becomes 1 second. The same limit then serves for the connection and
    // for the whole request.
    opciones.timeout_total = std::chrono::seconds(std::max(1, ajustes.timeout_segundos));
    opciones.timeout_conexion = opciones.timeout_total;
    opciones.redirecciones_https = MAX_REDIRECCIONES;
    opciones.tls = tls_nube(*config_);
    RespuestaHttp r;
    try {
        r = pool_.enviar(p, opciones);
    } catch (const RespuestaDemasiadoGrandeError& e) {
        // Handled apart from ErrorHttp: the server did answer, so the message speaks of a bad
        // manifest and not of a failed connection.
        throw ActualizacionNoDisponibleError(
            std::string("El manifiesto de versión del servidor no tiene el formato esperado: ") + e.what(),
            std::current_exception());
    } catch (const ErrorHttp& e) {
        throw ActualizacionNoDisponibleError(
            std::string("No se pudo consultar el servidor de actualizaciones: ") + e.what(), std::current_exception());
    }
    if (r.estado >= 400) throw ActualizacionNoDisponibleError(detalle_respuesta(r));
    try {
        return leer_manifiesto(r.cuerpo);
    } catch (const std::invalid_argument& e) {
        throw ActualizacionNoDisponibleError(
            std::string("El manifiesto de versión del servidor no tiene el formato esperado: ") + e.what());
    }
}

// Returns the size and digest of what was written. The expected digest is not known here, so
// comparing the two is left to the caller.
InstaladorDescargado UpdateHttpClient::descargar_instalador(const std::string& url,
                                                            const std::filesystem::path& destino,
                                                            const ProgresoDescarga& progreso) {
    if (url.rfind("https://", 0) != 0) {
        throw ActualizacionNoDisponibleError("la dirección del instalador no es HTTPS");
    }
    // A file (or link) of that name goes first; the new one is created afresh, never followed.
    std::error_code ec;
    // A failure here is ignored: if the name still exists, the exclusive open below ("x") fails
    // and is reported.
    std::filesystem::remove(destino, ec);
    // Closes the file and, unless the download completed, removes it.
    struct Archivo {
        const std::filesystem::path& ruta;
        std::FILE* f = nullptr;
        bool completo = false;
        ~Archivo() {
            if (f) std::fclose(f);
            std::error_code e;
            if (!completo) std::filesystem::remove(ruta, e);
        }
    } archivo{destino, std::fopen(destino.c_str(), "wbx")};
    // From here on each throw leaves through the guard's destructor, which closes and deletes the
    // partial file.
    if (archivo.f == nullptr) throw ActualizacionNoDisponibleError("no se pudo crear " + destino.string());
    const std::string no_escrito = "no se pudo escribir " + destino.string();

    Sha256Incremental resumen;
    std::string bloque;
    bloque.reserve(BLOQUE);
    InstaladorDescargado hecho;
    std::uint64_t total_anunciado = 0;
    // Writes and hashes the block held; false when it could not be written.
    auto volcar = [&] {
        // An empty block counts as written, so the last call after the transfer also works when
        // the size is an exact multiple of BLOQUE.
        if (bloque.empty()) return true;
        if (std::fwrite(bloque.data(), 1, bloque.size(), archivo.f) != bloque.size()) return false;
        // Hashed after the write succeeded, so digest and byte count cover the same data.
        resumen.actualizar(bloque);
        hecho.bytes += bloque.size();
        bloque.clear();
        if (progreso) progreso(hecho.bytes, total_anunciado);
        return true;
    };

    PeticionHttp p;
    p.url = url;
    OpcionesHttp opciones;
    opciones.timeout_conexion = TIMEOUT_DESCARGA;
    opciones.timeout_total = std::chrono::milliseconds(0);
    opciones.timeout_sin_datos = TIMEOUT_DESCARGA;
    opciones.redirecciones_https = MAX_REDIRECCIONES;
    opciones.tls = tls_nube(*config_);
    // Nothing may be thrown through the transfer's callback: a failure there stops the transfer
    // and is raised afterwards.
    std::exception_ptr fallo_receptor;
    bool escritura_fallida = false;
    RespuestaHttp r;
    try {
        r = pool_.recibir(p, opciones, [&](const char* datos, std::size_t n, std::uint64_t total) {
            try {
                total_anunciado = total;
                while (n > 0) {
                    // Takes no more than still fits. With 60000 bytes held and 10000 arriving,
                    // 5536 complete the block, it is written, and the other 4464 start the next
                    // one.
                    const std::size_t parte = std::min(n, BLOQUE - bloque.size());
                    bloque.append(datos, parte);
                    datos += parte;
                    n -= parte;
                    if (bloque.size() == BLOQUE && !volcar()) {
                        escritura_fallida = true;
                        return false;
                    }
                }
                return true;
            } catch (...) {
                fallo_receptor = std::current_exception();
                return false;
            }
        });
    } catch (const ErrorHttp& e) {
        // Returning false from the callback also ends the transfer with an ErrorHttp, so the two
        // causes noted there are looked at first; otherwise a full disk would be reported as a
        // network failure.
        if (escritura_fallida) throw ActualizacionNoDisponibleError(no_escrito);
        if (fallo_receptor) std::rethrow_exception(fallo_receptor);
        throw ActualizacionNoDisponibleError(e.what(), std::current_exception());
    }
    // Tested after the transfer; anything written for a refused request goes with the partial
    // file.
    if (!r.ok()) throw ActualizacionNoDisponibleError("el servidor respondió " + std::to_string(r.estado));
    // The callback writes full blocks, so the shorter last one is still in `bloque`.
    if (!volcar() || std::fflush(archivo.f) != 0) throw ActualizacionNoDisponibleError(no_escrito);
    // Closed by hand because a write error may show up as late as the close, and a destructor
    // could not report it. The pointer is cleared before the throw so that the guard does not
    // close the file twice.
    const int cerrado = std::fclose(archivo.f);
    archivo.f = nullptr;
    if (cerrado != 0) throw ActualizacionNoDisponibleError(no_escrito);
    hecho.sha256 = resumen.hex();
    // Set as the last step: it is what keeps the file.
    archivo.completo = true;
    return hecho;
}

}  // namespace varnel
