/*
 * Derives a line's unsent quantity and its amounts from the stored fields, changing none of them.
 */
#include "domain/entities/venta_detalle.h"

namespace varnel {

Decimal VentaDetalle::pendiente_de_enviar() const {
    Decimal resto = cantidad - cantidad_enviada;
    return resto.signo() > 0 ? resto : Decimal(0);
}

Dinero VentaDetalle::subtotal() const {
    if (incluido_en_menu) {
        return Dinero::cero(precio_unitario.moneda());
    }
    // A descuento_pct of 10 gives 1 - 10 * 0.01 = 0.90.
    const Decimal factor = Decimal(1) - descuento_pct * Decimal("0.01");
    return subtotal_referencia().multiplicar(factor);
}

Dinero VentaDetalle::subtotal_referencia() const { return precio_unitario.multiplicar(cantidad); }

}  // namespace varnel
