#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/sync/sync_client.h"
#include "infrastructure/http/cliente_http.h"

namespace varnel {

// The cloud service's terminal API over HTTP(S). Every call goes to `portal.servidor_url`
// (without trailing "/") plus a path under "/api/v1/", with "Authorization: Bearer <token>", a
// JSON body and the time-out `portal.timeout_segundos`, all read from the live configuration at
// that call; an address that is not HTTPS is refused unless its host is a loopback address. The
// one pool of connections is shared by every thread that calls.
class SyncHttpClient : public ISyncClient {
public:
    explicit SyncHttpClient(const AppConfig& config);

    ResultadoSync enviar_ventas(const std::string& token, const std::vector<Json>& lote) override;
    ResultadoSync enviar_compras(const std::string& token, const std::vector<Json>& lote) override;
    ResultadoSync enviar_movimientos_caja(const std::string& token, const std::vector<Json>& lote) override;
    ResultadoSync enviar_catalogo(const std::string& token, const Json& datos) override;
    void enviar_empresa(const std::string& token, const Json& datos) override;
    ResultadoSync enviar_cajas(const std::string& token, const Json& datos) override;
    std::vector<Json> listar_puntos_venta(const std::string& token) override;
    Json asignar_punto_venta(const std::string& token, int64_t punto_venta,
                             std::optional<int64_t> deposito_id) override;
    std::vector<Json> listar_transferencias(const std::string& token) override;
    void enviar_transferencia(const std::string& token, int64_t transferencia_id,
                              const std::vector<Json>& items) override;
    void recibir_transferencia(const std::string& token, int64_t transferencia_id,
                               const std::vector<Json>& items) override;
    std::optional<Json> obtener_config_terminal(const std::string& token) override;
    ResultadoSync enviar_saldo_inicial_stock(const std::string& token, const Json& datos) override;
    ResultadoSync enviar_movimientos_stock(const std::string& token, const Json& datos) override;
    Json bajar_movimientos_stock(const std::string& token, int64_t desde, int64_t limite) override;
    Json obtener_saldo_stock(const std::string& token) override;

    // The error text of a failed answer: the string `detail` of a JSON object body, else the body
    // when it is not empty, else "Error " and the status.
    static std::string detalle(const RespuestaHttp& respuesta);

private:
    // One exchange; transport failures become SyncNoDisponibleError.
    RespuestaHttp pedir(const char* metodo, const std::string& ruta, const std::string& token,
                        const Json* cuerpo);
    // Pushes: every status from 400 is an error; the answer's `recibidos` and `duplicados`.
    ResultadoSync empujar(const char* metodo, const std::string& ruta, const std::string& token,
                          const Json& cuerpo);
    // Calls: a status from 400 is an error, except 404 and `devueltos`, which come back.
    RespuestaHttp llamar(const char* metodo, const std::string& ruta, const std::string& token,
                         const Json* cuerpo, std::initializer_list<long> devueltos = {});
    void accion_transferencia(const std::string& token, int64_t transferencia_id, const char* accion,
                              const std::vector<Json>& items);

    const AppConfig& config_;
    PoolHttp pool_;
};

}  // namespace varnel
