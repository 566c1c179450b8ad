#pragma once

#include <functional>
#include <optional>
#include <string>

#include "domain/value_objects/decimal.h"

namespace varnel {

// The current weather of a town.
struct ClimaActual {
    Decimal temperatura_c;  // degrees Celsius
    std::string emoji;
    std::string descripcion;  // Spanish text
    std::string ciudad;       // the town as typed, trimmed

    friend bool operator==(const ClimaActual&, const ClimaActual&) = default;
};

// Blocking weather lookup for a town; none for a blank town or on any failure; never throws.
using ObtenerClimaActual = std::function<std::optional<ClimaActual>(const std::string& localidad)>;

}  // namespace varnel
