#pragma once

#include "domain/ports/archivos_configuracion.h"

namespace varnel {

// The configuration file (guardar_config, the Mercado Pago token protected by the machine scope
// beside it) and the logo files (the conversions of archivos_logo.h) on the local disk. Turns
// every failure into a DomainError naming the file.
class ArchivosConfiguracionLocal final : public IArchivosConfiguracion {
public:
    void guardar_config(const std::filesystem::path& ruta, const AppConfig& config) override;
    void guardar_logo_color(const std::string& origen, const std::string& destino) override;
    void convertir_logo_a_bn(const std::string& origen, const std::string& destino) override;
    void borrar(const std::string& ruta) override;
};

}  // namespace varnel
