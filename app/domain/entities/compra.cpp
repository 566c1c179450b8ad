/*
 * Derives a purchase's money totals from its lines and guards its two state changes. Totals are
 * recomputed on each call, so they follow any change to the items. Both transitions finish their
 * checks before the first assignment.
 */
#include "domain/entities/compra.h"

#include "domain/exceptions/errores.h"
#include "domain/texto.h"

namespace varnel {

Dinero Compra::calcular_subtotal() const {
    Dinero subtotal;
    for (const auto& item : items) subtotal = subtotal + item.subtotal();
    return subtotal;
}

// With a subtotal of 100, descuento 10 and impuestos 21 the total is 111.
Dinero Compra::calcular_total() const { return calcular_subtotal() - descuento + impuestos; }

std::vector<CompraDetalle> Compra::items_con_stock() const {
    std::vector<CompraDetalle> resultado;
    if (!afecta_stock) return resultado;
    for (const auto& item : items) {
        // A line without a product is a free concept, so it has no stock to move.
        if (item.producto) resultado.push_back(item);
    }
    return resultado;
}

void Compra::confirmar() {
    if (estado != EstadoCompra::BORRADOR)
        throw ComprobanteInvalidoError("Solo se puede confirmar una compra en borrador");
    if (items.empty()) throw ComprobanteInvalidoError("No se puede confirmar una compra sin ítems");
    estado = EstadoCompra::CONFIRMADA;
}

void Compra::anular(const std::string& motivo) {
    if (estado != EstadoCompra::CONFIRMADA)
        throw ComprobanteInvalidoError("Solo se puede anular una compra confirmada");
    // Trimmed before the test, so a reason made only of spaces is refused.
    std::string limpio = recortar(motivo);
    if (limpio.empty())
        throw ComprobanteInvalidoError("La anulación de una compra requiere un motivo");
    estado = EstadoCompra::ANULADA;
    motivo_anulacion = std::move(limpio);
}

}  // namespace varnel
