/*
 * Pairs the enumeration values kept in storage with the Spanish text shown for them. Each constant
 * array holds value and label pairs, and a thin table object views one array and offers lookup,
 * membership and ordered iteration. Arrays and tables are compile-time constants, so nothing is
 * initialised at run time and reading them needs no lock. A lookup builds a new string, while
 * iteration exposes the entries themselves in declaration order.
 */
#pragma once

#include <QString>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "domain/etiquetas.h"

namespace varnel {

// Ordered display labels of stored enumeration values. A value without an entry is shown as
// stored.
class TablaEtiquetas {
public:
    // Implicit conversion from an array of any length. Only a view is kept, so the array must
    // outlive the table; a temporary array would leave it dangling.
    template <std::size_t N>
    constexpr TablaEtiquetas(const std::array<EntradaEtiqueta, N>& entradas)  // NOLINT
        : entradas_(entradas) {}

    std::string etiqueta(std::string_view valor) const;
    // Goes through UTF-8 to the string_view overload, so both share the same fallback for an
    // unknown value.
    QString etiqueta(const QString& valor) const;
    // Lets a table be passed wherever a callable from value to label is expected.
    std::string operator()(std::string_view valor) const { return etiqueta(valor); }

    // Tells a real entry from the fallback, which the result of etiqueta alone cannot do.
    bool contiene(std::string_view valor) const;
    auto begin() const { return entradas_.begin(); }
    auto end() const { return entradas_.end(); }
    std::size_t size() const { return entradas_.size(); }

private:
    // Non-owning; copying a table copies this view, not the entries.
    std::span<const EntradaEtiqueta> entradas_;
};

namespace detalle_etiquetas {
inline constexpr std::array<EntradaEtiqueta, 6> COMPROBANTE{{
    {"ticket", "Ticket"},
    {"factura_a", "Factura A"},
    {"factura_b", "Factura B"},
    {"factura_c", "Factura C"},
    {"nota_credito", "Nota de crédito"},
    {"nota_debito", "Nota de débito"},
}};
// Same keys as COMPROBANTE with short codes; a new kind of document needs an entry in both, or its
// stored value is shown here.
inline constexpr std::array<EntradaEtiqueta, 6> ABREVIATURAS{{
    {"ticket", "PSP"},
    {"factura_a", "FCA"},
    {"factura_b", "FCB"},
    {"factura_c", "FCC"},
    {"nota_credito", "NC"},
    {"nota_debito", "ND"},
}};
inline constexpr std::array<EntradaEtiqueta, 3> ESTADO_VENTA{{
    {"borrador", "Borrador"},
    {"confirmada", "Confirmada"},
    {"anulada", "Anulada"},
}};
inline constexpr std::array<EntradaEtiqueta, 3> ESTADO_CAJA{{
    {"abierta", "Abierta"},
    {"cerrada", "Cerrada"},
    {"pendiente_aprobacion", "Pendiente de aprobación"},
}};
inline constexpr std::array<EntradaEtiqueta, 4> ESTADO_STOCK{{
    {"normal", "Normal"},
    {"bajo", "Stock bajo"},
    {"sin_stock", "Sin stock"},
    {"negativo", "Stock negativo"},
}};
// The array size is explicit: an extra entry does not compile, but a missing one leaves an empty
// pair at the end that iteration would show.
inline constexpr std::array<EntradaEtiqueta, 16> TIPO_MOVIMIENTO_STOCK{{
    {"compra", "Compra"},
    {"devolucion_cliente", "Devolución de cliente"},
    {"ajuste_positivo", "Ajuste (+)"},
    {"inventario", "Inventario"},
    {"venta", "Venta"},
    {"devolucion_proveedor", "Devolución a proveedor"},
    {"ajuste_negativo", "Ajuste (\u2212)"},
    {"merma", "Merma"},
    {"rotura", "Rotura"},
    {"vencimiento", "Vencimiento"},
    {"consumo_interno", "Consumo interno"},
    {"anulacion_venta", "Anulación de venta"},
    {"anulacion_compra", "Anulación de compra"},
    {"transf_salida", "Transferencia enviada"},
    {"transf_entrada", "Transferencia recibida"},
    {"anulacion_ajuste", "Anulación de ajuste"},
}};
inline constexpr std::array<EntradaEtiqueta, 3> TIPO_APLICACION_PAGO{{
    {"efectivo", "Efectivo"},
    {"debito", "Débito"},
    {"credito", "Crédito"},
}};
inline constexpr std::array<EntradaEtiqueta, 4> CONDICION_IVA{{
    {"responsable_inscripto", "Responsable Inscripto"},
    {"monotributista", "Monotributista"},
    {"exento", "Exento"},
    {"consumidor_final", "Consumidor Final"},
}};
}  // namespace detalle_etiquetas

inline constexpr TablaEtiquetas ETIQUETAS_COMPROBANTE{detalle_etiquetas::COMPROBANTE};
inline constexpr TablaEtiquetas ABREVIATURAS_COMPROBANTE{detalle_etiquetas::ABREVIATURAS};
inline constexpr TablaEtiquetas ETIQUETAS_ESTADO_VENTA{detalle_etiquetas::ESTADO_VENTA};
inline constexpr TablaEtiquetas ETIQUETAS_ESTADO_CAJA{detalle_etiquetas::ESTADO_CAJA};
inline constexpr TablaEtiquetas ETIQUETAS_ESTADO_COMPRA{detalle_etiquetas::ESTADO_COMPRA};
inline constexpr TablaEtiquetas ETIQUETAS_ESTADO_STOCK{detalle_etiquetas::ESTADO_STOCK};
inline constexpr TablaEtiquetas ETIQUETAS_TIPO_MOVIMIENTO_STOCK{detalle_etiquetas::TIPO_MOVIMIENTO_STOCK};
inline constexpr TablaEtiquetas ETIQUETAS_TIPO_FORMA_PAGO{detalle_etiquetas::TIPO_FORMA_PAGO};
inline constexpr TablaEtiquetas ETIQUETAS_TIPO_APLICACION_PAGO{detalle_etiquetas::TIPO_APLICACION_PAGO};
inline constexpr TablaEtiquetas ETIQUETAS_CONDICION_IVA{detalle_etiquetas::CONDICION_IVA};

}  // namespace varnel
