#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/entities/cuota_forma_pago.h"
#include "domain/entities/enums.h"

namespace varnel {

// Routing words of `FormaPago::tipo`: what a payment of the method does.
namespace tipo_forma_pago {
inline constexpr std::string_view EFECTIVO = "efectivo";
inline constexpr std::string_view TARJETA = "tarjeta";
inline constexpr std::string_view TRANSFERENCIA = "transferencia";
inline constexpr std::string_view MERCADO_PAGO = "mercado_pago";
inline constexpr std::string_view TRANSFERENCIA_MP = "transferencia_mp";
inline constexpr std::string_view CUENTA_CORRIENTE = "cuenta_corriente";
// Methods created by the business take their `tipo_aplicacion` value as routing word.
inline constexpr std::string_view DEBITO = "debito";
inline constexpr std::string_view CREDITO = "credito";
}  // namespace tipo_forma_pago

// A payment method offered at checkout.
struct FormaPago {
    std::optional<int64_t> id{};
    std::string nombre{};
    std::string tipo{};  // routing word, fixed at creation
    bool activa = true;
    TipoAplicacionPago tipo_aplicacion = TipoAplicacionPago::EFECTIVO;
    std::vector<CuotaFormaPago> cuotas{};  // by number of instalments

    friend bool operator==(const FormaPago&, const FormaPago&) = default;
};

}  // namespace varnel
