#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/compra_detalle.h"
#include "domain/entities/enums.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// A purchase receipt from a supplier: borrador -> confirmada -> anulada.
struct Compra {
    std::optional<int64_t> id;
    int64_t proveedor_id = 0;
    std::string nro_comprobante;
    std::string tipo_comprobante;
    int64_t usuario_id = 0;
    std::chrono::year_month_day fecha;
    EstadoCompra estado = EstadoCompra::BORRADOR;
    std::vector<CompraDetalle> items;
    std::optional<std::string> motivo_anulacion;
    bool afecta_stock = true;
    Dinero descuento;
    Dinero impuestos;

    // Sum of the lines' rounded subtotals.
    Dinero calcular_subtotal() const;
    // Subtotal - descuento + impuestos.
    Dinero calcular_total() const;
    // Lines with a product, none when the purchase does not affect stock.
    std::vector<CompraDetalle> items_con_stock() const;

    // Both raise ComprobanteInvalidoError and leave the record unchanged on refusal.
    void confirmar();
    void anular(const std::string& motivo);
};

}  // namespace varnel
