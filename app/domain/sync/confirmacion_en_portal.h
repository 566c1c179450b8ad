#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/sync/sync_client.h"

namespace varnel {

// Tells the cloud service at once that this terminal confirmed a step of a transfer between
// depots, so that two terminals sharing one depot's stock never both move it.
class ConfirmacionEnPortal {
public:
    using Json = ISyncClient::Json;

    virtual ~ConfirmacionEnPortal() = default;

    // Whether a confirmation must reach the cloud service before any stock moves.
    virtual bool requerida() const = 0;
    // The step of `rol` ("origen": dispatch, else receipt) of the transfer `portal_id`, with its
    // items ({codigo_interno, cantidad} or {codigo_interno, cantidad_recibida}).
    // TransferenciaDeOtraTerminalError when another terminal of the depot confirmed it first;
    // SyncNoDisponibleError for any other failure.
    virtual void confirmar(const std::string& rol, int64_t portal_id, const std::vector<Json>& items) = 0;
};

}  // namespace varnel
