#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// One product on a table's open order: its lines' quantities added up, and the codes it is
// found by (internal code, then the barcodes that are set).
struct ProductoEnMesa {
    std::string nombre{};
    Decimal cantidad{};
    std::vector<std::string> codigos{};

    friend bool operator==(const ProductoEnMesa&, const ProductoEnMesa&) = default;
};

// One table of the salon map; a free table has zero totals, no moments, no waiter, no products.
struct EstadoMesa {
    int numero = 0;
    bool ocupada = false;
    Dinero total{};
    int cantidad_items = 0;  // lines, not units
    std::optional<InstanteUtc> abierta_en{};
    std::optional<InstanteUtc> ultima_actividad_en{};
    Dinero total_pagado{};
    bool cerrada = false;  // the order is "a_pagar"
    std::optional<std::string> mozo{};
    std::optional<int64_t> mozo_id{};
    std::vector<ProductoEnMesa> productos{};  // one per product, in order of first appearance

    bool parcialmente_pagada() const { return total_pagado.monto().signo() > 0; }
    // Shown as waiting for payment rather than plainly occupied.
    bool a_pagar() const { return cerrada || parcialmente_pagada(); }

    friend bool operator==(const EstadoMesa&, const EstadoMesa&) = default;
};

}  // namespace varnel
