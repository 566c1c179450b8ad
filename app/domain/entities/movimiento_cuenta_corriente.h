#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/entities/enums.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// One entry of a customer's append-only current-account ledger.
struct MovimientoCuentaCorriente {
    std::optional<int64_t> id{};
    int64_t cliente_id = 0;
    // "cargo" raises what the customer owes, "pago" lowers it.
    TipoMovimientoCuentaCorriente tipo = TipoMovimientoCuentaCorriente::CARGO;
    // Above zero; the kind gives the sign.
    Dinero monto{};
    std::string concepto{};
    int64_t usuario_id = 0;
    std::optional<int64_t> venta_id{};
    std::optional<int64_t> forma_pago_id{};
    std::optional<int64_t> cobranza_id{};
    std::optional<InstanteUtc> fecha{};
};

}  // namespace varnel
