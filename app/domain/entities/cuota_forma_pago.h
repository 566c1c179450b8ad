#pragma once

#include <cstdint>
#include <optional>

#include "domain/value_objects/decimal.h"

namespace varnel {

// One row of a payment method's instalment plan.
struct CuotaFormaPago {
    std::optional<int64_t> id{};
    int cantidad_cuotas = 1;
    Decimal coeficiente = Decimal(1);  // 4 decimals; financed amount x coefficient is charged

    friend bool operator==(const CuotaFormaPago&, const CuotaFormaPago&) = default;
};

}  // namespace varnel
