#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel {

// The answer to a push: rows the cloud service took as new and rows it already had.
struct ResultadoSync {
    int64_t recibidos = 0;
    int64_t duplicados = 0;

    bool operator==(const ResultadoSync&) const = default;
};

// An operation that this client does not offer (a contract default). Not an unavailability of
// the cloud service: callers decide where to treat it like one.
class SyncNoImplementadoError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An answer of the cloud service that is not what the call expects (not JSON, the wrong kind of
// value, a member missing), or a body that cannot be written as JSON. A general failure, never a
// SyncNoDisponibleError: the sync cycle stops at that step and reports the cycle as failed.
class RespuestaSyncInvalidaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every exchange of this terminal with the business's cloud service for sync, terminal
// assignment, stock transfers and shared stock. Each call receives the bearer token; the objects
// that travel are JSON values that the callers build and read. Failures to reach the service or
// refusals are SyncNoDisponibleError (TransferenciaDeOtraTerminalError for a transfer step that
// another terminal of the depot already confirmed). One client serves every thread at once.
class ISyncClient {
public:
    // Objects keep the order their members were given in (the bodies' member order travels).
    using Json = nlohmann::ordered_json;

    virtual ~ISyncClient() = default;

    virtual ResultadoSync enviar_ventas(const std::string& token, const std::vector<Json>& lote) = 0;
    virtual ResultadoSync enviar_compras(const std::string& token, const std::vector<Json>& lote) = 0;
    virtual ResultadoSync enviar_movimientos_caja(const std::string& token, const std::vector<Json>& lote) = 0;
    virtual ResultadoSync enviar_catalogo(const std::string& token, const Json& datos) = 0;

    // The operations below default to "not offered": SyncNoImplementadoError, except the
    // transfer list (empty) and the terminal configuration (none).
    virtual void enviar_empresa(const std::string& token, const Json& datos);
    virtual ResultadoSync enviar_cajas(const std::string& token, const Json& datos);
    virtual std::vector<Json> listar_puntos_venta(const std::string& token);
    virtual Json asignar_punto_venta(const std::string& token, int64_t punto_venta,
                                     std::optional<int64_t> deposito_id);
    virtual std::vector<Json> listar_transferencias(const std::string& token);
    virtual void enviar_transferencia(const std::string& token, int64_t transferencia_id,
                                      const std::vector<Json>& items);
    virtual void recibir_transferencia(const std::string& token, int64_t transferencia_id,
                                       const std::vector<Json>& items);
    virtual std::optional<Json> obtener_config_terminal(const std::string& token);
    virtual ResultadoSync enviar_saldo_inicial_stock(const std::string& token, const Json& datos);
    virtual ResultadoSync enviar_movimientos_stock(const std::string& token, const Json& datos);
    virtual Json bajar_movimientos_stock(const std::string& token, int64_t desde, int64_t limite);
    virtual Json obtener_saldo_stock(const std::string& token);
};

}  // namespace varnel
