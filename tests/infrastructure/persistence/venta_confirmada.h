#pragma once

#include <cstdint>
#include <vector>

#include "domain/entities/producto.h"
#include "domain/entities/venta.h"

namespace varnel::pruebas {

// A confirmed ticket of `usuario_id` with two units of each product, for the tests that kill or
// cut the power under sales.
inline Venta venta_confirmada(int64_t usuario_id, const std::vector<Producto>& productos) {
    Venta v;
    v.tipo_comprobante = TipoComprobante::TICKET;
    v.punto_venta = 1;
    v.usuario_id = usuario_id;
    for (const Producto& p : productos)
        v.items.push_back(VentaDetalle{.producto = p, .cantidad = Decimal(2), .precio_unitario = p.precio_venta,
                                       .alicuota_iva = Decimal(21)});
    v.estado = EstadoVenta::CONFIRMADA;
    return v;
}

}  // namespace varnel::pruebas
