/*
 * Builds a new driver or client for each connection test, joining the settings under test with the
 * destinations given at construction. The ARCA probe and the Mercado Pago client use the section
 * passed to the call, while the printer and the scale share config_ with whoever else holds it.
 */
#include "infrastructure/diagnostico/fabrica_diagnostico_real.h"

#include <utility>

#include "infrastructure/arca/sonda_arca_wsfe.h"
#include "infrastructure/hardware/escpos_impresora.h"
#include "infrastructure/hardware/serial_balanza_toledo.h"

namespace varnel {

FabricaDiagnosticoReal::FabricaDiagnosticoReal(std::shared_ptr<AppConfig> config, DestinosDiagnostico destinos)
    : config_(std::move(config)), destinos_(std::move(destinos)) {}

std::unique_ptr<ISondaArca> FabricaDiagnosticoReal::crear_sonda_arca(
    std::shared_ptr<const FacturacionConfig> facturacion, const std::string& cuit) {
    // Calling an empty std::function would throw, so an unset one is replaced by a default
    // EntornoArca.
    EntornoArca entorno = destinos_.entorno_arca ? destinos_.entorno_arca() : EntornoArca{};
    if (!entorno.proteccion) entorno.proteccion = destinos_.proteccion;
    return std::make_unique<SondaArcaWsfe>(std::move(facturacion), cuit, std::move(entorno));
}

std::unique_ptr<IMercadoPagoClient> FabricaDiagnosticoReal::crear_cliente_mercado_pago(
    std::shared_ptr<const MercadoPagoConfig> seccion) {
    return std::make_unique<MercadoPagoHttpClient>(std::move(seccion), destinos_.url_mercado_pago,
                                                   destinos_.ca_mercado_pago);
}

std::unique_ptr<IImpresora> FabricaDiagnosticoReal::crear_impresora() {
    // `cola` is not owned: the queue it points to must still exist when a printer is created.
    return std::make_unique<EscposImpresora>(config_, destinos_.cola ? *destinos_.cola : cola_impresion_sistema());
}

std::unique_ptr<IBalanza> FabricaDiagnosticoReal::crear_balanza() {
    return std::make_unique<SerialBalanzaToledo>(config_);
}

}  // namespace varnel
