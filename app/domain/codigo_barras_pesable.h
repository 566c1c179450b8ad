#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "domain/value_objects/decimal.h"

namespace varnel {

// Reads a scale's variable-weight EAN-13 label: 2-character prefix, 5-digit PLU, 5-digit grams,
// check digit. The PLU without leading zeros and the weight in kilograms, or none when `codigo`
// is not such a label for `inicio`.
std::optional<std::pair<std::string, Decimal>> decodificar_codigo_pesable(std::string_view codigo,
                                                                         std::string_view inicio);

}  // namespace varnel
