/*
 * Answers from counters and a set held in the object, with no network: the first query for a key
 * says "not yet" and later ones say "paid". The external reference is the key for orders; amount
 * and starting moment together are the key for transfers.
 */
#include "infrastructure/mercado_pago/fake_mercado_pago_client.h"

#include <spdlog/spdlog.h>

#include <functional>

namespace varnel {

OrdenPagoQr FakeMercadoPagoClient::crear_orden_qr(const Dinero& monto, const std::string& external_reference,
                                                  const std::string& descripcion) {
    spdlog::info("Mercado Pago simulado: orden {} por {} ({})", external_reference, monto.to_string(), descripcion);
    return OrdenPagoQr{external_reference};
}

std::pair<EstadoPagoMercadoPago, std::optional<std::string>> FakeMercadoPagoClient::consultar_estado(
    const std::string& external_reference) {
    // Checked before the counter, so a cancelled order stays cancelled even if it had been
    // approved.
    if (canceladas_.count(external_reference)) return {EstadoPagoMercadoPago::CANCELADO, std::nullopt};
    if (consultas_[external_reference]++ == 0) return {EstadoPagoMercadoPago::PENDIENTE, std::nullopt};
    return {EstadoPagoMercadoPago::APROBADO, "FAKE-" + external_reference.substr(0, 8)};
}

void FakeMercadoPagoClient::cancelar_orden(const std::string& external_reference) noexcept {
    try {
        canceladas_.insert(external_reference);
    } catch (...) {
    }
}

std::vector<PuntoDeVentaMercadoPago> FakeMercadoPagoClient::listar_puntos_de_venta() {
    return {{"POS-DEMO", "Punto de venta simulado"}};
}

std::optional<TransferenciaRecibida> FakeMercadoPagoClient::buscar_transferencia_aprobada(
    const Dinero& monto, InstanteUtc desde, const Decimal&, const PagoYaRegistrado& ya_registrado) {
    // The caller must repeat the same `desde` while polling: another moment is a new key, and its
    // first search finds nothing.
    const std::string clave = monto.monto().to_string() + "@" + std::to_string(desde.time_since_epoch().count());
    if (busquedas_[clave]++ == 0) return std::nullopt;
    TransferenciaRecibida t;
    t.payment_id = "FAKE-TRANSF-" + std::to_string(std::hash<std::string>{}(clave) % 100000);
    // The id depends on the key alone, so once it is registered the same search finds nothing
    // more.
    if (ya_registrado && ya_registrado(t.payment_id)) return std::nullopt;
    t.monto = monto;
    t.pagador_email = "comprador.demo@example.com";
    t.pagador_identificacion = "20111111112";
    t.pagador_nombre = "Cliente Demo";
    return t;
}

}  // namespace varnel
