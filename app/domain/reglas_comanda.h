#pragma once

#include <cstdint>
#include <optional>

#include "domain/entities/producto.h"
#include "domain/entities/rubro.h"

namespace varnel {

// The station that receives a product's kitchen lines: its own one when it is routed
// "especifica" and names one, else its family's (`rubro`, null for none; the family above it
// does not count), else the general station (which may be none). "no_imprimir" goes nowhere.
std::optional<int64_t> resolver_comandera(const Producto& producto, const Rubro* rubro,
                                          std::optional<int64_t> comandera_general_id);

}  // namespace varnel
