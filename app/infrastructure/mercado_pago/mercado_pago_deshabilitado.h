#pragma once

#include "domain/mercado_pago/mercado_pago_client.h"

namespace varnel {

// The payment provider while the integration is switched off: every request is refused with
// MercadoPagoNoDisponibleError; cancelling does nothing and the connection test is false.
class MercadoPagoDeshabilitado final : public IMercadoPagoClient {
public:
    OrdenPagoQr crear_orden_qr(const Dinero& monto, const std::string& external_reference,
                               const std::string& descripcion) override;
    std::pair<EstadoPagoMercadoPago, std::optional<std::string>> consultar_estado(
        const std::string& external_reference) override;
    void cancelar_orden(const std::string&) noexcept override {}
    bool probar_conexion() noexcept override { return false; }
    std::string obtener_user_id() override;
    std::vector<PuntoDeVentaMercadoPago> listar_puntos_de_venta() override;
    std::optional<TransferenciaRecibida> buscar_transferencia_aprobada(
        const Dinero& monto, InstanteUtc desde, const Decimal& tolerancia_pct,
        const PagoYaRegistrado& ya_registrado) override;
};

}  // namespace varnel
