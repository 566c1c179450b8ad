/*
 * Adds up payments and applied parts separately; excedente() subtracts the second total from the
 * first.
 */
#include "domain/entities/cobranza.h"

namespace varnel {

Dinero Cobranza::total() const {
    Dinero suma;
    for (const auto& p : pagos) suma = suma + p.monto;
    return suma;
}

Dinero Cobranza::total_aplicado() const {
    Dinero suma;
    for (const auto& a : aplicaciones) suma = suma + a.monto;
    return suma;
}

}  // namespace varnel
