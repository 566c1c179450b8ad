/*
 * Tests the connection with ARCA in steps that can be called separately: getting an access ticket,
 * asking for the state of the servers and listing the points of sale. The ticket is kept in
 * ticket_ for the points of sale, which fetch one themselves if there is none; the server state
 * needs no ticket. Each step runs inside paso, which logs a failure and rethrows it as
 * ArcaNoDisponibleError, except for domain errors, which pass unchanged. Answers are read by local
 * element names.
 */
#include "infrastructure/arca/sonda_arca_wsfe.h"

#include <cctype>
#include <exception>
#include <utility>

#include "domain/exceptions/errores.h"
#include "infrastructure/arca/cliente_soap.h"
#include "infrastructure/arca/xml_local.h"
#include "log/log.h"

namespace varnel {

namespace {

// The user's message for a failed call of the invoicing service.
std::string motivo_llamada(const std::exception& e) {
    // A fault without a message is reported by its code, so the user still gets something to
    // quote.
    if (const auto* falla = dynamic_cast<const FallaSoap*>(&e))
        return "ARCA respondió con un error: " + (falla->mensaje().empty() ? falla->codigo() : falla->mensaje());
    if (dynamic_cast<const TimeoutSoap*>(&e) || dynamic_cast<const ConexionSoap*>(&e)) return motivo_de_falla(e);
    // What is left is neither a fault, a timeout nor a connection failure, so it is reported as an
    // unreadable answer.
    return std::string("ARCA devolvió una respuesta que no se pudo leer: ") + e.what();
}

// Runs a step of the test; any failure that is not already the user's is ArcaNoDisponibleError.
template <class Paso>
auto paso(const char* operacion, Paso ejecutar) {
    try {
        return ejecutar();
    } catch (const DomainError&) {
        // C++ takes the first handler that matches, so this one must stay ahead of the general
        // ones; otherwise a message already meant for the user could be wrapped in another.
        throw;
    } catch (const ErrorSoap& e) {
        log_warning("La prueba de ARCA falló en {}: {}", operacion, e.what());
        // The caught exception travels along as the cause.
        throw ArcaNoDisponibleError(motivo_llamada(e), std::current_exception());
    } catch (const std::exception& e) {
        log_warning("La prueba de ARCA falló en {}: {}", operacion, e.what());
        throw ArcaNoDisponibleError(e.what(), std::current_exception());
    }
}

std::string digitos(const std::string& texto) {
    std::string resultado;
    for (unsigned char c : texto)
        if (std::isdigit(c)) resultado += static_cast<char>(c);
    return resultado;
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// wsfe_ uses cuit_ and wsaa_, so it must stay declared after both; it also reads cuit_ because the
// parameter has been moved from.
SondaArcaWsfe::SondaArcaWsfe(std::shared_ptr<const FacturacionConfig> facturacion, std::string cuit,
                             EntornoArca entorno)
    : cuit_(std::move(cuit)),
      wsaa_(std::make_shared<ArcaWsaaClient>(facturacion, std::move(entorno))),
      wsfe_(facturacion, cuit_, wsaa_) {}

void SondaArcaWsfe::obtener_ticket() {
    // If the step throws, nothing is assigned and a ticket obtained earlier stays in place.
    ticket_ = paso("WSAA", [&] { return wsaa_->obtener_ticket(ArcaWsaaClient::SERVICIO_WSFE); });
}

EstadoServidoresArca SondaArcaWsfe::consultar_estado() {
    return paso("FEDummy", [&] {
        const auto respuesta = wsfe_._cliente_soap()->llamar("FEDummy", {});
        const auto r = hijo_local(respuesta.resultado(), "FEDummyResult");
        // A missing element yields an empty string here, not an error.
        return EstadoServidoresArca{texto_de(hijo_local(r, "AppServer")), texto_de(hijo_local(r, "DbServer")),
                                    texto_de(hijo_local(r, "AuthServer"))};
    });
}

PuntosVentaArca SondaArcaWsfe::consultar_puntos_venta() {
    // Only a missing ticket is fetched; one already held is used as it is. This stays outside the
    // step below so that a failure is logged under WSAA.
    if (!ticket_) obtener_ticket();
    return paso("FEParamGetPtosVenta", [&] {
        const ElementoSoap auth{
            "Auth", {}, {{"Token", ticket_->token, {}}, {"Sign", ticket_->sign, {}}, {"Cuit", digitos(cuit_), {}}}};
        const auto respuesta = wsfe_._cliente_soap()->llamar("FEParamGetPtosVenta", {auth});
        const auto r = hijo_local(respuesta.resultado(), "FEParamGetPtosVentaResult");
        PuntosVentaArca puntos;
        // Errors listed by the service are returned as data next to the points, not thrown. If
        // "Errors" is absent, hijo_local gives an empty node and the loop does not run.
        for (auto e = hijo_local(r, "Errors").first_child(); e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element) continue;
            puntos.errores.push_back({texto_de(hijo_local(e, "Code")), texto_de(hijo_local(e, "Msg"))});
        }
        for (auto p = hijo_local(r, "ResultGet").first_child(); p; p = p.next_sibling()) {
            if (p.type() != pugi::node_element || nombre_local(p) != "PtoVenta") continue;
            const auto baja = hijo_local(p, "FchBaja");
            // An absent "FchBaja" becomes nullopt, while one that is present but empty becomes an
            // empty string.
            puntos.puntos.push_back({texto_de(hijo_local(p, "Nro")), texto_de(hijo_local(p, "EmisionTipo")),
                                     texto_de(hijo_local(p, "Bloqueado")),
                                     baja ? std::optional<std::string>(texto_de(baja)) : std::nullopt});
        }
        return puntos;
    });
}

}  // namespace varnel
