/*
 * Gives the optional operations of the client a body, so a concrete client overrides just the ones
 * it supports. Two reads answer with an empty result, while the others go through one helper that
 * throws, so a push that was not sent can't pass for a success.
 */
#include "domain/sync/sync_client.h"

namespace varnel {

namespace {

// Being [[noreturn]], it lets the callers that return a value end without a return statement. The
// error derives from std::logic_error, so a handler for std::runtime_error does not catch it.
[[noreturn]] void no_implementado(const char* operacion) {
    throw SyncNoImplementadoError(std::string("El cliente del portal no ofrece ") + operacion);
}

}  // namespace

void ISyncClient::enviar_empresa(const std::string&, const Json&) { no_implementado("enviar_empresa"); }

ResultadoSync ISyncClient::enviar_cajas(const std::string&, const Json&) { no_implementado("enviar_cajas"); }

std::vector<ISyncClient::Json> ISyncClient::listar_puntos_venta(const std::string&) {
    no_implementado("listar_puntos_venta");
}

ISyncClient::Json ISyncClient::asignar_punto_venta(const std::string&, int64_t, std::optional<int64_t>) {
    no_implementado("asignar_punto_venta");
}

// A caller can't tell this empty list from a service that has no transfers.
std::vector<ISyncClient::Json> ISyncClient::listar_transferencias(const std::string&) { return {}; }

void ISyncClient::enviar_transferencia(const std::string&, int64_t, const std::vector<Json>&) {
    no_implementado("enviar_transferencia");
}

void ISyncClient::recibir_transferencia(const std::string&, int64_t, const std::vector<Json>&) {
    no_implementado("recibir_transferencia");
}

std::optional<ISyncClient::Json> ISyncClient::obtener_config_terminal(const std::string&) { return std::nullopt; }

ResultadoSync ISyncClient::enviar_saldo_inicial_stock(const std::string&, const Json&) {
    no_implementado("enviar_saldo_inicial_stock");
}

ResultadoSync ISyncClient::enviar_movimientos_stock(const std::string&, const Json&) {
    no_implementado("enviar_movimientos_stock");
}

ISyncClient::Json ISyncClient::bajar_movimientos_stock(const std::string&, int64_t, int64_t) {
    no_implementado("bajar_movimientos_stock");
}

ISyncClient::Json ISyncClient::obtener_saldo_stock(const std::string&) { no_implementado("obtener_saldo_stock"); }

}  // namespace varnel
