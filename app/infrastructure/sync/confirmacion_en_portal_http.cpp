/*
 * Confirms a transfer with the portal at once, as its sender or its receiver, through the cloud
 * client and the account's token. A missing client, a missing token and an operation the client
 * does not implement all end as SyncNoDisponibleError, so callers handle one kind of "not
 * available". Callers can ask requerida first, which is false without a client.
 */
#include "infrastructure/sync/confirmacion_en_portal_http.h"

#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/sync/transferencias_store.h"

namespace varnel {

// The account and the configuration are kept as references, so both must outlive this object; the
// client is shared and may be null.
ConfirmacionEnPortalHttp::ConfirmacionEnPortalHttp(std::shared_ptr<ISyncClient> client, const ICuentaPortal& cuenta,
                                                   const AppConfig& config)
    : client_(std::move(client)), cuenta_(cuenta), config_(config) {}

bool ConfirmacionEnPortalHttp::requerida() const {
    return client_ && config_.copia(&AppConfig::terminal).stock_compartido;
}

void ConfirmacionEnPortalHttp::confirmar(const std::string& rol, int64_t portal_id, const std::vector<Json>& items) {
    if (!client_) throw SyncNoDisponibleError("No hay un servidor del portal configurado en esta terminal.");
    const auto token = cuenta_.token_actual();
    if (!token || token->empty())
        throw SyncNoDisponibleError("Esta terminal no inició sesión en la cuenta del negocio en el portal.");
    try {
        // Any role other than ROL_ORIGEN is taken as the receiving side; the value is not checked
        // here.
        if (rol == ROL_ORIGEN) client_->enviar_transferencia(*token, portal_id, items);
        else client_->recibir_transferencia(*token, portal_id, items);
    } catch (const SyncNoImplementadoError& e) {
        throw SyncNoDisponibleError(e.what());
    }
}

}  // namespace varnel
