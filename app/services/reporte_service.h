#pragma once

#include <string>
#include <utility>
#include <vector>

#include "domain/entities/forma_pago.h"
#include "domain/entities/venta.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// Read-only business questions over the stored sales and cash registers.
class ReporteService {
public:
    // Payment totals by the `tipo` of each payment's method, in the order each type was first
    // met; payments whose method is not among `formas_pago` are left out. The sales count as
    // given: the caller decides which states count.
    static std::vector<std::pair<std::string, Dinero>> totales_por_medio_de_pago(
        const std::vector<Venta>& ventas, const std::vector<FormaPago>& formas_pago);
};

}  // namespace varnel
