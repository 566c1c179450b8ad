/*
 * Forwards the payment dialogs' requests to the provider client and adds two things on the way:
 * the reference that ties an order to its later status queries and cancellation, and the
 * configured tolerance for matching a transfer. No request is kept here, so the caller must hold
 * on to the reference it used.
 */
#include "services/mercado_pago_service.h"

#include <exception>

#include "domain/exceptions/errores.h"

namespace varnel {

// A null section is replaced by a default-built one, so config_ is never null and config() and the
// transfer search can dereference it unchecked.
MercadoPagoService::MercadoPagoService(IMercadoPagoClient& client, std::shared_ptr<const MercadoPagoConfig> config,
                                       IGeneradorUuid& generador_uuid)
    : client_(client),
      config_(config ? std::move(config) : std::make_shared<const MercadoPagoConfig>()),
      generador_uuid_(generador_uuid) {}

std::string MercadoPagoService::nueva_referencia() {
    try {
        return generador_uuid_.uuid_v4();
    } catch (const std::exception&) {
        // A generator failure takes the type of a provider failure, with the original exception
        // attached, so callers handle one kind of error.
        throw MercadoPagoNoDisponibleError("No se pudo generar la referencia del cobro.", std::current_exception());
    }
}

OrdenPagoQr MercadoPagoService::crear_cobro_qr(const Dinero& monto, const std::string& descripcion) {
    return crear_cobro_qr(monto, descripcion, nueva_referencia());
}

OrdenPagoQr MercadoPagoService::crear_cobro_qr(const Dinero& monto, const std::string& descripcion,
                                               const std::string& external_reference) {
    return client_.crear_orden_qr(monto, external_reference, descripcion);
}

std::pair<EstadoPagoMercadoPago, std::optional<std::string>> MercadoPagoService::consultar_estado(
    const std::string& external_reference) {
    return client_.consultar_estado(external_reference);
}

void MercadoPagoService::cancelar(const std::string& external_reference) noexcept {
    client_.cancelar_orden(external_reference);
}

std::optional<TransferenciaRecibida> MercadoPagoService::buscar_transferencia_aprobada(
    const Dinero& monto, InstanteUtc desde, const IMercadoPagoClient::PagoYaRegistrado& ya_registrado) {
    // The shortest text of the tolerance: 0.50 is passed as 0.5.
    return client_.buscar_transferencia_aprobada(monto, desde, config_->tolerancia_transferencia_pct.normalizado(),
                                                 ya_registrado);
}

}  // namespace varnel
