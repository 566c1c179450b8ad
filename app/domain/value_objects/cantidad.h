#pragma once

#include <string>

#include "domain/value_objects/decimal.h"

namespace varnel {

// A quantity as screens and tickets write it: plain notation, "." as decimal point, no
// trailing decimal zeros ("12.000" -> "12", "1.500" -> "1.5", "100" -> "100").
std::string texto_cantidad(const Decimal& cantidad);

}  // namespace varnel
