#pragma once

#include <filesystem>
#include <string>

#include "domain/config/app_config.h"

namespace varnel {

// The files that the settings write: the configuration file and the logos. Every failure is a
// DomainError with a Spanish message that names the file (the cause kept for the log).
class IArchivosConfiguracion {
public:
    virtual ~IArchivosConfiguracion() = default;

    // Rewrites the whole configuration file at `ruta` from `config` (atomically: a failed write
    // leaves the old file). The Mercado Pago token is written protected, never in clear.
    virtual void guardar_config(const std::filesystem::path& ruta, const AppConfig& config) = 0;

    // The business logo: any readable image stored at `destino` as a colour PNG with its
    // transparency, creating the folder and replacing an earlier file.
    virtual void guardar_logo_color(const std::string& origen, const std::string& destino) = 0;
    // The ticket logo: any readable image stored at `destino` as a 1-bit PNG dithered from
    // grey levels, creating the folder and replacing an earlier file.
    virtual void convertir_logo_a_bn(const std::string& origen, const std::string& destino) = 0;

    // Deletes the file at `ruta`; a missing file is no error.
    virtual void borrar(const std::string& ruta) = 0;
};

}  // namespace varnel
