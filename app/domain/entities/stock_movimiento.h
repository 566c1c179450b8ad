#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/entities/enums.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// One entry of the stock ledger, as read back with its product's and user's names.
struct StockMovimiento {
    std::optional<int64_t> id;
    int64_t producto_id = 0;
    std::string producto_nombre;
    TipoMovimientoStock tipo = TipoMovimientoStock::AJUSTE_POSITIVO;
    Decimal cantidad{0};  // loose units, never negative; the kind gives the direction
    std::optional<int64_t> usuario_id;
    InstanteUtc fecha{};
    std::optional<std::string> motivo;
    std::optional<int64_t> referencia_id;
    std::optional<Decimal> stock_anterior;
    std::optional<Decimal> stock_resultante;
    // The user's full name; without user, the terminal it came from; else empty.
    std::string usuario_nombre;
    std::string origen = "local";  // "local", "remoto" or "conciliacion"
};

}  // namespace varnel
