#pragma once

#include <map>
#include <set>
#include <string>

#include "domain/mercado_pago/mercado_pago_client.h"

namespace varnel {

// Simulated provider for development without network: an order is pending at its first state
// query and approved from the second; a transfer search finds nothing the first time for an
// amount and moment and a transfer of exactly that amount from the second. Counters live in
// memory only. Never built by the composition root.
class FakeMercadoPagoClient final : public IMercadoPagoClient {
public:
    OrdenPagoQr crear_orden_qr(const Dinero& monto, const std::string& external_reference,
                               const std::string& descripcion) override;
    std::pair<EstadoPagoMercadoPago, std::optional<std::string>> consultar_estado(
        const std::string& external_reference) override;
    void cancelar_orden(const std::string& external_reference) noexcept override;
    bool probar_conexion() noexcept override { return true; }
    std::string obtener_user_id() override { return "123456789"; }
    std::vector<PuntoDeVentaMercadoPago> listar_puntos_de_venta() override;
    std::optional<TransferenciaRecibida> buscar_transferencia_aprobada(
        const Dinero& monto, InstanteUtc desde, const Decimal& tolerancia_pct,
        const PagoYaRegistrado& ya_registrado) override;

private:
    std::map<std::string, int> consultas_;
    std::set<std::string> canceladas_;
    std::map<std::string, int> busquedas_;
};

}  // namespace varnel
