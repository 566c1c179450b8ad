/*
 * Signs in to the portal over HTTP and keeps the resulting token and name for later callers. The
 * constructor picks up a session saved earlier; a successful sign-in replaces the pair in memory
 * first and then writes it, protected, to disk. One mutex guards both values, and the getters hand
 * out copies. Trouble reading a saved session is logged and not thrown, while a refused or failed
 * sign-in throws and leaves the earlier session as it was.
 */
#include "infrastructure/portal/cuenta_portal.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "domain/exceptions/errores.h"
#include "infrastructure/http/cliente_http.h"
#include "infrastructure/http/tls_nube.h"
#include "infrastructure/portal/direccion_portal.h"

namespace varnel {

namespace {

constexpr const char* MENSAJE_RESPUESTA_INESPERADA = "El portal respondió algo inesperado al iniciar sesión.";

}  // namespace

CuentaPortal::CuentaPortal(const AppConfig& config, ProteccionDatos proteccion,
                           std::filesystem::path archivo_sesion)
    : config_(config), proteccion_(std::move(proteccion)), archivo_sesion_(std::move(archivo_sesion)) {
    // Runs without the mutex, since no other thread can be using this object before its
    // constructor ends.
    cargar();
}

std::filesystem::path CuentaPortal::ruta_sesion(const std::filesystem::path& ruta_config) {
    return ruta_config.parent_path() / "portal_sesion.json";
}

std::string CuentaPortal::iniciar_sesion(const std::string& email, const std::string& password) {
    // One copy of the section, so the address and both time-outs come from the same reading even
    // if the configuration changes meanwhile.
    const PortalConfig portal = config_.copia(&AppConfig::portal);
    const std::string base = base_portal(portal);

    OpcionesHttp opciones;
    opciones.timeout_total = std::chrono::seconds(portal.timeout_segundos);
    opciones.timeout_conexion = std::chrono::seconds(portal.timeout_segundos);
    opciones.tls = tls_nube(config_);
    const nlohmann::json cuerpo = {{"email", email}, {"password", password}};

    RespuestaHttp r;
    try {
        r = ClienteHttp(opciones).post_json(base + "/api/v1/auth/login", cuerpo.dump());
    } catch (const RespuestaDemasiadoGrandeError& e) {
        spdlog::warn("El portal respondió demasiado: {}", e.what());
        throw SyncNoDisponibleError(MENSAJE_RESPUESTA_INESPERADA, std::current_exception());
    } catch (const ErrorHttp& e) {
        spdlog::warn("No se pudo conectar con el portal: {}", e.what());
        throw SyncNoDisponibleError(std::string("No se pudo conectar con el portal: ") + e.what(),
                                    std::current_exception());
    }
    // Both codes count as rejected credentials; any other code than 200, say 204 or 500, is
    // reported as an unavailable portal.
    if (r.estado == 401 || r.estado == 403) throw CredencialesInvalidasError(MENSAJE_CREDENCIALES);
    if (r.estado != 200) {
        throw SyncNoDisponibleError("El portal respondió con el estado " + std::to_string(r.estado) + ".");
    }

    std::string token, nombre;
    try {
        const auto json = nlohmann::json::parse(r.cuerpo);
        token = json.at("access_token").get<std::string>();
        // The name is optional: missing or null, it stays empty and the sign-in still succeeds. A
        // missing or non-string access_token throws into the catch below.
        if (json.contains("razon_social") && json["razon_social"].is_string()) {
            nombre = json["razon_social"].get<std::string>();
        }
    } catch (const nlohmann::json::exception&) {
        throw SyncNoDisponibleError(MENSAJE_RESPUESTA_INESPERADA);
    }
    if (token.empty()) throw SyncNoDisponibleError("El portal no entregó un token de acceso.");

    {
        // The lock ends with this block because guardar takes the same mutex, which is not
        // recursive; calling it with the lock held would hang.
        std::lock_guard lock(mutex_);
        token_ = token;
        razon_social_ = nombre;
    }
    guardar();
    spdlog::info("Sesión iniciada en el portal para {}", nombre);
    return nombre;
}

std::optional<std::string> CuentaPortal::token_actual() const {
    std::lock_guard lock(mutex_);
    return token_;
}

std::optional<std::string> CuentaPortal::razon_social() const {
    std::lock_guard lock(mutex_);
    return razon_social_;
}

void CuentaPortal::cargar() {
    std::ifstream f(archivo_sesion_);
    if (!f) return;
    try {
        const auto json = nlohmann::json::parse(f);
        auto token = proteccion_.desproteger(json.value("token", ""));
        auto nombre = proteccion_.desproteger(json.value("razon_social", ""));
        // The name is taken only along with a token: a name that cannot be recovered becomes
        // empty, whereas without a token both stay unset.
        if (token && !token->empty()) {
            token_ = token;
            razon_social_ = nombre.value_or("");
        }
    } catch (const std::exception& e) {
        spdlog::warn("No se pudo leer la sesión guardada del portal: {}", e.what());
    }
}

void CuentaPortal::guardar() const {
    if (!proteccion_.disponible()) {
        spdlog::warn("Sin protección de datos: la sesión del portal queda solo en memoria");
        return;
    }
    nlohmann::json json;
    {
        std::lock_guard lock(mutex_);
        json["token"] = proteccion_.proteger(token_.value_or(""));
        json["razon_social"] = proteccion_.proteger(razon_social_.value_or(""));
    }
    // Written beside the target, as portal_sesion.json.tmp for example, so a write that fails
    // leaves the earlier session file in place.
    const auto temporal = std::filesystem::path(archivo_sesion_.string() + ".tmp");
    std::error_code ec;
    if (!archivo_sesion_.parent_path().empty()) {
        std::filesystem::create_directories(archivo_sesion_.parent_path(), ec);
    }
    {
        std::ofstream f(temporal, std::ios::trunc);
        f << json.dump();
        if (!f) {
            spdlog::warn("No se pudo guardar la sesión del portal en {}", archivo_sesion_.string());
            return;
        }
    }
    // Set while the file still has its temporary name and after the stream has closed; the rename
    // keeps the permissions.
    std::filesystem::permissions(temporal, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    std::filesystem::rename(temporal, archivo_sesion_, ec);
    if (ec) spdlog::warn("No se pudo guardar la sesión del portal: {}", ec.message());
}

}  // namespace varnel
