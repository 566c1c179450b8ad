#include "services/asignacion_terminal.h"

#include <memory>
#include <utility>

#include "domain/exceptions/errores.h"

namespace varnel::asignacion_terminal {

namespace {

using Json = ISyncClient::Json;

const char* const MENSAJE_RESPUESTA_INVALIDA = "El portal respondió los puntos de venta en un formato inesperado.";

std::optional<int64_t> entero_o_nada(const Json& valor) {
    if (valor.is_null()) return std::nullopt;
    if (!valor.is_number_integer()) throw SyncNoDisponibleError(MENSAJE_RESPUESTA_INVALIDA);
    return valor.get<int64_t>();
}

OpcionPuntoVenta leer_opcion(const Json& o) {
    if (!o.is_object() || !o.contains("punto_venta")) throw SyncNoDisponibleError(MENSAJE_RESPUESTA_INVALIDA);
    const auto punto_venta = entero_o_nada(o.at("punto_venta"));
    if (!punto_venta) throw SyncNoDisponibleError(MENSAJE_RESPUESTA_INVALIDA);
    OpcionPuntoVenta opcion;
    opcion.punto_venta = *punto_venta;
    if (const auto it = o.find("deposito_id"); it != o.end()) opcion.deposito_id = entero_o_nada(*it);
    if (const auto it = o.find("deposito_nombre"); it != o.end() && it->is_string())
        opcion.deposito_nombre = it->get<std::string>();
    if (const auto it = o.find("en_uso"); it != o.end() && it->is_boolean()) opcion.en_uso = it->get<bool>();
    return opcion;
}

const std::string& token_valido(ISyncClient* client, const std::optional<std::string>& token) {
    if (!client || !token || token->empty()) throw SyncNoDisponibleError(MENSAJE_SIN_NUBE);
    return *token;
}

}  // namespace

std::vector<OpcionPuntoVenta> listar_opciones(ISyncClient* client, const std::optional<std::string>& token) {
    const std::string& t = token_valido(client, token);
    std::vector<OpcionPuntoVenta> opciones;
    for (const Json& o : client->listar_puntos_venta(t)) opciones.push_back(leer_opcion(o));
    if (opciones.empty()) throw SyncNoDisponibleError(MENSAJE_SIN_OPCIONES);
    return opciones;
}

void asignar(ISyncClient* client, const std::optional<std::string>& token, AppConfig& config,
             const std::filesystem::path& config_path, IArchivosConfiguracion& archivos,
             const OpcionPuntoVenta& opcion) {
    const std::string& t = token_valido(client, token);
    const Json respuesta = client->asignar_punto_venta(t, opcion.punto_venta, opcion.deposito_id);

    TerminalConfig terminal;
    terminal.punto_venta_asignado = opcion.punto_venta;
    terminal.deposito_id = opcion.deposito_id;
    terminal.deposito_nombre = opcion.deposito_nombre.value_or("");
    if (respuesta.is_object()) {
        if (const auto it = respuesta.find("punto_venta"); it != respuesta.end() && it->is_number_integer()) {
            if (const int64_t asignado = it->get<int64_t>(); asignado != 0) terminal.punto_venta_asignado = asignado;
        }
        if (const auto it = respuesta.find("deposito_id"); it != respuesta.end()) {
            terminal.deposito_id = it->is_number_integer() ? std::optional<int64_t>(it->get<int64_t>()) : std::nullopt;
        }
        if (const auto it = respuesta.find("deposito_nombre");
            it != respuesta.end() && it->is_string() && !it->get<std::string>().empty()) {
            terminal.deposito_nombre = it->get<std::string>();
        }
    }

    auto lock = AppConfig::bloquear();
    const auto terminal_anterior = config.terminal;
    const auto empresa_anterior = config.empresa;
    EmpresaConfig empresa = *config.empresa;
    empresa.punto_venta_default = static_cast<int>(*terminal.punto_venta_asignado);
    try {
        config.reemplazar(&AppConfig::terminal, std::move(terminal));
        config.reemplazar(&AppConfig::empresa, std::move(empresa));
        archivos.guardar_config(config_path, config);
    } catch (...) {
        config.terminal = terminal_anterior;
        config.empresa = empresa_anterior;
        throw;
    }
}

}  // namespace varnel::asignacion_terminal
