#pragma once

#include <filesystem>
#include <memory>
#include <utility>

#include "domain/config/app_config.h"
#include "domain/ports/archivos_configuracion.h"

namespace varnel {

// Puts `datos` in place of the section (a new object) and rewrites the configuration file, under
// the configuration lock. A file that cannot be written puts the old object back, so memory and
// file never disagree.
template <class S>
void reemplazar_seccion_y_guardar(IArchivosConfiguracion& archivos, AppConfig& config,
                                  const std::filesystem::path& ruta, std::shared_ptr<S> AppConfig::*seccion,
                                  S datos) {
    auto lock = AppConfig::bloquear();
    std::shared_ptr<S> anterior = config.*seccion;
    config.reemplazar(seccion, std::move(datos));
    try {
        archivos.guardar_config(ruta, config);
    } catch (...) {
        config.*seccion = std::move(anterior);
        throw;
    }
}

}  // namespace varnel
