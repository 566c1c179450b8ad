#pragma once

#include <filesystem>

#include "domain/config/app_config.h"
#include "infrastructure/security/proteccion_datos.h"

namespace varnel {

// Reads the configuration file: missing sections and keys take their defaults, unknown ones are
// ignored, every section's rules run. The Mercado Pago token is unprotected (a clear token of an
// older file is taken as it is). Throws DatosInvalidosError with a message that names the key.
AppConfig cargar_config(const std::filesystem::path& ruta);
AppConfig cargar_config(const std::filesystem::path& ruta, const ProteccionDatos& proteccion);

// Rewrites the whole file from the model, every section and key in model order, under the
// configuration lock, replacing the file atomically (a failed save leaves the old file intact).
// The Mercado Pago token is written protected. Throws std::runtime_error when it cannot write.
void guardar_config(const std::filesystem::path& ruta, const AppConfig& config);
void guardar_config(const std::filesystem::path& ruta, const AppConfig& config,
                    const ProteccionDatos& proteccion);

}  // namespace varnel
