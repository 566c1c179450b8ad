/*
 * Keeps a queue of encrypted backups on disk and uploads them to the cloud server. encolar
 * encrypts a local copy into the queue folder and writes a JSON job beside it; enviar_pendientes
 * sends the jobs of the current server and terminal in name order and records each result; estado
 * turns a job into a text to show. The job files are the state these three share, so the queue
 * outlives the process. A job is written only after its encrypted file is complete, and marked as
 * uploaded before that file is removed.
 */
#include "infrastructure/backup_cloud/cloud_backup.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/archivos/archivos_privados.h"
#include "infrastructure/archivos/escritura_atomica.h"
#include "infrastructure/backup_cloud/cifrado_backup.h"
#include "infrastructure/http/cliente_http.h"
#include "infrastructure/http/tls_nube.h"
#include "infrastructure/sync/empresa_sync.h"
#include "log/log.h"

namespace varnel {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Both values are stored in the job files; with a changed ESTADO_SUBIDO, jobs already uploaded
// would count as pending again.
constexpr const char* ESTADO_PENDIENTE = "pendiente";
constexpr const char* ESTADO_SUBIDO = "subido";

// The absolute, normalised form of a configured path, without a trailing separator.
fs::path absoluta(const std::string& ruta) {
    fs::path p = fs::absolute(fs::path(ruta)).lexically_normal();
    // "/datos/copias/" has an empty last component, and its parent path is "/datos/copias".
    // Without this step carpeta_cola would append its suffix after the separator and end up inside
    // the folder.
    if (p.filename().empty() && p.has_parent_path()) p = p.parent_path();
    return p;
}

// `portal.servidor_url` without its trailing "/"; only HTTPS addresses.
std::string base_segura(const AppConfig& config) {
    std::string base = config.copia(&AppConfig::portal).servidor_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (!base.starts_with("https://")) throw DomainError(CloudBackup::MENSAJE_SOLO_HTTPS);
    return base;
}

// The token's `sub` is stored in each job, so that enviar_pendientes can pass over jobs queued
// under another identity.
std::string identidad_de(const std::string& token) {
    auto sub = empresa_sync::sub_del_token(token);
    if (!sub) throw DomainError("La sesión de la nube no indica qué terminal es esta PC: volvé a iniciar sesión.");
    return *sub;
}

// The job at `ruta`; none when there is none. DomainError when it cannot be read or is not a
// JSON object.
std::optional<Json> leer_trabajo(const fs::path& ruta) {
    std::error_code error;
    // Only a clear "does not exist" counts as no job; if the check itself fails, the read below
    // decides.
    if (!fs::exists(ruta, error) && !error) return std::nullopt;
    std::ifstream entrada(ruta, std::ios::binary);
    std::string texto((std::istreambuf_iterator<char>(entrada)), {});
    // Parsing without exceptions gives a discarded value for malformed text, and Json() is null.
    // Neither is an object, so one test covers files that do not open, do not read or do not
    // parse.
    Json trabajo = entrada.bad() || !entrada.is_open() ? Json() : Json::parse(texto, nullptr, false);
    if (!trabajo.is_object())
        throw DomainError("No se pudo leer el trabajo de la cola de backups '" + ruta.filename().string() + "'.");
    return trabajo;
}

void escribir_trabajo(const fs::path& ruta, const Json& trabajo) {
    std::error_code error;
    // Invalid UTF-8, which a file name may contain, is replaced in the output; by default dump
    // would throw on it.
    escribir_archivo_atomico(ruta, trabajo.dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
                             PERMISOS_ARCHIVO_PRIVADO, error);
    if (error)
        throw DomainError("No se pudo escribir el trabajo de la cola de backups '" + ruta.filename().string() +
                          "': " + error.message());
}

// A text member of a job; DomainError when present with another type.
std::string texto_de(const Json& trabajo, const char* clave, const fs::path& ruta) {
    const auto it = trabajo.find(clave);
    // A missing member reads as empty: a job without "estado" is treated as pending, and one
    // without "servidor" matches no server.
    if (it == trabajo.end() || it->is_null()) return {};
    if (!it->is_string())
        throw DomainError("No se pudo leer el trabajo de la cola de backups '" + ruta.filename().string() + "'.");
    return it->get<std::string>();
}

// `backup_id` is filled only when `ok` is true; `mensaje` is set by both outcomes of subir.
struct Subida {
    bool ok = false;
    std::string mensaje;       // the job's message after the attempt
    Json backup_id;
};

// One upload of a job's encrypted file.
Subida subir(const AppConfig& config, const fs::path& cola, const std::string& base, const std::string& token,
             const std::string& archivo, const std::string& checksum) {
    // Only the last component is used, so the upload stays within the queue folder: "otra/a.enc"
    // becomes "a.enc".
    const std::string nombre = fs::path(archivo).filename().string();
    // The technical reason goes to the log, while the job gets a message meant for the user.
    const auto fallo = [&](const std::string& motivo, const char* mensaje = CloudBackup::MENSAJE_REINTENTO) {
        log_warning("No se pudo subir el backup {} a la nube: {}", nombre, motivo);
        return Subida{false, mensaje, {}};
    };
    std::error_code error;
    if (nombre.empty() || nombre == "." || nombre == ".." || !fs::is_regular_file(cola / nombre, error))
        return fallo("falta el archivo cifrado");

    OpcionesHttp opciones;
    opciones.timeout_conexion = std::chrono::seconds(10);
    opciones.timeout_total = std::chrono::milliseconds(0);
    opciones.timeout_sin_datos = std::chrono::seconds(120);
    opciones.tls = tls_nube(config);
    ParteMultipart suma;
    suma.nombre = "checksum_sha256";
    suma.contenido = checksum;
    ParteMultipart cifrado;
    cifrado.nombre = "file";
    cifrado.archivo = (cola / nombre).string();
    cifrado.nombre_archivo = nombre;
    cifrado.tipo = "application/octet-stream";
    RespuestaHttp respuesta;
    try {
        // An exception becomes a failed attempt, so the caller can still save its message in the
        // job.
        respuesta = ClienteHttp(opciones).subir_multipart(base + "/api/v1/backups", {suma, cifrado}, token);
    } catch (const std::exception& e) {
        return fallo(e.what());
    }
    if (!respuesta.ok()) return fallo("respuesta " + std::to_string(respuesta.estado));
    const Json cuerpo = Json::parse(respuesta.cuerpo, nullptr, false);
    if (!cuerpo.is_object()) return fallo("la respuesta no es un objeto JSON");
    const auto confirmado = cuerpo.find("checksum_sha256");
    // A good status is not enough: the encrypted file is removed after success, so the server must
    // first repeat the checksum of what was sent.
    if (confirmado == cuerpo.end() || !confirmado->is_string() || confirmado->get<std::string>() != checksum)
        return fallo("el checksum confirmado no coincide", CloudBackup::MENSAJE_SIN_CONFIRMAR);
    const auto id = cuerpo.find("id");
    if (id == cuerpo.end() || id->is_null()) return fallo("la respuesta no trae el id del backup");
    return Subida{true, CloudBackup::MENSAJE_SUBIDO, *id};
}

}  // namespace

