/*
 * Lists the points of sale the portal offers and binds this PC to the chosen one. Both operations
 * first insist on a client and a token, then read the portal's JSON field by field, with absent
 * optional fields tolerated. Binding talks to the portal before touching the configuration, then
 * changes two sections in memory and writes the file, putting the old sections back if that fails.
 */
#include "services/asignacion_terminal.h"

#include <memory>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/sync/miembros_json.h"

namespace varnel::asignacion_terminal {

namespace {

using Json = ISyncClient::Json;
namespace mj = miembros_json;

const std::string OPCION = "un punto de venta";

// The client and the token, or SyncNoDisponibleError saying which is missing.
ISyncClient& cliente_con_token(ISyncClient* client, const std::optional<std::string>& token) {
    if (client == nullptr)
        throw SyncNoDisponibleError("No hay un servidor del portal configurado en esta PC (portal.servidor_url).");
    // An empty token counts as no token.
    if (!token || token->empty())
        throw SyncNoDisponibleError("Esta PC no inició sesión en la cuenta del negocio en el portal.");
    return *client;
}

std::optional<int64_t> entero_opcional(const Json& objeto, const char* nombre, const std::string& donde) {
    const auto it = objeto.find(nombre);
    // An absent member and an explicit null both read as no value; only a value of another type is
    // reported as invalid.
    if (it == objeto.end() || it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) mj::invalida(donde, std::string("`") + nombre + "` no es un entero");
    return it->get<int64_t>();
}

std::optional<std::string> texto_opcional(const Json& objeto, const char* nombre, const std::string& donde) {
    const auto it = objeto.find(nombre);
    if (it == objeto.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) mj::invalida(donde, std::string("`") + nombre + "` no es un texto");
    return it->get<std::string>();
}

OpcionPuntoVenta leer_opcion(const Json& o) {
    OpcionPuntoVenta opcion;
    opcion.punto_venta = mj::entero(o, "punto_venta", OPCION);
    opcion.deposito_id = entero_opcional(o, "deposito_id", OPCION);
    opcion.deposito_nombre = texto_opcional(o, "deposito_nombre", OPCION);
    const auto en_uso = o.find("en_uso");
    // The flag is read only when present and not null; otherwise the option counts as not in use.
    opcion.en_uso = en_uso != o.end() && !en_uso->is_null() && mj::bandera(o, "en_uso", OPCION);
    return opcion;
}

}  // namespace

std::vector<OpcionPuntoVenta> listar_opciones(ISyncClient* client, const std::optional<std::string>& token) {
    ISyncClient& cliente = cliente_con_token(client, token);
    std::vector<OpcionPuntoVenta> opciones;
    for (const Json& o : cliente.listar_puntos_venta(*token)) opciones.push_back(leer_opcion(o));
    if (opciones.empty())
        throw SyncNoDisponibleError("El portal no tiene puntos de venta y depósitos creados para esta cuenta.");
    return opciones;
}

TerminalConfig asignar(ISyncClient* client, const std::optional<std::string>& token, AppConfig& config,
                       const std::filesystem::path& ruta, IArchivosConfiguracion& archivos,
                       const OpcionPuntoVenta& opcion) {
    ISyncClient& cliente = cliente_con_token(client, token);
    // Called before the lock is taken, so a slow portal does not hold up other users of the
    // configuration, and a refusal leaves it untouched.
    const Json respuesta = cliente.asignar_punto_venta(*token, opcion.punto_venta, opcion.deposito_id);
    const std::string donde = "la asignación del punto de venta";
    if (!respuesta.is_object()) mj::invalida(donde, "no es un objeto JSON");

    TerminalConfig terminal;
    const auto punto_venta = entero_opcional(respuesta, "punto_venta", donde);
    // A missing, null or zero number falls back to the one requested: asking for 3 and receiving 0
    // keeps 3.
    terminal.punto_venta_asignado = punto_venta && *punto_venta != 0 ? *punto_venta : opcion.punto_venta;
    // Absent and null differ here: without the member the requested depot stays, while a null
    // clears it.
    terminal.deposito_id =
        respuesta.contains("deposito_id") ? entero_opcional(respuesta, "deposito_id", donde) : opcion.deposito_id;
    const auto nombre = texto_opcional(respuesta, "deposito_nombre", donde);
    terminal.deposito_nombre = nombre && !nombre->empty() ? *nombre : opcion.deposito_nombre.value_or("");
    // The next sync cycle brings the depot's sharing settings.
    terminal.stock_compartido = false;
    terminal.es_terminal_base = false;
    terminal.secuencia_base = std::nullopt;

    // Held until the return, so the two replacements, the file write and a possible restore form
    // one step for whoever takes the same lock.
    auto lock = AppConfig::bloquear();
    std::shared_ptr<TerminalConfig> terminal_anterior = config.terminal;
    std::shared_ptr<EmpresaConfig> empresa_anterior = config.empresa;
    // Works on a full copy, so the other company settings survive the replacement.
    EmpresaConfig empresa = *empresa_anterior;
    empresa.punto_venta_default = static_cast<int>(*terminal.punto_venta_asignado);
    try {
        config.reemplazar(&AppConfig::terminal, terminal);
        config.reemplazar(&AppConfig::empresa, std::move(empresa));
        archivos.guardar_config(ruta, config);
    } catch (...) {
        // Moving the saved pointers back allocates nothing, so the restore cannot itself fail and
        // hide the original error.
        config.terminal = std::move(terminal_anterior);
        config.empresa = std::move(empresa_anterior);
        throw;
    }
    return terminal;
}

}  // namespace varnel::asignacion_terminal
