#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// One payment of a sale; `monto` is the part of the total it covers (change removed).
struct Pago {
    int64_t forma_pago_id = 0;
    Dinero monto{};
    std::optional<std::string> referencia{};
    std::optional<int> cuotas{};
    std::optional<Decimal> coeficiente_aplicado{};
    std::optional<int64_t> id{};

    // What the card is charged: monto x coefficient, or monto without one.
    Dinero monto_financiado() const;
};

}  // namespace varnel
