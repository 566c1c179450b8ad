#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/value_objects/decimal.h"

namespace varnel {

// A bank note ("billete") or coin ("moneda") of the cash count.
struct Denominacion {
    std::optional<int64_t> id{};
    Decimal valor{};
    std::string tipo{};
    std::string moneda = "ARS";
    bool activo = true;
    int orden_visualizacion = 0;
};

}  // namespace varnel
