/*
 * Turns each sync operation into one HTTP exchange with the portal and its answer into JSON or an
 * exception. All requests pass through `pedir`, which builds them from the current configuration;
 * above it, `empujar` serves pushes that answer with two counters, and `llamar` the calls where a
 * 404 has a meaning of its own. Failures to connect and error statuses become
 * `SyncNoDisponibleError`, while an answer of the wrong shape becomes
 * `RespuestaSyncInvalidaError`, so callers can tell the two apart.
 */
#include "infrastructure/sync/sync_http_client.h"

#include <algorithm>
#include <chrono>

#include "domain/exceptions/errores.h"
#include "infrastructure/http/tls_nube.h"
#include "infrastructure/portal/direccion_portal.h"

namespace varnel {

namespace {

using Json = ISyncClient::Json;

constexpr const char* SIN_STOCK_COMPARTIDO = "El portal todavía no tiene stock compartido.";

// An empty list becomes `[]`, not null.
Json arreglo(const std::vector<Json>& elementos) { return Json(elementos); }

[[noreturn]] void invalida(const char* metodo, const std::string& ruta, const std::string& motivo) {
    throw RespuestaSyncInvalidaError("Respuesta inesperada del portal a " + std::string(metodo) + " " + ruta +
                                     ": " + motivo);
}

Json json_de(const RespuestaHttp& r, const char* metodo, const std::string& ruta) {
    // With exceptions turned off, the parser marks bad input as discarded; the next line turns
    // that into the sync error.
    Json json = Json::parse(r.cuerpo, nullptr, false);
    if (json.is_discarded()) invalida(metodo, ruta, "no es JSON");
    return json;
}

Json objeto_de(const RespuestaHttp& r, const char* metodo, const std::string& ruta) {
    Json json = json_de(r, metodo, ruta);
    if (!json.is_object()) invalida(metodo, ruta, "no es un objeto JSON");
    return json;
}

// Only the outer array is checked: its elements may be of any JSON type, and the caller has to
// check them.
std::vector<Json> lista_de(const RespuestaHttp& r, const char* metodo, const std::string& ruta) {
    Json json = json_de(r, metodo, ruta);
    if (!json.is_array()) invalida(metodo, ruta, "no es una lista JSON");
    return json.get<std::vector<Json>>();
}

}  // namespace

// The configuration is kept by reference and read on each request, so it must outlive the client.
SyncHttpClient::SyncHttpClient(const AppConfig& config) : config_(config) {}

std::string SyncHttpClient::detalle(const RespuestaHttp& respuesta) { return detalle_respuesta(respuesta); }

RespuestaHttp SyncHttpClient::pedir(const char* metodo, const std::string& ruta, const std::string& token,
                                    const Json* cuerpo) {
    // One copy serves the whole request, so the address and the time-out come from the same state
    // even if the settings change meanwhile.
    const PortalConfig portal = config_.copia(&AppConfig::portal);
    PeticionHttp p;
    p.metodo = metodo;
    p.url = base_portal(portal) + ruta;
    p.bearer = token;
    p.cabeceras.emplace_back("Accept", "application/json");
    if (cuerpo) {
        // A byte that is not UTF-8 travels as U+FFFD rather than stopping every later cycle here.
        p.cuerpo = cuerpo->dump(-1, ' ', false, Json::error_handler_t::replace);
        p.tipo_contenido = "application/json";
    }
    OpcionesHttp opciones;
    // A setting of zero or less becomes one second. Connecting may use up the whole of the total
    // time.
    opciones.timeout_total = std::chrono::seconds(std::max(1, portal.timeout_segundos));
    opciones.timeout_conexion = opciones.timeout_total;
    opciones.tls = tls_nube(config_);
    // Only the sending is inside the try: an exception from building the address or the TLS
    // options leaves unchanged.
    try {
        return pool_.enviar(p, opciones);
    } catch (const RespuestaDemasiadoGrandeError& e) {
        // An answer that is too large did arrive, so it is reported as an invalid answer and not
        // as a failed connection.
        invalida(metodo, ruta, e.what());
    } catch (const ErrorHttp& e) {
        // The original exception travels along as the cause.
        throw SyncNoDisponibleError(std::string("No se pudo conectar con el portal: ") + e.what(),
                                    std::current_exception());
    }
}

// Unlike `llamar`, a 404 is an error here. A successful status is not enough either: the body must
// be an object with both counters.
ResultadoSync SyncHttpClient::empujar(const char* metodo, const std::string& ruta, const std::string& token,
                                      const Json& cuerpo) {
    const RespuestaHttp r = pedir(metodo, ruta, token, &cuerpo);
    if (r.estado >= 400) throw SyncNoDisponibleError(detalle(r));
    const Json json = objeto_de(r, metodo, ruta);
    const auto recibidos = json.find("recibidos");
    const auto duplicados = json.find("duplicados");
    // The counter must be a JSON integer: 5 passes, while 5.0 and "5" are refused.
    if (recibidos == json.end() || !recibidos->is_number_integer()) invalida(metodo, ruta, "falta recibidos");
    if (duplicados == json.end() || !duplicados->is_number_integer()) invalida(metodo, ruta, "falta duplicados");
    return {recibidos->get<int64_t>(), duplicados->get<int64_t>()};
}

// A 404 comes back to the caller because its meaning depends on the route: no configuration, an
// empty list, or a feature the portal does not have. Every caller must therefore test for it
// before reading the body.
RespuestaHttp SyncHttpClient::llamar(const char* metodo, const std::string& ruta, const std::string& token,
                                     const Json* cuerpo, std::initializer_list<long> devueltos) {
    RespuestaHttp r = pedir(metodo, ruta, token, cuerpo);
    if (r.estado >= 400 && r.estado != 404 &&
        std::find(devueltos.begin(), devueltos.end(), r.estado) == devueltos.end()) {
        throw SyncNoDisponibleError(detalle(r));
    }
    return r;
}

ResultadoSync SyncHttpClient::enviar_ventas(const std::string& token, const std::vector<Json>& lote) {
    return empujar("POST", "/api/v1/sync/ventas", token, arreglo(lote));
}

ResultadoSync SyncHttpClient::enviar_compras(const std::string& token, const std::vector<Json>& lote) {
    return empujar("POST", "/api/v1/sync/compras", token, arreglo(lote));
}

ResultadoSync SyncHttpClient::enviar_movimientos_caja(const std::string& token, const std::vector<Json>& lote) {
    return empujar("POST", "/api/v1/sync/movimientos-caja", token, arreglo(lote));
}

ResultadoSync SyncHttpClient::enviar_catalogo(const std::string& token, const Json& datos) {
    return empujar("PUT", "/api/v1/sync/catalogo", token, datos);
}

ResultadoSync SyncHttpClient::enviar_cajas(const std::string& token, const Json& datos) {
    return empujar("PUT", "/api/v1/sync/cajas", token, datos);
}

ResultadoSync SyncHttpClient::enviar_saldo_inicial_stock(const std::string& token, const Json& datos) {
    return empujar("PUT", "/api/v1/sync/stock/saldo-inicial", token, datos);
}

ResultadoSync SyncHttpClient::enviar_movimientos_stock(const std::string& token, const Json& datos) {
    return empujar("POST", "/api/v1/sync/stock/movimientos", token, datos);
}

// Goes straight to `pedir` because the body of a successful answer is not read, so no counters are
// required.
void SyncHttpClient::enviar_empresa(const std::string& token, const Json& datos) {
    const RespuestaHttp r = pedir("PATCH", "/api/v1/sync/empresa", token, &datos);
    if (r.estado >= 400) throw SyncNoDisponibleError(detalle(r));
}

// Both a 404 and a JSON null body mean that there is no configuration; any other body that is not
// an object is an error.
std::optional<Json> SyncHttpClient::obtener_config_terminal(const std::string& token) {
    const std::string ruta = "/api/v1/terminal/config";
    const RespuestaHttp r = llamar("GET", ruta, token, nullptr);
    if (r.estado == 404) return std::nullopt;
    Json json = json_de(r, "GET", ruta);
    if (json.is_null()) return std::nullopt;
    if (!json.is_object()) invalida("GET", ruta, "no es un objeto JSON");
    return json;
}

std::vector<Json> SyncHttpClient::listar_puntos_venta(const std::string& token) {
    const std::string ruta = "/api/v1/terminal/puntos-venta";
    const RespuestaHttp r = llamar("GET", ruta, token, nullptr);
    if (r.estado == 404) throw SyncNoDisponibleError("El portal todavía no permite elegir el punto de venta.");
    return lista_de(r, "GET", ruta);
}

Json SyncHttpClient::asignar_punto_venta(const std::string& token, int64_t punto_venta,
                                         std::optional<int64_t> deposito_id) {
    const std::string ruta = "/api/v1/terminal/asignacion";
    // Without a depot the member is sent as null, not left out.
    const Json cuerpo = {{"punto_venta", punto_venta},
                         {"deposito_id", deposito_id ? Json(*deposito_id) : Json(nullptr)}};
    const RespuestaHttp r = llamar("PUT", ruta, token, &cuerpo);
    if (r.estado == 404) throw SyncNoDisponibleError("El portal todavía no permite asignar el punto de venta.");
    return objeto_de(r, "PUT", ruta);
}

std::vector<Json> SyncHttpClient::listar_transferencias(const std::string& token) {
    const std::string ruta = "/api/v1/terminal/transferencias";
    const RespuestaHttp r = llamar("GET", ruta, token, nullptr);
    // Here a 404 reads as having no transfers, so the caller cannot tell it from an empty list.
    if (r.estado == 404) return {};
    return lista_de(r, "GET", ruta);
}

// Shared by sending and receiving, which differ only in the last part of the path: id 42 with
// "enviar" posts to ".../transferencias/42/enviar".
void SyncHttpClient::accion_transferencia(const std::string& token, int64_t transferencia_id, const char* accion,
                                          const std::vector<Json>& items) {
    const std::string ruta = "/api/v1/terminal/transferencias/" + std::to_string(transferencia_id) + "/" + accion;
    const Json cuerpo = {{"items", arreglo(items)}};
    // 409 is let through so that the conflict can be sorted by its text below.
    const RespuestaHttp r = llamar("POST", ruta, token, &cuerpo, {409});
    if (r.estado == 404) throw SyncNoDisponibleError("El portal no encontró la transferencia.");
    if (r.estado == 409) {
        const std::string texto = detalle(r);
        // The two kinds of conflict differ only in the wording of the answer, so this test depends
        // on the portal keeping the phrase "otra terminal".
        if (texto.find("otra terminal") != std::string::npos) throw TransferenciaDeOtraTerminalError(texto);
        throw SyncNoDisponibleError(texto);
    }
}

void SyncHttpClient::enviar_transferencia(const std::string& token, int64_t transferencia_id,
                                          const std::vector<Json>& items) {
    accion_transferencia(token, transferencia_id, "enviar", items);
}

void SyncHttpClient::recibir_transferencia(const std::string& token, int64_t transferencia_id,
                                           const std::vector<Json>& items) {
    accion_transferencia(token, transferencia_id, "recibir", items);
}

Json SyncHttpClient::bajar_movimientos_stock(const std::string& token, int64_t desde, int64_t limite) {
    const std::string ruta = "/api/v1/sync/stock/movimientos";
    // The query is kept apart from `ruta`, so errors about the body's shape name the plain path.
    // With 120 and 50 it is "?desde=120&limite=50".
    const std::string consulta = "?desde=" + codificar_url(std::to_string(desde)) +
                                 "&limite=" + codificar_url(std::to_string(limite));
    const RespuestaHttp r = llamar("GET", ruta + consulta, token, nullptr);
    if (r.estado == 404) throw SyncNoDisponibleError(SIN_STOCK_COMPARTIDO);
    return objeto_de(r, "GET", ruta);
}

Json SyncHttpClient::obtener_saldo_stock(const std::string& token) {
    const std::string ruta = "/api/v1/sync/stock/saldo";
    const RespuestaHttp r = llamar("GET", ruta, token, nullptr);
    // A missing balance must not pass for an empty one, so a 404 throws here.
    if (r.estado == 404) throw SyncNoDisponibleError(SIN_STOCK_COMPARTIDO);
    return objeto_de(r, "GET", ruta);
}

}  // namespace varnel
