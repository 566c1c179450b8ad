#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/entities/producto.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// One purchase line: a product in its buying unit, or a free concept of a service.
struct CompraDetalle {
    std::optional<Producto> producto;
    Decimal cantidad;
    Dinero precio_unitario;
    std::optional<int64_t> id;
    std::optional<std::string> concepto;

    // The product's name, else the concept, else empty.
    std::string nombre() const;
    // Unit price times quantity, to cents half up.
    Dinero subtotal() const;
};

}  // namespace varnel
