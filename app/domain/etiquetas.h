#pragma once

#include <array>
#include <string_view>

namespace varnel {

struct EntradaEtiqueta {
    std::string_view valor;     // stored value
    std::string_view etiqueta;  // text shown (UTF-8)
};

namespace detalle_etiquetas {
// Payment-method types in the order their totals are printed and shown.
inline constexpr std::array<EntradaEtiqueta, 6> TIPO_FORMA_PAGO{{
    {"efectivo", "Efectivo"},
    {"tarjeta", "Tarjeta"},
    {"transferencia", "Transferencia"},
    {"mercado_pago", "Mercado Pago"},
    {"transferencia_mp", "Transferencia MP"},
    {"cuenta_corriente", "Cuenta Corriente"},
}};
// Purchase states.
inline constexpr std::array<EntradaEtiqueta, 3> ESTADO_COMPRA{{
    {"borrador", "Borrador"},
    {"confirmada", "Confirmada"},
    {"anulada", "Anulada"},
}};
}  // namespace detalle_etiquetas

}  // namespace varnel
