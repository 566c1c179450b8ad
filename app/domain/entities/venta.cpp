/*
 * Implements the rules of a sale: editing its lines while it is a draft, totalling it, splitting
 * its VAT, and confirming or annulling it. Totals are recomputed from the lines and payments on
 * every call, so nothing has to be refreshed after an edit. Lines included in a menu stay in the
 * same list as the others and are told apart by a flag. Broken rules throw before anything is
 * changed.
 */
#include "domain/entities/venta.h"

#include <algorithm>
#include <string_view>

#include "domain/entities/producto.h"
#include "domain/exceptions/errores.h"
#include "domain/texto.h"

namespace varnel {

namespace {

// Sums start from a zero in the currency of the discount, so a sale without lines still yields an
// amount in that currency.
Dinero cero_como(const Dinero& referencia) { return Dinero::cero(referencia.moneda()); }

}  // namespace

bool Venta::es_estado_abierto(EstadoVenta estado) {
    return estado == EstadoVenta::BORRADOR || estado == EstadoVenta::A_PAGAR ||
           estado == EstadoVenta::PARCIALMENTE_PAGADA;
}

void Venta::agregar_item(VentaDetalle item) {
    if (estado != EstadoVenta::BORRADOR) {
        throw ComprobanteInvalidoError(
            "No se pueden agregar ítems a una venta que ya fue confirmada");
    }
    items.push_back(std::move(item));
}

void Venta::actualizar_cantidad_item(std::size_t indice, const Decimal& nueva_cantidad) {
    if (estado != EstadoVenta::BORRADOR) {
        throw ComprobanteInvalidoError(
            "No se puede modificar un ítem de una venta que ya fue confirmada");
    }
    if (nueva_cantidad.signo() <= 0) {
        throw DatosInvalidosError("La cantidad debe ser mayor a cero");
    }
    // An index past the last line makes at() throw std::out_of_range.
    items.at(indice).cantidad = nueva_cantidad;
}

void Venta::actualizar_precio_item(std::size_t indice, const Dinero& nuevo_precio) {
    if (estado != EstadoVenta::BORRADOR) {
        throw ComprobanteInvalidoError(
            "No se puede modificar un ítem de una venta que ya fue confirmada");
    }
    if (nuevo_precio.monto().signo() <= 0) {
        throw DatosInvalidosError("El precio debe ser mayor a cero");
    }
    items.at(indice).precio_unitario = nuevo_precio;
}

// Weighed products are never merged, and a product without id cannot be matched to a line.
std::optional<std::size_t> Venta::indice_agrupable(const Producto& producto,
                                                   bool incluido_en_menu) const {
    if (producto.es_pesable || !producto.id) {
        return std::nullopt;
    }
    // Walks from the newest line to the oldest, so the latest match wins. The test decrements the
    // unsigned index before the body uses it: with 3 lines it visits 2, 1, 0 and stops without
    // wrapping.
    for (std::size_t i = items.size(); i-- > 0;) {
        const VentaDetalle& linea = items[i];
        // One more load may join a line only if it would be sold on identical terms. A changed
        // price, a line discount, a note or an origin table each force a new line.
        if (linea.producto->id == producto.id && linea.incluido_en_menu == incluido_en_menu &&
            linea.precio_unitario == producto.precio_venta && linea.descuento_pct.es_cero() &&
            (!linea.nota || linea.nota->empty()) && !linea.mesa_origen) {
            return i;
        }
    }
    return std::nullopt;
}

// Returns copies, so changing them does not alter the sale.
std::vector<VentaDetalle> Venta::menus_vendidos() const {
    std::vector<VentaDetalle> menus;
    for (const VentaDetalle& linea : items) {
        if (linea.producto->es_menu && !linea.incluido_en_menu) {
            menus.push_back(linea);
        }
    }
    return menus;
}

// A menu that is itself included in another does not cover further products.
bool Venta::corresponde_incluir(const Producto& producto) const {
    return std::any_of(items.begin(), items.end(), [&](const VentaDetalle& linea) {
        return linea.producto->es_menu && !linea.incluido_en_menu &&
               linea.producto->incluye_en_menu(producto);
    });
}

std::vector<VentaDetalle> Venta::consumos_incluidos() const {
    std::vector<VentaDetalle> incluidos;
    std::copy_if(items.begin(), items.end(), std::back_inserter(incluidos),
                 [](const VentaDetalle& linea) { return linea.incluido_en_menu; });
    return incluidos;
}

Dinero Venta::total_referencia_incluidos() const {
    Dinero total = cero_como(descuento);
    for (const VentaDetalle& linea : items) {
        if (linea.incluido_en_menu) {
            total = total + linea.subtotal_referencia();
        }
    }
    return total;
}

Dinero Venta::total_menus() const {
    Dinero total = cero_como(descuento);
    for (const VentaDetalle& linea : items) {
        if (linea.producto->es_menu && !linea.incluido_en_menu) {
            total = total + linea.subtotal();
        }
    }
    return total;
}

Dinero Venta::calcular_total() const {
    Dinero suma = cero_como(descuento);
    for (const VentaDetalle& linea : items) {
        suma = suma + linea.subtotal();
    }
    return suma - descuento;
}

Dinero Venta::total_pagado() const {
    Dinero suma = cero_como(descuento);
    for (const Pago& pago : pagos) {
        suma = suma + pago.monto;
    }
    return suma;
}

Dinero Venta::saldo_pendiente() const {
    const Dinero saldo = calcular_total() - total_pagado();
    // With a total of 100 and payments of 120 this gives 0, not -20.
    return saldo.monto().signo() > 0 ? saldo : cero_como(saldo);
}

std::optional<InstanteUtc> Venta::ultima_actividad() const {
    std::optional<InstanteUtc> ultima;
    for (const VentaDetalle& linea : items) {
        if (linea.agregado_en && (!ultima || *linea.agregado_en > *ultima)) {
            ultima = linea.agregado_en;
        }
    }
    // Stays empty when there is neither a dated line nor an opening time.
    return ultima ? ultima : abierta_en;
}

std::vector<LineaDesgloseIva> Venta::desglose_impuestos() const {
    std::vector<Dinero> subtotales;
    subtotales.reserve(items.size());
    Dinero suma = cero_como(descuento);
    for (const VentaDetalle& linea : items) {
        subtotales.push_back(linea.subtotal());
        suma = suma + subtotales.back();
    }
    // Checked before the split, so no line is asked to absorb more discount than the sale is
    // worth.
    if (descuento.es_negativo() || descuento > suma) {
        throw DatosInvalidosError("El descuento debe estar entre cero y el subtotal.");
    }

    const bool sin_iva = tipo_comprobante == TipoComprobante::FACTURA_C;
    std::vector<LineaDesgloseIva> desglose;
    desglose.reserve(items.size());
    Decimal acumulado(0);
    Decimal descuento_previo(0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The rate is checked even on a FACTURA_C, where it is then replaced by zero.
        if (!es_alicuota_iva_valida(items[i].alicuota_iva)) {
            throw DatosInvalidosError("La alícuota IVA del producto no está soportada.");
        }
        acumulado += subtotales[i].monto();
        // Rounds the running discount and gives each line the difference from the previous step,
        // so rounding does not pile up. Three lines of 10.00 with a discount of 1.00 accumulate
        // 0.33, 0.67 and 1.00, giving shares of 0.33, 0.34 and 0.33; rounding each share alone
        // would add up to 0.99. A zero sum skips the division.
        const Decimal descuento_acumulado =
            suma.monto().es_cero()
                ? Decimal(0)
                : (descuento.monto() * acumulado).dividir(suma.monto(), 2, Redondeo::MitadArriba);
        const Dinero bruto(subtotales[i].monto() - (descuento_acumulado - descuento_previo),
                           descuento.moneda());
        descuento_previo = descuento_acumulado;

        const Decimal alicuota = sin_iva ? Decimal(0) : items[i].alicuota_iva;
        // Prices include VAT, so the net is obtained by dividing: 100.00 at 21 percent gives 100 /
        // 1.21 = 82.64. VAT is taken as the remainder, 17.36, so that net and VAT add up exactly
        // to the gross.
        const Dinero neto(bruto.monto().dividir(Decimal(1) + alicuota * Decimal("0.01"), 2,
                                                Redondeo::MitadArriba),
                          descuento.moneda());
        desglose.push_back({alicuota, neto, bruto - neto, bruto});
    }
    return desglose;
}

// Adds the amounts already rounded per line, which keeps these totals equal to the sum of the
// breakdown. It throws whenever desglose_impuestos does.
NetoIva Venta::calcular_neto_y_iva() const {
    NetoIva suma{cero_como(descuento), cero_como(descuento)};
    for (const LineaDesgloseIva& linea : desglose_impuestos()) {
        suma.neto = suma.neto + linea.neto;
        suma.iva = suma.iva + linea.iva;
    }
    return suma;
}

void Venta::confirmar() {
    if (items.empty()) {
        throw ComprobanteInvalidoError("No se puede confirmar una venta sin ítems");
    }
    estado = EstadoVenta::CONFIRMADA;
}

void Venta::anular(const std::string& motivo) {
    if (estado != EstadoVenta::CONFIRMADA) {
        throw ComprobanteInvalidoError("Solo se puede anular una venta confirmada");
    }
    // A reason made only of blanks counts as missing. State and reason are assigned after both
    // checks, so a refused annulment leaves the sale as it was.
    std::string limpio = recortar(motivo);
    if (limpio.empty()) {
        throw ComprobanteInvalidoError("La anulación de una venta requiere un motivo");
    }
    estado = EstadoVenta::ANULADA;
    motivo_anulacion = std::move(limpio);
}

}  // namespace varnel
