#pragma once

#include <optional>

#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"
#include "infrastructure/persistence/sentencia.h"

namespace varnel {

// Money columns are NUMERIC(12,2): read to the cent, written as their amount.

inline Dinero dinero_de(const Sentencia& s, int c) { return Dinero(s.decimal(c, 2)); }

inline std::optional<Dinero> dinero_opcional_de(const Sentencia& s, int c) {
    if (s.es_nulo(c)) return std::nullopt;
    return dinero_de(s, c);
}

inline std::optional<Decimal> monto_de(const std::optional<Dinero>& d) {
    if (!d) return std::nullopt;
    return d->monto();
}

}  // namespace varnel
