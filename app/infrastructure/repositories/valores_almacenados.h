#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

// The values a column gives back once a record's value is written to it, worked out without
// reading the row: what a save returns for the values the code already knows. They follow the
// binding and reading of Sentencia.
namespace varnel::almacenado {

// A decimal column of `escala` decimals: written as the nearest REAL (an integral one is kept
// as INTEGER by the column's affinity), read rounded to the scale.
inline Decimal decimal(const Decimal& valor, int escala) {
    const double real = valor.a_real();
    if (std::trunc(real) == real && std::abs(real) < 9.2e18)
        return Decimal(static_cast<int64_t>(real)).cuantizar(escala);
    return Decimal::desde_real(real, escala);
}

inline std::optional<Decimal> decimal(const std::optional<Decimal>& valor, int escala) {
    if (!valor) return std::nullopt;
    return decimal(*valor, escala);
}

// Money columns hold the amount to the cent; the currency is not stored.
inline Dinero dinero(const Dinero& valor) { return Dinero(decimal(valor.monto(), 2)); }

// An optional text that is blank is written as NULL.
inline std::optional<std::string> texto(const std::optional<std::string>& valor) {
    if (!valor || std::all_of(valor->begin(), valor->end(), [](unsigned char c) { return std::isspace(c) != 0; }))
        return std::nullopt;
    return valor;
}

}  // namespace varnel::almacenado