CloudBackup::CloudBackup(const AppConfig& config, const ICuentaPortal& cuenta, ProteccionDatos proteccion)
    : config_(config), cuenta_(cuenta), proteccion_(std::move(proteccion)) {}

// With "/datos/copias" the queue is "/datos/copias.nube", beside the folder of local copies and
// not within it.
fs::path CloudBackup::carpeta_cola() const {
    return fs::path(absoluta(config_.copia(&AppConfig::backups).destino_local).native() + ".nube");
}

// The key lives with the data base: for "/v/base.db" the folder is "/v/certs".
fs::path CloudBackup::archivo_clave() const {
    return absoluta(config_.copia(&AppConfig::database).ruta).parent_path() / "certs" / ARCHIVO_CLAVE;
}

std::string CloudBackup::clave() const {
    const fs::path archivo = archivo_clave();
    std::error_code error;
    if (!fs::exists(archivo, error)) {
        crear_clave_backup(archivo, proteccion_);
        log_info("Se creó la clave de los backups en la nube: {}", archivo.string());
    }
    // Read back even right after its creation, because crear_clave_backup keeps a key that another
    // writer placed first.
    return leer_clave_backup(archivo, &proteccion_);
}

// Session, address and terminal are checked before anything is written, so a refused call leaves
// the queue as it was.
void CloudBackup::encolar(const std::string& ruta) {
    const auto token = cuenta_.token_actual();
    if (!token || token->empty()) throw DomainError(MENSAJE_SIN_SESION);
    const std::string base = base_segura(config_);
    const std::string terminal = identidad_de(*token);
    const fs::path origen = absoluta(ruta);
    const fs::path cola = carpeta_cola();
    std::error_code error;
    crear_carpeta_privada(cola, error);
    if (error)
        throw DomainError("No se pudo crear la carpeta de la cola de backups '" + cola.string() + "': " +
                          error.message());
    const std::string nombre = origen.filename().string();
    const fs::path job = cola / (nombre + ".json");
    // Jobs are told apart by file name alone: a name already queued or uploaded is not encrypted
    // again, even if the copy came from another folder.
    if (fs::exists(job, error)) return;
    // If the process stops before the job is written, the next call for this name encrypts again
    // and replaces the ".enc" file.
    const std::string checksum = cifrar_backup(origen, cola / (nombre + ".enc"), clave());
    escribir_trabajo(job, Json{{"archivo", nombre + ".enc"},
                               {"origen", origen.string()},
                               {"servidor", base},
                               {"terminal", terminal},
                               {"checksum", checksum},
                               {"estado", ESTADO_PENDIENTE},
                               {"mensaje", MENSAJE_PENDIENTE}});
    log_info("Backup en la cola de la nube: {}", nombre);
}

