/*
 * Finds, downloads and starts an update of the program, in three steps that the caller runs in
 * order. `buscar` yields a manifest, `descargar` turns it into a file whose digest matched, and
 * `aplicar` starts that file. The last two are tied by `verificados_`, a map from path to digest
 * held in memory: a path that is not in it is refused, so an installer downloaded by an earlier
 * run has to be downloaded again. The mutex guards that map alone and is never held during a
 * download or a launch.
 */
#include "services/update_service.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "domain/exceptions/errores.h"
#include "domain/version.h"
#include "log/log.h"

namespace varnel {

namespace {

// Digests are compared in lower case, so "AB12" and "ab12" match. The lambda takes an unsigned
// char because std::tolower is undefined for negative values other than EOF.
std::string en_minusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return texto;
}

// The error_code overload does not throw on a file system error, so a failed or needless removal
// cannot replace the download error being reported.
void borrar(const std::filesystem::path& ruta) {
    std::error_code ec;
    std::filesystem::remove(ruta, ec);
}

}  // namespace

UpdateService::UpdateService(DependenciasUpdateService dependencias) : deps_(std::move(dependencias)) {}

std::optional<ManifiestoVersion> UpdateService::buscar() {
    // The channel is read at each call, so a change in the settings applies from the next check.
    const std::string canal = deps_.config->copia(&AppConfig::actualizaciones).canal;
    ManifiestoVersion manifiesto;
    try {
        manifiesto = deps_.client->obtener_manifiesto(canal);
    } catch (const ActualizacionNoDisponibleError& e) {
        log_info("No se pudo consultar actualizaciones: {}", e.what());
        return std::nullopt;
    }
    if (!es_version_mas_nueva(manifiesto.version, deps_.version_instalada)) {
        log_debug("Sin actualizaciones (instalada {}, última {})", deps_.version_instalada, manifiesto.version);
        return std::nullopt;
    }
    log_info("Actualización disponible: {} (instalada: {}){}", manifiesto.version, deps_.version_instalada,
             manifiesto.obligatoria ? " [obligatoria]" : "");
    return manifiesto;
}

bool UpdateService::auto_instalar() const { return deps_.config->copia(&AppConfig::actualizaciones).auto_instalar; }

std::filesystem::path UpdateService::descargar(const ManifiestoVersion& manifiesto, const Progreso& progreso) {
    if (manifiesto.sha256.empty()) throw ActualizacionNoDisponibleError(MENSAJE_SIN_HASH);
    // The version names the file: a manifest that did not come through the client is checked too.
    if (const auto motivo = motivo_manifiesto_invalido(manifiesto)) {
        throw ActualizacionNoDisponibleError(
            "El manifiesto de versión del servidor no tiene el formato esperado: " + *motivo);
    }
    const std::filesystem::path destino = deps_.carpeta_descargas / nombre_instalador(manifiesto.version);
    {
        std::lock_guard lock(mutex_);
        // A repeated download of the same version writes to the same path. Dropping the old entry
        // first keeps `aplicar` from accepting the file while it is being rewritten, or after the
        // new download fails.
        verificados_.erase(destino);
    }
    IUpdateClient::ProgresoDescarga avance;
    if (progreso) {
        avance = [&progreso](std::uint64_t bytes, std::uint64_t total) {
            // A total of 0 gives no percentage and would divide by zero, so it is skipped. With 50
            // of 200 bytes the callback gets 25; with more bytes than announced, such as 300 of
            // 200, the 150 is capped at 100.
            if (total > 0) progreso(static_cast<int>(std::min<std::uint64_t>(100, bytes * 100 / total)));
        };
    }
    InstaladorDescargado descargado;
    try {
        descargado = deps_.client->descargar_instalador(manifiesto.url_instalador, destino, avance);
    } catch (const ActualizacionNoDisponibleError& e) {
        borrar(destino);
        throw ActualizacionNoDisponibleError(std::string("No se pudo descargar el instalador: ") + e.what(),
                                             std::current_exception());
    } catch (...) {
        // Other exceptions also remove the partial file, but go on unchanged.
        borrar(destino);
        throw;
    }
    const std::string esperado = en_minusculas(manifiesto.sha256);
    if (en_minusculas(descargado.sha256) != esperado) {
        borrar(destino);
        log_warning("Instalador {} descartado: SHA-256 {} en lugar de {}", manifiesto.version, descargado.sha256,
                    esperado);
        throw ActualizacionNoDisponibleError(MENSAJE_HASH_DISTINTO);
    }
    {
        std::lock_guard lock(mutex_);
        verificados_[destino] = esperado;
    }
    log_info("Instalador {} descargado y verificado ({} bytes) en {}", manifiesto.version, descargado.bytes,
             destino.string());
    return destino;
}

void UpdateService::aplicar(const std::filesystem::path& instalador) {
    if (!deps_.lanzador->admite_instalacion_automatica()) throw ActualizacionNoDisponibleError(MENSAJE_SOLO_WINDOWS);
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined counts as missing.
    if (!std::filesystem::exists(instalador, ec)) {
        throw ActualizacionNoDisponibleError("No se encontró el instalador descargado en " + instalador.string() + ".");
    }
    std::string sha256;
    {
        std::lock_guard lock(mutex_);
        // The lookup compares paths, not files, so the caller must pass the path as `descargar`
        // returned it. The digest is copied out so that the lock is released before the launch.
        const auto it = verificados_.find(instalador);
        if (it != verificados_.end()) sha256 = it->second;
    }
    if (sha256.empty()) {
        throw ActualizacionNoDisponibleError("El instalador " + instalador.string() +
                                             " no fue descargado y verificado por Varnel — no se ejecuta.");
    }
    log_info("Ejecutando instalador {} en modo silencioso", instalador.string());
    deps_.lanzador->lanzar(instalador, sha256, argumentos_instalador());
}

const std::vector<std::string>& UpdateService::argumentos_instalador() {
    static const std::vector<std::string> argumentos = {"/VERYSILENT",         "/SUPPRESSMSGBOXES",
                                                        "/NORESTART",          "/CLOSEAPPLICATIONS",
                                                        "/RESTARTAPPLICATIONS", "/ABRIRAPP=1"};
    return argumentos;
}

}  // namespace varnel
