#pragma once

#include <memory>
#include <string>

#include "domain/arca/sonda_arca.h"
#include "domain/config/secciones.h"
#include "domain/hardware/balanza.h"
#include "domain/hardware/impresora.h"
#include "domain/mercado_pago/mercado_pago_client.h"

namespace varnel {

// New, real drivers and clients for one connection test of the settings screen, so that a test
// never reports on a null device or on a client built at start with older settings.
class IFabricaDiagnostico {
public:
    virtual ~IFabricaDiagnostico() = default;

    // The agency's authentication and invoicing clients over this `facturacion` section and tax
    // id.
    virtual std::unique_ptr<ISondaArca> crear_sonda_arca(std::shared_ptr<const FacturacionConfig> facturacion,
                                                         const std::string& cuit) = 0;
    // The provider's REST client over this section (its token and time-out).
    virtual std::unique_ptr<IMercadoPagoClient> crear_cliente_mercado_pago(
        std::shared_ptr<const MercadoPagoConfig> seccion) = 0;
    // The ESC/POS ticket-printer driver over the shared configuration.
    virtual std::unique_ptr<IImpresora> crear_impresora() = 0;
    // The serial scale driver over the shared configuration.
    virtual std::unique_ptr<IBalanza> crear_balanza() = 0;
};

}  // namespace varnel