// Only the file name of `ruta` matters. Failures are turned into a text instead of thrown, so one
// bad job does not break a listing of backups.
std::string CloudBackup::estado(const std::string& ruta) const {
    try {
        const fs::path job = carpeta_cola() / (fs::path(ruta).filename().string() + ".json");
        const auto trabajo = leer_trabajo(job);
        if (!trabajo) return ESTADO_SOLO_LOCAL;
        if (texto_de(*trabajo, "estado", job) == ESTADO_SUBIDO) return MENSAJE_SUBIDO;
        const std::string mensaje = texto_de(*trabajo, "mensaje", job);
        return mensaje.empty() ? MENSAJE_PENDIENTE : mensaje;
    } catch (const std::exception&) {
        return ESTADO_ILEGIBLE;
    }
}

void CloudBackup::enviar_pendientes() {
    // With another destination or no session this returns quietly, whereas encolar throws when
    // there is no session.
    if (config_.copia(&AppConfig::backups).destino_externo != "nube") return;
    const auto token = cuenta_.token_actual();
    if (!token || token->empty()) return;
    const std::string base = base_segura(config_);
    const std::string terminal = identidad_de(*token);
    const fs::path cola = carpeta_cola();
    std::error_code error;
    std::vector<fs::path> trabajos;
    // A queue folder that does not exist yet gives no entries, so there is nothing to send.
    for (const auto& entrada : fs::directory_iterator(cola, error)) {
        // A temporary file of an atomic write, such as ".a.json.x1y2z3", has the extension
        // ".x1y2z3" and is not taken for a job.
        if (entrada.path().extension() == ".json") trabajos.push_back(entrada.path());
    }
    // Directory order is unspecified; sorting makes each run try the jobs in the same order.
    std::sort(trabajos.begin(), trabajos.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const fs::path& ruta : trabajos) {
        auto trabajo = leer_trabajo(ruta);
        if (!trabajo) continue;  // gone meanwhile
        if (texto_de(*trabajo, "estado", ruta) == ESTADO_SUBIDO || texto_de(*trabajo, "servidor", ruta) != base ||
            texto_de(*trabajo, "terminal", ruta) != terminal)
            continue;
        const std::string archivo = texto_de(*trabajo, "archivo", ruta);
        const Subida subida = subir(config_, cola, base, *token, archivo, texto_de(*trabajo, "checksum", ruta));
        (*trabajo)["mensaje"] = subida.mensaje;
        if (!subida.ok) {
            // The first failure ends the run. The job keeps its pending state with the new
            // message, and the next run tries it again before the later names.
            escribir_trabajo(ruta, *trabajo);
            return;
        }
        (*trabajo)["estado"] = ESTADO_SUBIDO;
        (*trabajo)["backup_id"] = subida.backup_id;
        // Saved before the file is removed: in the other order, a stop in between would leave a
        // pending job without its file, whose failure would hold back the jobs after it.
        escribir_trabajo(ruta, *trabajo);
        fs::remove(cola / fs::path(archivo).filename(), error);
        log_info("Backup subido a la nube: {}", ruta.stem().string());
    }
}

}  // namespace varnel
