#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "domain/actualizaciones/lanzador_instalador.h"
#include "domain/actualizaciones/manifiesto_version.h"
#include "domain/actualizaciones/update_client.h"
#include "domain/config/app_config.h"

namespace varnel {

struct DependenciasUpdateService {
    std::shared_ptr<IUpdateClient> client;
    std::shared_ptr<const AppConfig> config;  // reads the live `actualizaciones` section
    std::string version_instalada;
    std::shared_ptr<ILanzadorInstalador> lanzador;
    std::filesystem::path carpeta_descargas;  // where installers are written (the temporary folder)
};

// Looks for a newer version on the configured channel, downloads its installer checking the
// published SHA-256, and starts it. Built only when `actualizaciones.servidor_url` is set. Safe
// to use from several threads.
class UpdateService {
public:
    static constexpr const char* MENSAJE_SIN_HASH =
        "El servidor no publicó el hash SHA-256 de esta versión — no se puede verificar la integridad del "
        "instalador, se descarta.";
    static constexpr const char* MENSAJE_HASH_DISTINTO =
        "El instalador descargado no coincide con el hash esperado (descarga corrupta o comprometida) — se "
        "descarta.";
    static constexpr const char* MENSAJE_SOLO_WINDOWS = "La actualización automática solo está soportada en Windows.";

    explicit UpdateService(DependenciasUpdateService dependencias);

    // The manifest of a version newer than the installed one, or none: also when the server
    // cannot be asked (logged). Never raises ActualizacionNoDisponibleError.
    std::optional<ManifiestoVersion> buscar();

    // The live value of `actualizaciones.auto_instalar`.
    bool auto_instalar() const;

    const std::string& version_instalada() const { return deps_.version_instalada; }

    // Receives whole percentages, 0 to 100, when the size is known.
    using Progreso = std::function<void(int porcentaje)>;
    // Downloads the installer into the download folder and gives its path once its SHA-256
    // matched the manifest's; otherwise the file is removed and ActualizacionNoDisponibleError
    // is raised. No path of an unverified file is ever given.
    std::filesystem::path descargar(const ManifiestoVersion& manifiesto, const Progreso& progreso = {});

    // Starts an installer that `descargar` verified, silently, and returns; the caller then
    // quits. ActualizacionNoDisponibleError when this system does not install automatically, the
    // file is gone or was not verified here, or it cannot be started.
    void aplicar(const std::filesystem::path& instalador);

    // The installer's switches, in the order they are passed.
    static const std::vector<std::string>& argumentos_instalador();

private:
    DependenciasUpdateService deps_;
    std::mutex mutex_;
    std::map<std::filesystem::path, std::string> verificados_;  // path -> digest it had
};

}  // namespace varnel
