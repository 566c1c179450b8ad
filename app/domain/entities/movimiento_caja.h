#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/entities/enums.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// One cash movement of a register; never changed once stored.
struct MovimientoCaja {
    TipoMovimientoCaja tipo{};
    Dinero monto{};
    std::string concepto{};
    int64_t usuario_id = 0;
    std::optional<int64_t> id{};
    std::optional<InstanteUtc> fecha{};
    std::optional<int64_t> venta_id{};
    std::optional<int64_t> anulado_de_id{};

    // Whether the movement adds cash to the drawer ("ingreso", "venta") or takes it out.
    bool suma_efectivo() const { return tipo != TipoMovimientoCaja::EGRESO; }
};

}  // namespace varnel
