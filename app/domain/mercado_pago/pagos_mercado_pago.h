#pragma once

#include <optional>
#include <string>

#include "domain/value_objects/dinero.h"
#include "domain/value_objects/texto_enum.h"

namespace varnel {

// State of the payment of a QR order.
enum class EstadoPagoMercadoPago { PENDIENTE, APROBADO, RECHAZADO, CANCELADO };

constexpr auto tabla_enum(EstadoPagoMercadoPago) {
    using enum EstadoPagoMercadoPago;
    return crear_tabla_enum<EstadoPagoMercadoPago>("EstadoPagoMercadoPago",
                                                   {{PENDIENTE, "pendiente"},
                                                    {APROBADO, "aprobado"},
                                                    {RECHAZADO, "rechazado"},
                                                    {CANCELADO, "cancelado"}});
}

// An order attached to the business's fixed QR.
struct OrdenPagoQr {
    std::string external_reference{};

    friend bool operator==(const OrdenPagoQr&, const OrdenPagoQr&) = default;
};

// A point of sale able to receive QR orders.
struct PuntoDeVentaMercadoPago {
    std::string external_id{};  // never empty
    std::string nombre{};

    friend bool operator==(const PuntoDeVentaMercadoPago&, const PuntoDeVentaMercadoPago&) = default;
};

// A received payment that matched a transfer search.
struct TransferenciaRecibida {
    std::string payment_id{};
    Dinero monto{};  // as received; may differ from the amount asked within the tolerance
    std::optional<std::string> pagador_email{};
    std::optional<std::string> pagador_identificacion{};
    std::optional<std::string> pagador_nombre{};

    friend bool operator==(const TransferenciaRecibida&, const TransferenciaRecibida&) = default;
};

}  // namespace varnel
