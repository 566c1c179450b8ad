#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/lecturas_guardadas.h"
#include "api/limitador_ingresos.h"
#include "api/registros_api.h"
#include "api/servicios_comanda.h"
#include "api/servidor_http.h"
#include "domain/config/app_config.h"
#include "domain/entities/mozo_sesion.h"

namespace varnel {

class SessionFactory;
class Contexto;

inline constexpr const char* _PREFIJO = "/api/comanda";

// What the application keeps for its whole life.
struct EstadoAppComanda {
    const SessionFactory& fabrica;
    const AppConfig& config;
    RecursosComanda recursos;
    // The web client's folder; served at "/" only when it holds "index.html".
    std::filesystem::path carpeta_web;
};

// One request on its way through a route: the path's parameters, the query, and the
// dependencies that the dispatcher resolved before the route runs.
class Peticion {
public:
    Peticion(const SolicitudApi& solicitud, const AppConfig& config) : solicitud(solicitud), config(config) {}

    const SolicitudApi& solicitud;
    const AppConfig& config;
    std::vector<std::string> parametros;  // in the order of the pattern's {…}
    std::vector<std::pair<std::string, std::string>> consulta;

    ServiciosComanda& servicios() { return *servicios_; }
    const MozoSesion& mozo() const { return *mozo_; }
    int64_t mozo_id() const { return mozo_->mozo_id; }

    // A path parameter that must be an integer (422 "entrada_invalida" otherwise).
    int entero(std::size_t parametro, const std::string& campo) const;
    // The first query value of that name, or none.
    std::optional<std::string> valor_consulta(std::string_view nombre) const;
    // The body, which must be a JSON object.
    nlohmann::json cuerpo() const;
    // The bearer token of the request, or none (missing header, other scheme, empty token).
    std::optional<std::string> token() const;
    InstanteUtc ahora() const { return reloj_->ahora_utc(); }
    // The data base's version read as the request began (LecturasGuardadas), or none.
    std::optional<int64_t> version_base() const { return version_base_; }

private:
    friend class AppComanda;
    std::optional<ServiciosComanda> servicios_;
    std::optional<MozoSesion> mozo_;
    const IReloj* reloj_ = nullptr;
    std::optional<int64_t> version_base_;
};

using ManejadorRuta = std::function<RespuestaApi(Peticion&)>;

struct RutaApi {
    std::string metodo;
    std::string patron;  // below the prefix; "{nombre}" matches one segment
    std::string grupo;   // "auth", "salon", "catalogo", "comanda"
    bool con_token = true;
    std::string resumen;
    ManejadorRuta manejar;
};

RespuestaApi respuesta_json(const JsonApi& cuerpo, int estado = 200);
// An answer whose JSON text is already written.
RespuestaApi respuesta_json(std::string cuerpo, int estado = 200);

// The routers, in the order the application registers them.
void registrar_rutas_ingreso(std::vector<RutaApi>& rutas, LimitadorIngresos& limitador);
void registrar_rutas_salon(std::vector<RutaApi>& rutas, LecturasGuardadas& guardadas);
void registrar_rutas_catalogo(std::vector<RutaApi>& rutas);
void registrar_rutas_comanda(std::vector<RutaApi>& rutas);

// The waiters' HTTP application: the health route, the API under "/api/comanda", the
// documentation and the web client's files. Thread-safe: each request has its own data base
// context and service graph.
class AppComanda {
public:
    explicit AppComanda(EstadoAppComanda estado);
    ~AppComanda();
    AppComanda(const AppComanda&) = delete;
    AppComanda& operator=(const AppComanda&) = delete;

    RespuestaApi atender(const SolicitudApi& solicitud);

    // The answer to a request the HTTP layer refused (body or headers too large, unreadable).
    static RespuestaApi rechazo(int estado);

    const EstadoAppComanda& estado() const { return estado_; }

private:
    struct Ruta {
        RutaApi api;
        std::vector<std::string> segmentos;
    };

    RespuestaApi despachar(const SolicitudApi& solicitud);
    RespuestaApi ejecutar(const Ruta& ruta, Peticion& peticion);
    // A data base context for one request: an idle one of an earlier request (nothing staged:
    // it was rolled back) or a new one. Opening a connection and preparing its statements anew
    // would cost more than most requests.
    std::unique_ptr<Contexto> tomar_contexto();
    void devolver_contexto(std::unique_ptr<Contexto> contexto);
    RespuestaApi salud() const;
    RespuestaApi openapi() const;
    RespuestaApi documentacion() const;

    EstadoAppComanda estado_;
    std::unique_ptr<LimitadorIngresos> limitador_;
    std::unique_ptr<LecturasGuardadas> guardadas_;
    RelojSistema reloj_sistema_;
    std::vector<Ruta> rutas_;
    std::mutex mutex_contextos_;
    std::vector<std::unique_ptr<Contexto>> contextos_libres_;
    bool con_web_ = false;
    std::filesystem::path web_canonica_;
};

std::unique_ptr<AppComanda> crear_app(EstadoAppComanda estado);

}  // namespace varnel
