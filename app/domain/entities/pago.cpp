/*
 * Applies the payment's own coefficient: 1000 at 1.15 charges 1150.
 */
#include "domain/entities/pago.h"

namespace varnel {

Dinero Pago::monto_financiado() const {
    return coeficiente_aplicado ? monto.multiplicar(*coeficiente_aplicado) : monto;
}

}  // namespace varnel
