/*
 * Passes each call on to the invoicing client that is current at that moment. No client is stored
 * here, so a change of pair takes effect at the next call.
 */
#include "infrastructure/arca/arca_segun_config.h"

#include "log/log.h"

namespace varnel {

ArcaSegunConfig::ArcaSegunConfig(std::shared_ptr<ClientesArcaSegunConfig> clientes)
    : clientes_(std::move(clientes)) {}

ResultadoAutorizacion ArcaSegunConfig::solicitar_cae(const Venta& venta, const Cliente& cliente) {
    // The local pointer keeps this client alive until the call returns.
    const std::shared_ptr<IArcaClient> arca = clientes_->actuales().arca;
    return arca->solicitar_cae(venta, cliente);
}

bool ArcaSegunConfig::probar_conexion() noexcept {
    try {
        const std::shared_ptr<IArcaClient> arca = clientes_->actuales().arca;
        return arca->probar_conexion();
    } catch (const std::exception& e) {
        // Getting the clients may throw, which must not leave a noexcept method; it counts as no
        // connection.
        log_warning("No se pudieron armar los clientes de ARCA: {}", e.what());
        return false;
    }
}

std::shared_ptr<ICapacidadArca> ArcaSegunConfig::capacidades() {
    const std::shared_ptr<IArcaClient> arca = clientes_->actuales().arca;
    return arca->capacidades();
}

}  // namespace varnel
