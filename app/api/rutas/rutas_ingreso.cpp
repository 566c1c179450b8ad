/*
 * Registers the waiters' sign-in and sign-out routes. Both sign-in routes read and check the body
 * first, then hand the actual sign-in as a lambda to one throttling helper, which asks the
 * limiter, runs the lambda and reports the outcome back. They share one limiter keyed by client
 * address, so failures on one route also count against the other. Listing the waiters and signing
 * in by choosing one work only while a setting allows it.
 */
#include "api/app_comanda.h"
#include "api/entrada_json.h"
#include "domain/exceptions/errores.h"
#include "log/log.h"
#include "services/comanda_service.h"
#include "services/mozo_sesion_service.h"

namespace varnel {

namespace {

constexpr const char* SIN_CODIGO_DESHABILITADO = "El ingreso sin código no está habilitado para esta terminal.";

// Throws when the setting is off and does nothing otherwise. The configuration is read on each
// call, so the handlers keep no value from the time they were registered.
void exigir_seleccion(const Peticion& p) {
    if (!p.config.copia(&AppConfig::mesas).vincular_mozo_por_seleccion_web)
        throw PermisoDenegadoError(SIN_CODIGO_DESHABILITADO);
}

RespuestaApi demasiados_intentos() {
    JsonApi r;
    r["code"] = "demasiados_intentos";
    r["detail"] = "Demasiados intentos fallidos. Esperá 30 segundos.";
    return respuesta_json(r, 429);
}

// A sign-in under the throttle: an address that failed too often is refused without a check;
// a refused code counts as a failure, logged with the address only.
template <class F>
RespuestaApi ingreso_limitado(LimitadorIngresos& limitador, const Peticion& p, F&& ingresar) {
    const std::string& direccion = p.solicitud.direccion_cliente;
    // The block is tested before ingresar runs, so a blocked address gets the 429 even with a
    // right code, and this refusal is not recorded as a further failure.
    if (limitador.bloqueada(direccion)) {
        log_warning("Ingreso de mozo rechazado sin verificar desde {}: demasiados intentos fallidos", direccion);
        return demasiados_intentos();
    }
    // Only CredencialesInvalidasError counts as a failure. Another exception from ingresar passes
    // through with no outcome recorded, so a database error does not push the address towards a
    // block.
    try {
        IngresoMozo ingreso = ingresar();
        limitador.registrar_exito(direccion);
        return respuesta_json(ingreso_out(ingreso));
    } catch (const CredencialesInvalidasError&) {
        limitador.registrar_fallo(direccion);
        log_warning("Ingreso de mozo fallido desde {}", direccion);
        throw;
    }
}

}  // namespace

// The sign-in handlers keep a reference to limitador, so it must outlive the routes.
void registrar_rutas_ingreso(std::vector<RutaApi>& rutas, LimitadorIngresos& limitador) {
    rutas.push_back({"POST", "/ingreso", "auth", false, "Ingreso con el código del mozo", [&limitador](Peticion& p) {
                         const nlohmann::json cuerpo = p.cuerpo();
                         const std::string codigo =
                             entrada::texto(entrada::requerido(cuerpo, "codigo_mozo", "codigo_mozo"), "codigo_mozo", 1, 20);
                         const std::string dispositivo = entrada::texto(
                             entrada::requerido(cuerpo, "dispositivo", "dispositivo"), "dispositivo", 1, 60);
                         return ingreso_limitado(limitador, p, [&] {
                             return p.servicios().mozo_sesion_service.ingresar(codigo, dispositivo);
                         });
                     }});
    rutas.push_back({"GET", "/mozos-activos", "auth", false, "Mozos activos para elegir", [](Peticion& p) {
                         // Comes before the query, so with the setting off no waiters are read or
                         // sent.
                         exigir_seleccion(p);
                         JsonApi lista = JsonApi::array();
                         for (const Mozo& m : p.servicios().comanda_service.listar_mozos_activos()) lista.push_back(mozo_out(m));
                         return respuesta_json(lista);
                     }});
    rutas.push_back({"POST", "/ingreso-directo", "auth", false, "Ingreso eligiendo el mozo", [&limitador](Peticion& p) {
                         const nlohmann::json cuerpo = p.cuerpo();
                         const int64_t mozo_id =
                             entrada::entero(entrada::requerido(cuerpo, "mozo_id", "mozo_id"), "mozo_id", 1, INT64_MAX);
                         const std::string dispositivo = entrada::texto(
                             entrada::requerido(cuerpo, "dispositivo", "dispositivo"), "dispositivo", 1, 60);
                         // Checked after the body, so a malformed body is reported before the
                         // disabled setting. It stays outside the throttle, so a refusal here does
                         // not count against the address.
                         exigir_seleccion(p);
                         return ingreso_limitado(limitador, p, [&] {
                             return p.servicios().mozo_sesion_service.ingresar_por_id(mozo_id, dispositivo);
                         });
                     }});
    rutas.push_back({"POST", "/salir", "auth", false, "Cierre de la sesión del dispositivo", [](Peticion& p) {
                         // A device without a token has nothing to close and still gets the 204.
                         if (const std::optional<std::string> token = p.token())
                             p.servicios().mozo_sesion_service.salir(*token);
                         RespuestaApi r;
                         r.estado = 204;
                         // A 204 answer has no body, so it declares no content type.
                         r.tipo_contenido.clear();
                         return r;
                     }});
}

}  // namespace varnel
