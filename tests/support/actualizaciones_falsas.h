#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "domain/actualizaciones/lanzador_instalador.h"
#include "domain/actualizaciones/update_client.h"
#include "infrastructure/security/sha256.h"
#include "support/carpeta_temporal.h"

namespace varnel::pruebas {

// A launcher of a system that installs by starting the installer; it records what it was asked
// and starts nothing.
class LanzadorGrabador : public ILanzadorInstalador {
public:
    struct Lanzamiento {
        std::filesystem::path instalador;
        std::string sha256;
        std::vector<std::string> argumentos;
    };
    bool admite = true;

    bool admite_instalacion_automatica() const override { return admite; }
    void lanzar(const std::filesystem::path& instalador, const std::string& sha256,
                const std::vector<std::string>& argumentos) override {
        std::lock_guard lock(mutex_);
        lanzados_.push_back({instalador, sha256, argumentos});
    }
    std::vector<Lanzamiento> lanzados() const {
        std::lock_guard lock(mutex_);
        return lanzados_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Lanzamiento> lanzados_;
};

// An update server in memory: `manifiesto` answers the manifest (it may throw), a download
// writes `bytes` (halfway, then whole, reporting each step) after `antes_de_descargar` returns.
class UpdateClientFalso : public IUpdateClient {
public:
    std::function<ManifiestoVersion(const std::string& canal)> manifiesto;
    std::function<void()> antes_de_descargar;
    std::string bytes = std::string(1000, 'M');
    std::atomic<int> consultas{0};
    std::atomic<int> descargas{0};

    ManifiestoVersion obtener_manifiesto(const std::string& canal) override {
        ++consultas;
        if (!manifiesto) throw std::logic_error("sin manifiesto");
        return manifiesto(canal);
    }
    InstaladorDescargado descargar_instalador(const std::string&, const std::filesystem::path& destino,
                                              const ProgresoDescarga& progreso) override {
        ++descargas;
        if (antes_de_descargar) antes_de_descargar();
        escribir_archivo(destino, bytes);
        if (progreso) {
            progreso(bytes.size() / 2, bytes.size());
            progreso(bytes.size(), bytes.size());
        }
        return {bytes.size(), sha256_hex(bytes)};
    }
};

}  // namespace varnel::pruebas
