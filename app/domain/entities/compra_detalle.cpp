/*
 * Names a purchase line, preferring its product over the concept, and prices it from its quantity.
 */
#include "domain/entities/compra_detalle.h"

namespace varnel {

std::string CompraDetalle::nombre() const {
    if (producto) return producto->nombre;
    return concepto.value_or(std::string());
}

Dinero CompraDetalle::subtotal() const { return precio_unitario.multiplicar(cantidad); }

}  // namespace varnel
