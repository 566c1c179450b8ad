#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/entities/producto_compartido.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// One line of a sale or table order.
struct VentaDetalle {
    ProductoCompartido producto{};  // shared with the other lines of the same product
    Decimal cantidad{};
    Dinero precio_unitario{};  // VAT included
    Decimal alicuota_iva{};    // percent
    Decimal descuento_pct = Decimal(0);
    std::optional<std::string> nota{};
    std::optional<InstanteUtc> agregado_en{};
    Decimal cantidad_enviada = Decimal(0);
    std::optional<int64_t> mesa_origen{};
    bool incluido_en_menu = false;
    std::optional<int64_t> id{};

    // Quantity not yet sent to the kitchen, never negative.
    Decimal pendiente_de_enviar() const;
    // Price x quantity rounded to the cent, then the line discount, rounded again.
    // Zero for a line consumed inside a menu.
    Dinero subtotal() const;
    // Price x quantity rounded to the cent, ignoring discount and menu flag.
    Dinero subtotal_referencia() const;
};

}  // namespace varnel
