#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/mercado_pago/pagos_mercado_pago.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// The payment provider: QR orders on the business's fixed QR and received transfers.
// Failures are MercadoPagoNoDisponibleError.
class IMercadoPagoClient {
public:
    virtual ~IMercadoPagoClient() = default;

    // The order under the same reference.
    virtual OrdenPagoQr crear_orden_qr(const Dinero& monto, const std::string& external_reference,
                                       const std::string& descripcion) = 0;

    // The state, with the payment id only when approved. The caller decides whether to retry.
    virtual std::pair<EstadoPagoMercadoPago, std::optional<std::string>> consultar_estado(
        const std::string& external_reference) = 0;

    // May have no effect at the provider (an unpaid order expires there).
    virtual void cancelar_orden(const std::string& external_reference) noexcept = 0;

    virtual bool probar_conexion() noexcept = 0;

    // The account id of the access token's owner.
    virtual std::string obtener_user_id() = 0;

    // Only points of sale that have an external id.
    virtual std::vector<PuntoDeVentaMercadoPago> listar_puntos_de_venta() = 0;

    // Answers true for a payment id already stored as the reference of a payment.
    using PagoYaRegistrado = std::function<bool(const std::string& payment_id)>;

    // The first approved transfer received since `desde` whose amount lies within
    // `tolerancia_pct` percent of `monto` (bounds included) and that `ya_registrado` (when
    // given) does not claim; none while no match has arrived.
    virtual std::optional<TransferenciaRecibida> buscar_transferencia_aprobada(
        const Dinero& monto, InstanteUtc desde, const Decimal& tolerancia_pct,
        const PagoYaRegistrado& ya_registrado) = 0;
};

}  // namespace varnel
