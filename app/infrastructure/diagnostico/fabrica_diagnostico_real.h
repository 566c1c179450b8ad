#pragma once

#include <functional>
#include <memory>
#include <string>

#include "domain/config/app_config.h"
#include "domain/ports/fabrica_diagnostico.h"
#include "infrastructure/arca/entorno_arca.h"
#include "infrastructure/hardware/cola_impresion.h"
#include "infrastructure/mercado_pago/mercado_pago_http_client.h"
#include "infrastructure/security/proteccion_datos.h"

namespace varnel {

// Where the real drivers and clients of a connection test reach their devices and services.
struct DestinosDiagnostico {
    // The agency clients' surroundings, read at each test; unset, the system's. A surroundings
    // without data protection gets `proteccion`, which unprotects a generated key.
    std::function<EntornoArca()> entorno_arca{};
    ProteccionDatos proteccion;
    const IColaImpresion* cola = nullptr;  // none: the system's spooler
    std::string url_mercado_pago = MercadoPagoHttpClient::URL_API;
    std::string ca_mercado_pago{};  // extra trust anchors (tests)
};

// The settings screen's factory of real drivers and clients: SondaArcaWsfe, MercadoPagoHttpClient,
// EscposImpresora and SerialBalanzaToledo, each new for one test.
class FabricaDiagnosticoReal final : public IFabricaDiagnostico {
public:
    FabricaDiagnosticoReal(std::shared_ptr<AppConfig> config, DestinosDiagnostico destinos);

    std::unique_ptr<ISondaArca> crear_sonda_arca(std::shared_ptr<const FacturacionConfig> facturacion,
                                                 const std::string& cuit) override;
    std::unique_ptr<IMercadoPagoClient> crear_cliente_mercado_pago(
        std::shared_ptr<const MercadoPagoConfig> seccion) override;
    std::unique_ptr<IImpresora> crear_impresora() override;
    std::unique_ptr<IBalanza> crear_balanza() override;

private:
    std::shared_ptr<AppConfig> config_;
    DestinosDiagnostico destinos_;
};

}  // namespace varnel
