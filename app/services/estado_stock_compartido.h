#pragma once

#include <optional>
#include <string>

#include "domain/tiempo/tiempo.h"

namespace varnel {

// The shared-stock status of this terminal as the stock screen shows it; absent when the
// terminal does not share its depot's stock.
struct EstadoStockCompartido {
    std::string deposito;  // the depot's name, else its id as text
    bool unida = false;    // joined to the depot's balance
    std::optional<FechaHoraLocal> actualizado_en;  // last successful exchange
    bool atrasado = true;  // no exchange, or the last one is older than 600 seconds
    int pendientes = 0;    // parked movements of products missing on this terminal
    int corregidos = 0;    // products corrected by the last reconciliation
    std::optional<FechaHoraLocal> conciliado_en;
};

}  // namespace varnel
