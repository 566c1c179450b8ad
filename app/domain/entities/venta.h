#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/entities/pago.h"
#include "domain/entities/producto.h"
#include "domain/entities/venta_detalle.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// One entry of the VAT breakdown: a sale line's gross amount split into net and VAT.
struct LineaDesgloseIva {
    Decimal alicuota{};  // percent; 0 on a "factura_c" sale
    Dinero neto{};
    Dinero iva{};
    Dinero bruto{};

    friend bool operator==(const LineaDesgloseIva&, const LineaDesgloseIva&) = default;
};

struct NetoIva {
    Dinero neto{};
    Dinero iva{};

    friend bool operator==(const NetoIva&, const NetoIva&) = default;
};

// A sale, or the open order of a table.
struct Venta {
    std::optional<int64_t> id{};
    int64_t numero = 0;
    TipoComprobante tipo_comprobante = TipoComprobante::TICKET;
    int punto_venta = 0;
    int64_t usuario_id = 0;
    std::optional<int64_t> caja_id{};
    std::optional<int64_t> cliente_id{};
    CondicionVenta condicion_venta = CondicionVenta::CONTADO;
    EstadoVenta estado = EstadoVenta::BORRADOR;
    std::vector<VentaDetalle> items{};
    Dinero descuento{};
    std::optional<InstanteUtc> fecha{};
    std::vector<Pago> pagos{};
    std::optional<std::string> motivo_anulacion{};
    std::optional<int> mesa_numero{};
    std::optional<InstanteUtc> abierta_en{};
    std::optional<int64_t> mozo_id{};
    std::optional<std::string> nota_mesa{};

    void agregar_item(VentaDetalle item);
    void actualizar_cantidad_item(std::size_t indice, const Decimal& nueva_cantidad);
    void actualizar_precio_item(std::size_t indice, const Dinero& nuevo_precio);

    // The line that can take one more load of `producto`, or none when a new line is needed.
    std::optional<std::size_t> indice_agrupable(const Producto& producto,
                                                bool incluido_en_menu = false) const;

    // Menu lines that bring income (not themselves included in a menu), in line order.
    std::vector<VentaDetalle> menus_vendidos() const;
    // Whether a menu sold on this sale covers `producto` free of charge.
    bool corresponde_incluir(const Producto& producto) const;
    std::vector<VentaDetalle> consumos_incluidos() const;
    Dinero total_referencia_incluidos() const;
    Dinero total_menus() const;

    // Sum of the line subtotals minus the general discount.
    Dinero calcular_total() const;
    Dinero total_pagado() const;
    // Total minus payments, never below zero (an overpayment is change).
    Dinero saldo_pendiente() const;
    // Latest line load, or the opening when no line carries one.
    std::optional<InstanteUtc> ultima_actividad() const;

    // One entry per line, in line order, with the general discount spread by cumulative
    // share. Throws DatosInvalidosError on a discount outside [0, subtotal] or a VAT rate
    // that is not supported.
    std::vector<LineaDesgloseIva> desglose_impuestos() const;
    NetoIva calcular_neto_y_iva() const;

    void confirmar();
    void anular(const std::string& motivo);

    // Whether `estado` is one of an open table order ("borrador", "a_pagar",
    // "parcialmente_pagada").
    static bool es_estado_abierto(EstadoVenta estado);
};

}  // namespace varnel
