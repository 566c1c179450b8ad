#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/sync/sync_client.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// A transfer confirmed here that the cloud service does not know of yet.
struct TransferenciaPorReportar {
    int64_t id = 0;         // local id
    int64_t portal_id = 0;  // the cloud's id
    std::string rol;        // "origen" or "destino"
};

// One line of it, with the quantity confirmed here (none: not confirmed).
struct ItemPorReportar {
    std::string codigo_interno;
    std::optional<Decimal> cantidad_confirmada;
};

// The local copy of the stock transfers between depots, as the sync cycle reports and refreshes
// it, on the cycle's own context. Nothing commits; the cycle's unit of work does.
class ITransferenciasSync {
public:
    using Json = ISyncClient::Json;

    virtual ~ITransferenciasSync() = default;

    // The transfers not yet reported, by ascending local id.
    virtual std::vector<TransferenciaPorReportar> pendientes_de_reportar() = 0;
    // The lines of a transfer, in line order.
    virtual std::vector<ItemPorReportar> items_de(int64_t transferencia_id) = 0;
    virtual void marcar_reportada(int64_t transferencia_id) = 0;
    // Registers a transfer of the cloud's listing for this depot once; true when it was new.
    virtual bool registrar_desde_portal(const Json& datos, std::optional<int64_t> deposito_id) = 0;
    // Cancels the open transfers whose cloud id the listing no longer holds; gives how many.
    virtual int64_t cancelar_ausentes(const std::set<int64_t>& ids_vigentes) = 0;
};

// No local transfers: nothing to report, nothing kept from the listing.
class TransferenciasSyncNulas : public ITransferenciasSync {
public:
    std::vector<TransferenciaPorReportar> pendientes_de_reportar() override { return {}; }
    std::vector<ItemPorReportar> items_de(int64_t) override { return {}; }
    void marcar_reportada(int64_t) override {}
    bool registrar_desde_portal(const Json&, std::optional<int64_t>) override { return false; }
    int64_t cancelar_ausentes(const std::set<int64_t>&) override { return 0; }
};

}  // namespace varnel
