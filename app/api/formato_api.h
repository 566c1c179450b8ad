#pragma once

#include <string>

#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// Value forms of the waiters' API: money with exactly two decimals ("1500.00"), quantities with
// three ("2.000"), moments as ISO 8601 in UTC without zone ("2025-03-01T21:15:07.123456").
std::string texto_dinero_api(const Dinero& monto);
std::string texto_cantidad_api(const Decimal& cantidad);
std::string texto_instante_api(InstanteUtc momento);

}  // namespace varnel
