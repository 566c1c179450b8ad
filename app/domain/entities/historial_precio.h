#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/entities/enums.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// One real change of a product's cost or sale price.
struct HistorialPrecio {
    std::optional<int64_t> id;
    int64_t producto_id = 0;
    TipoHistorialPrecio tipo = TipoHistorialPrecio::VENTA;
    Decimal precio_anterior{0};
    Decimal precio_nuevo{0};
    OrigenHistorialPrecio origen = OrigenHistorialPrecio::MANUAL;
    int64_t usuario_id = 0;
    std::optional<InstanteUtc> fecha;
    std::optional<std::string> lote_id;  // batch of a mass change; empty for manual changes
};

}  // namespace varnel
