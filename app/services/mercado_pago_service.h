#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "domain/config/secciones.h"
#include "domain/mercado_pago/mercado_pago_client.h"
#include "domain/ports/generador_uuid.h"

namespace varnel {

// Thin service over the payment provider for the two payment dialogs. Client and section are
// fixed for the life of the process. Stores nothing and needs no permission; the client's
// MercadoPagoNoDisponibleError passes through unchanged.
class MercadoPagoService {
public:
    MercadoPagoService(IMercadoPagoClient& client, std::shared_ptr<const MercadoPagoConfig> config,
                       IGeneradorUuid& generador_uuid);

    // A fresh external reference: a random version-4 UUID, canonical form.
    std::string nueva_referencia();

    // A QR order under a fresh reference.
    OrdenPagoQr crear_cobro_qr(const Dinero& monto, const std::string& descripcion);
    // The same under a reference the caller took from nueva_referencia(), so that it still
    // knows the order's reference when the request got no answer.
    OrdenPagoQr crear_cobro_qr(const Dinero& monto, const std::string& descripcion,
                               const std::string& external_reference);

    std::pair<EstadoPagoMercadoPago, std::optional<std::string>> consultar_estado(
        const std::string& external_reference);
    void cancelar(const std::string& external_reference) noexcept;

    // With the section's tolerance; `ya_registrado` leaves out payments already stored.
    std::optional<TransferenciaRecibida> buscar_transferencia_aprobada(
        const Dinero& monto, InstanteUtc desde, const IMercadoPagoClient::PagoYaRegistrado& ya_registrado = {});

    const MercadoPagoConfig& config() const { return *config_; }

private:
    IMercadoPagoClient& client_;
    std::shared_ptr<const MercadoPagoConfig> config_;
    IGeneradorUuid& generador_uuid_;
};

}  // namespace varnel
