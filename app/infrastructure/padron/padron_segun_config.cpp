/*
 * Forwards each lookup to the registry client that is current at that moment, and turns a standard
 * exception on the way into an empty answer with a debug line.
 */
#include "infrastructure/padron/padron_segun_config.h"

#include "log/log.h"

namespace varnel {

PadronSegunConfig::PadronSegunConfig(std::shared_ptr<ClientesArcaSegunConfig> clientes)
    : clientes_(std::move(clientes)) {}

std::optional<DatosPadron> PadronSegunConfig::consultar(const std::string& cuit) noexcept {
    try {
        // Asked for again on each call and not kept as a member, so a changed configuration takes
        // effect at the next lookup.
        const std::shared_ptr<IPadronClient> padron = clientes_->actuales().padron;
        return padron->consultar(cuit);
    } catch (const std::exception& e) {
        log_debug("Padrón: no se pudo consultar el CUIT {} ({})", cuit, e.what());
        return std::nullopt;
    }
}

}  // namespace varnel
