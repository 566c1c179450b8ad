#pragma once

#include <cstdint>
#include <optional>

#include "domain/value_objects/dinero.h"

namespace varnel {

// One counted denomination of a register's close: pieces and face value times pieces.
struct DetalleArqueo {
    std::optional<int64_t> id{};
    int64_t caja_id = 0;
    int64_t denominacion_id = 0;
    int64_t cantidad = 0;
    Dinero subtotal{};
};

}  // namespace varnel
