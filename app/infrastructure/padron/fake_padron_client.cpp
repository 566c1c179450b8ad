/*
 * Answers registry lookups from a fixed record, with no network access: one CUIT gets a complete
 * taxpayer, and other values are logged at debug and get nothing.
 */
#include "infrastructure/padron/fake_padron_client.h"

#include <spdlog/spdlog.h>

namespace varnel {

std::optional<DatosPadron> FakePadronClient::consultar(const std::string& cuit) noexcept {
    try {
        // The comparison is on the exact text, so the same number written with hyphens does not
        // match.
        if (cuit == CUIT_DEMOSTRACION) {
            return DatosPadron{.cuit = cuit,
                               .razon_social = "Comercio de Ejemplo S.A.",
                               .condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO,
                               .domicilio = "Av. Siempreviva 742",
                               .localidad = "Resistencia",
                               .provincia = "Chaco",
                               .codigo_postal = "3500"};
        }
        spdlog::debug("FakePadronClient: consulta ignorada para CUIT {} (ARCA no configurado)", cuit);
    } catch (...) {
        // A lookup never fails: nothing found.
    }
    return std::nullopt;
}

}  // namespace varnel
