#pragma once

#include <memory>
#include <optional>
#include <string>

#include "domain/arca/sonda_arca.h"
#include "domain/config/secciones.h"
#include "infrastructure/arca/arca_wsaa_client.h"
#include "infrastructure/arca/arca_wsfev1_client.h"
#include "infrastructure/arca/entorno_arca.h"
#include "infrastructure/arca/ticket_acceso.h"

namespace varnel {

// The agency's connection test over a new WSAA client and a new WSFEv1 client (without a fiscal
// register: it authorises nothing) built from one `facturacion` section and tax id. Every failure
// is ArcaNoDisponibleError with the user's message.
class SondaArcaWsfe final : public ISondaArca {
public:
    SondaArcaWsfe(std::shared_ptr<const FacturacionConfig> facturacion, std::string cuit, EntornoArca entorno);

    void obtener_ticket() override;
    EstadoServidoresArca consultar_estado() override;
    PuntosVentaArca consultar_puntos_venta() override;

private:
    std::string cuit_;
    std::shared_ptr<const ArcaWsaaClient> wsaa_;
    ArcaWsfeV1Client wsfe_;
    std::optional<TicketAcceso> ticket_;
};

}  // namespace varnel
