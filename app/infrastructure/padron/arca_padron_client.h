#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "domain/config/secciones.h"
#include "domain/padron/padron_client.h"
#include "infrastructure/arca/arca_wsaa_client.h"

namespace varnel {

// The agency's taxpayer registry (service "ws_sr_padron_a5", operation getPersona), on the
// certificate and access tickets of invoicing. Every failure is an empty answer, logged at debug.
class ArcaPadronClient final : public IPadronClient {
public:
    // `config`: the `facturacion` section; `cuit_representada`: `empresa.cuit` as configured (sent as
    // its digits); `wsaa`: the WSAA client shared with invoicing.
    ArcaPadronClient(std::shared_ptr<const FacturacionConfig> config, std::string cuit_representada,
                     std::shared_ptr<const ArcaWsaaClient> wsaa);

    std::optional<DatosPadron> consultar(const std::string& cuit) noexcept override;

    // The record of an answer's operation element (getPersonaResponse); none when it names nobody.
    static std::optional<DatosPadron> mapear(const pugi::xml_node& respuesta, const std::string& cuit);

private:
    std::shared_ptr<const FacturacionConfig> config_;
    std::string cuit_representada_;
    std::shared_ptr<const ArcaWsaaClient> wsaa_;
};

}  // namespace varnel
