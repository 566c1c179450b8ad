/*
 * Answers the HTTP requests of the waiters' application. atender hands a request to despachar,
 * which serves the built-in pages itself, then matches the path against the route table made in
 * the constructor, and last tries the web client's files. A matched route runs in ejecutar, which
 * lends it a data base context, resolves the operator and, where the route asks for it, the
 * session token, calls the handler and turns exceptions into error answers. Requests share the
 * idle contexts, guarded by a mutex, and the stored readings; a Peticion belongs to one request.
 */
#include "api/app_comanda.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "api/archivos_web.h"
#include "api/entrada_json.h"
#include "api/errores_api.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/cambios_mesas/cambios_mesas.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/version/version.h"
#include "log/log.h"
#include "services/mozo_sesion_service.h"

namespace varnel {

namespace {

// The final slash matters: a write on "/api/comanda/mesas" itself does not count, one on
// "/api/comanda/mesas/5" does.
constexpr std::string_view PREFIJO_MESAS = "/api/comanda/mesas/";

// Keeps empty pieces: "/a/" gives "", "a" and "", and an empty text gives one empty piece.
// Patterns and request paths go through the same split, so a trailing slash adds a segment and the
// path no longer matches a pattern without it.
std::vector<std::string> partir(std::string_view ruta) {
    std::vector<std::string> r;
    std::size_t inicio = 0;
    while (inicio <= ruta.size()) {
        std::size_t fin = ruta.find('/', inicio);
        if (fin == std::string_view::npos) fin = ruta.size();
        r.emplace_back(ruta.substr(inicio, fin - inicio));
        inicio = fin + 1;
    }
    return r;
}

bool es_escritura(std::string_view metodo) {
    return metodo == "PUT" || metodo == "POST" || metodo == "PATCH" || metodo == "DELETE";
}

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts are needed because std::tolower is undefined for a negative char.
bool iguales_sin_caso(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

RespuestaApi sin_cuerpo(int estado) {
    RespuestaApi r;
    r.estado = estado;
    r.tipo_contenido = "text/plain";
    return r;
}

}  // namespace

RespuestaApi respuesta_json(const JsonApi& cuerpo, int estado) { return respuesta_json(texto_json(cuerpo), estado); }

RespuestaApi respuesta_json(std::string cuerpo, int estado) {
    RespuestaApi r;
    r.estado = estado;
    r.cuerpo = std::move(cuerpo);
    return r;
}

// An index beyond the pattern's parameters throws std::out_of_range, which ejecutar answers with
// 500 and not 422, so the index must agree with the route's own pattern.
int Peticion::entero(std::size_t parametro, const std::string& campo) const {
    return entero_de_texto(parametros.at(parametro), campo);
}

// A name sent without "=" is found with an empty text, which is not the same as none.
std::optional<std::string> Peticion::valor_consulta(std::string_view nombre) const {
    for (const auto& [clave, valor] : consulta)
        if (clave == nombre) return valor;
    return std::nullopt;
}

// Parses the text again on each call, so a handler that needs several fields should keep the
// result.
nlohmann::json Peticion::cuerpo() const { return leer_objeto_json(solicitud.cuerpo); }

// Cuts the header at its first blank: in "Bearer  abc " the scheme is "Bearer", compared without
// regard to case, and trimming the rest leaves "abc". A header without a blank has no token.
std::optional<std::string> Peticion::token() const {
    const std::optional<std::string_view> cabecera = solicitud.cabecera("authorization");
    if (!cabecera) return std::nullopt;
    std::string_view valor = *cabecera;
    const std::size_t blanco = valor.find(' ');
    if (blanco == std::string_view::npos || !iguales_sin_caso(valor.substr(0, blanco), "bearer")) return std::nullopt;
    valor.remove_prefix(blanco + 1);
    while (!valor.empty() && (valor.front() == ' ' || valor.front() == '\t')) valor.remove_prefix(1);
    while (!valor.empty() && (valor.back() == ' ' || valor.back() == '\t')) valor.remove_suffix(1);
    if (valor.empty()) return std::nullopt;
    return std::string(valor);
}

// The state holds references to the session factory and the configuration, so both must outlive
// the application.
AppComanda::AppComanda(EstadoAppComanda estado) : estado_(std::move(estado)) {
    // Created in the body and not in the initializer list because limitador_ is declared before
    // reloj_sistema_, which would not exist yet at that point.
    limitador_ = std::make_unique<LimitadorIngresos>(estado_.recursos.reloj ? *estado_.recursos.reloj : reloj_sistema_);
    guardadas_ = std::make_unique<LecturasGuardadas>(estado_.fabrica);
    std::vector<RutaApi> rutas;
    registrar_rutas_ingreso(rutas, *limitador_);
    registrar_rutas_salon(rutas, *guardadas_);
    registrar_rutas_catalogo(rutas);
    registrar_rutas_comanda(rutas);
    for (RutaApi& r : rutas) {
        // The pattern is split once here, so that despachar can compare piece by piece:
        // "/mesas/{id}" becomes "", "api", "comanda", "mesas", "{id}". This has to come before r
        // is moved from.
        std::vector<std::string> segmentos = partir(std::string(_PREFIJO) + r.patron);
        rutas_.push_back(Ruta{std::move(r), std::move(segmentos)});
    }
    std::error_code ec;
    if (!estado_.carpeta_web.empty() && std::filesystem::is_regular_file(estado_.carpeta_web / "index.html", ec)) {
        // archivo_web needs a canonical folder to compare with. If it cannot be resolved, con_web_
        // stays false and no files are served.
        web_canonica_ = std::filesystem::canonical(estado_.carpeta_web, ec);
        con_web_ = !ec;
    }
}

AppComanda::~AppComanda() = default;

// Takes the context given back last. The lock covers the list only; a new context is created
// outside it, so that opening a connection does not hold up other requests.
std::unique_ptr<Contexto> AppComanda::tomar_contexto() {
    {
        std::lock_guard lock(mutex_contextos_);
        if (!contextos_libres_.empty()) {
            std::unique_ptr<Contexto> c = std::move(contextos_libres_.back());
            contextos_libres_.pop_back();
            return c;
        }
    }
    return estado_.fabrica.crear();
}

void AppComanda::devolver_contexto(std::unique_ptr<Contexto> contexto) {
    constexpr std::size_t MAX_LIBRES = 64;
    // Done before the context is listed, so the next request does not inherit an open transaction,
    // and before the lock is taken. If it throws, the context is not listed and is destroyed.
    if (contexto->en_transaccion()) contexto->rollback();
    std::lock_guard lock(mutex_contextos_);
    // With 64 contexts already idle this one is not kept and is destroyed on return.
    if (contextos_libres_.size() < MAX_LIBRES) contextos_libres_.push_back(std::move(contexto));
}

// Statuses other than 413 keep their number but share one general text.
RespuestaApi AppComanda::rechazo(int estado) {
    if (estado == 413) return respuesta_error(413, CODIGO_ENTRADA_INVALIDA, TEXTO_SOLICITUD_GRANDE);
    return respuesta_error(estado, CODIGO_ENTRADA_INVALIDA, "Entrada inválida");
}

// The notice waits for the answer because its status tells whether the write succeeded. Testing
// the undecoded target is enough, since despachar compares the literal segments undecoded too.
RespuestaApi AppComanda::atender(const SolicitudApi& solicitud) {
    RespuestaApi respuesta = despachar(solicitud);
    // The change notice: a successful write on a table moves the counter once.
    if (es_escritura(solicitud.metodo) && respuesta.estado >= 200 && respuesta.estado <= 299 &&
        std::string_view(solicitud.objetivo).starts_with(PREFIJO_MESAS)) {
        try {
            // By now the write has been answered as successful, so a failure here is logged and
            // does not change the answer.
            cambios_mesas::notificar(estado_.config.copia(&AppConfig::database).ruta);
        } catch (const std::exception& e) {
            log_excepcion(e, "No se pudo avisar el cambio de mesas");
        }
    }
    return respuesta;
}

RespuestaApi AppComanda::despachar(const SolicitudApi& solicitud) {
    const std::string_view objetivo = solicitud.objetivo;
    const std::size_t pregunta = objetivo.find('?');
    // Without a "?" the position is npos and substr takes the whole target. These views point into
    // solicitud, so they must not be kept beyond it.
    const std::string_view ruta = objetivo.substr(0, pregunta);
    const std::string_view consulta = pregunta == std::string_view::npos ? std::string_view() : objetivo.substr(pregunta + 1);

    // These pages come before the route table and take no data base context, so the health answer
    // does not depend on a connection.
    if (solicitud.metodo == "GET" || solicitud.metodo == "HEAD") {
        if (ruta == "/api/comanda/salud") return salud();
        if (ruta == "/api/openapi.json") return openapi();
        if (ruta == "/api/docs") return documentacion();
    } else if (ruta == "/api/comanda/salud" || ruta == "/api/openapi.json" || ruta == "/api/docs") {
        return sin_cuerpo(405);
    }

    // Split before decoding, so an encoded slash stays inside its segment: "b%2Fc" reaches the
    // handler as the one parameter "b/c".
    const std::vector<std::string> crudos = partir(ruta);
    bool ruta_conocida = false;
    // The first route that fits both path and method wins, so registration order decides between a
    // literal segment and a "{…}" that would both match.
    for (const Ruta& r : rutas_) {
        if (r.segmentos.size() != crudos.size()) continue;
        std::vector<std::string> parametros;
        bool coincide = true;
        for (std::size_t i = 0; i < crudos.size() && coincide; ++i) {
            const std::string& patron = r.segmentos[i];
            if (patron.size() > 1 && patron.front() == '{') {
                const std::optional<std::string> valor = decodificar_porcentaje(crudos[i]);
                // A malformed escape or an empty value makes the route not match; it is not
                // reported as invalid input.
                if (!valor || valor->empty()) {
                    coincide = false;
                } else {
                    parametros.push_back(*valor);
                }
            } else {
                coincide = patron == crudos[i];
            }
        }
        if (!coincide) continue;
        ruta_conocida = true;
        // The same path may be registered under another method, so the search goes on.
        // ruta_conocida remembers the match for the 405 below.
        if (r.api.metodo != solicitud.metodo) continue;
        Peticion peticion(solicitud, estado_.config);
        peticion.parametros = std::move(parametros);
        peticion.reloj_ = estado_.recursos.reloj ? estado_.recursos.reloj : &reloj_sistema_;
        std::size_t inicio = 0;
        // Reads "a=1&&b" as a with "1" and b with an empty text; the empty piece between the two
        // "&" is skipped. Repeated names are all kept, in order.
        while (inicio < consulta.size()) {
            std::size_t fin = consulta.find('&', inicio);
            if (fin == std::string_view::npos) fin = consulta.size();
            const std::string_view par = consulta.substr(inicio, fin - inicio);
            inicio = fin + 1;
            if (par.empty()) continue;
            const std::size_t igual = par.find('=');
            const auto clave = decodificar_porcentaje(par.substr(0, igual), true);
            const auto valor =
                decodificar_porcentaje(igual == std::string_view::npos ? std::string_view() : par.substr(igual + 1), true);
            // Refused before ejecutar, so no context is taken for a malformed query.
            if (!clave || !valor) return respuesta_error(422, CODIGO_ENTRADA_INVALIDA, "Entrada inválida");
            peticion.consulta.emplace_back(*clave, *valor);
        }
        return ejecutar(r, peticion);
    }
    // Comes before the web files, so a known API path with the wrong method gets 405 and is not
    // looked up as a file.
    if (ruta_conocida) return sin_cuerpo(405);
    if (con_web_ && (solicitud.metodo == "GET" || solicitud.metodo == "HEAD")) {
        if (std::optional<RespuestaApi> archivo = archivo_web(web_canonica_, ruta)) return std::move(*archivo);
    }
    return sin_cuerpo(404);
}

// Whatever the handler does, the order on the way out is the same for answers and refusals: first
// the services go, then the graph, and only then is the context given back.
RespuestaApi AppComanda::ejecutar(const Ruta& ruta, Peticion& peticion) {
    // The context goes back to the idle ones after an answer or a refusal; after an unexpected
    // failure it is closed.
    std::unique_ptr<Contexto> contexto;
    // Does nothing when no context was taken. A failure while giving it back is logged here, so it
    // does not replace the answer already prepared, nor escape from the catch blocks below that
    // call this.
    const auto devolver = [&] {
        if (!contexto) return;
        try {
            devolver_contexto(std::move(contexto));
        } catch (const std::exception& e) {
            log_excepcion(e, "No se pudo liberar la conexión de una solicitud");
        }
        contexto.reset();
    };
    try {
        // Inside the try, so a data base that cannot be opened also ends in an error answer.
        contexto = tomar_contexto();
        RespuestaApi respuesta;
        {
            // The graph works on the context, so this block must end before devolver: once listed,
            // the context may be taken by another thread.
            std::unique_ptr<GrafoComanda> grafo = construir_servicios_comanda(*contexto, estado_.recursos);
            // The operator user, as the read routes' answers, is kept while the data base does
            // not change.
            peticion.version_base_ = guardadas_->version();
            const std::string configurado = estado_.config.seccion(&AppConfig::mozos)->usuario_operador;
            std::optional<Usuario> operador;
            // The configured name is part of the lookup, so a changed setting does not get the
            // operator of the old one.
            if (peticion.version_base_) operador = guardadas_->operador(*peticion.version_base_, configurado);
            if (!operador) {
                operador = grafo->resolver_operador(configurado);
                if (peticion.version_base_) guardadas_->guardar_operador(*peticion.version_base_, configurado, *operador);
            }
            peticion.servicios_.emplace(grafo->servicios(std::move(*operador)));
            if (ruta.api.con_token) {
                const std::optional<std::string> token = peticion.token();
                if (!token) throw CredencialesInvalidasError("Falta el token de sesión");
                // mozo() and mozo_id() read this value without checking it, so the handler of a
                // route with con_token false must not call them.
                peticion.mozo_.emplace(peticion.servicios_->mozo_sesion_service.resolver(*token));
            }
            respuesta = ruta.api.manejar(peticion);
            // The services came from the graph, which is destroyed at the end of this block, so
            // they are dropped first.
            peticion.servicios_.reset();
        }
        devolver();
        return respuesta;
    } catch (const EntradaInvalidaError& e) {
        // The handler may have thrown before the reset above, so it is repeated before the context
        // is given back.
        peticion.servicios_.reset();
        devolver();
        return respuesta_error(422, CODIGO_ENTRADA_INVALIDA, e.what());
    } catch (const DomainError& e) {
        peticion.servicios_.reset();
        devolver();
        const ErrorApi error = mapear_error(e);
        // For refusals the exception's own text goes to the client, so it must be worded for the
        // user.
        return respuesta_error(error.estado, error.code, e.what());
    } catch (const std::exception& e) {
        // The details go to the log only; the client gets a fixed text. Without a call to
        // devolver, contexto is destroyed on return.
        log_excepcion(e, "Excepción no controlada en el servidor de comanda");
        return respuesta_error(500, "error_interno", TEXTO_ERROR_INTERNO);
    } catch (...) {
        log_error("Excepción no controlada en el servidor de comanda");
        return respuesta_error(500, "error_interno", TEXTO_ERROR_INTERNO);
    }
}

RespuestaApi AppComanda::salud() const {
    // One copy serves all the flags, so the answer does not mix settings from before and after a
    // change.
    const MesasConfig mesas = estado_.config.copia(&AppConfig::mesas);
    JsonApi r;
    r["servicio"] = "servidor-de-comanda";
    r["version"] = obtener_version();
    r["mesas_habilitado"] = mesas.habilitado;
    r["vincular_mozo_por_seleccion"] = mesas.vincular_mozo_por_seleccion_web;
    r["mostrar_montos"] = mesas.mostrar_montos_web;
    r["permitir_cerrar_mesa"] = mesas.permitir_cerrar_mesa_web;
    r["permitir_trasladar_items"] = mesas.permitir_trasladar_items_web;
    return respuesta_json(r);
}

// Builds the OpenAPI description from the route table, so a newly registered route appears in it
// without further work.
RespuestaApi AppComanda::openapi() const {
    JsonApi caminos = JsonApi::object();
    const auto agregar = [&](const std::string& camino, const std::string& metodo, const std::string& grupo,
                             const std::string& resumen, bool con_token) {
        JsonApi op;
        op["tags"] = JsonApi::array({grupo});
        op["summary"] = resumen;
        // The name "token" must equal the one under securitySchemes below. The empty array is the
        // list of scopes, which a bearer scheme does not have.
        if (con_token) op["security"] = JsonApi::array({JsonApi{{"token", JsonApi::array()}}});
        std::string m = metodo;
        std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Indexed by path and then method, so that two methods of one path share an entry. OpenAPI
        // wants the method in lower case.
        caminos[camino][m] = std::move(op);
    };
    // Added by hand because despachar serves it outside the route table.
    agregar("/api/comanda/salud", "GET", "salud", "Estado del servidor y opciones de la app", false);
    for (const Ruta& r : rutas_) agregar(_PREFIJO + r.api.patron, r.api.metodo, r.api.grupo, r.api.resumen, r.api.con_token);
    JsonApi doc;
    doc["openapi"] = "3.0.3";
    doc["info"] = JsonApi{{"title", "Varnel — Servidor de Comanda"}, {"version", obtener_version()}};
    JsonApi grupos = JsonApi::array();
    // A group used by a route but absent from this list would still tag its operations, only
    // without an entry of its own here.
    for (const char* g : {"salud", "auth", "salon", "catalogo", "comanda"}) grupos.push_back(JsonApi{{"name", g}});
    doc["tags"] = std::move(grupos);
    doc["paths"] = std::move(caminos);
    doc["components"]["securitySchemes"]["token"] = JsonApi{{"type", "http"}, {"scheme", "bearer"}};
    return respuesta_json(doc);
}

RespuestaApi AppComanda::documentacion() const {
    // Works character by character on the original text, so the "&" of an inserted entity is not
    // escaped again.
    const auto escapar = [](const std::string& t) {
        std::string r;
        for (char c : t) {
            if (c == '<') r += "&lt;";
            else if (c == '>') r += "&gt;";
            else if (c == '&') r += "&amp;";
            else r += c;
        }
        return r;
    };
    std::string html =
        "<!DOCTYPE html><html lang=\"es\"><head><meta charset=\"utf-8\"><title>Varnel — Servidor de Comanda</title>"
        "</head><body><h1>Varnel — Servidor de Comanda " + escapar(obtener_version()) +
        "</h1><p>Esquema: <a href=\"/api/openapi.json\">/api/openapi.json</a></p><table>"
        "<tr><th>Grupo</th><th>Método</th><th>Ruta</th><th>Token</th><th>Descripción</th></tr>"
        "<tr><td>salud</td><td>GET</td><td>/api/comanda/salud</td><td>no</td><td>Estado del servidor y opciones de la app</td></tr>";
    for (const Ruta& r : rutas_) {
        html += "<tr><td>" + r.api.grupo + "</td><td>" + r.api.metodo + "</td><td>" + escapar(_PREFIJO + r.api.patron) +
                "</td><td>" + (r.api.con_token ? "sí" : "no") + "</td><td>" + escapar(r.api.resumen) + "</td></tr>";
    }
    html += "</table></body></html>";
    RespuestaApi respuesta;
    respuesta.tipo_contenido = "text/html; charset=utf-8";
    respuesta.cuerpo = std::move(html);
    return respuesta;
}

std::unique_ptr<AppComanda> crear_app(EstadoAppComanda estado) { return std::make_unique<AppComanda>(std::move(estado)); }

}  // namespace varnel
