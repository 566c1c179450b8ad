/*
 * Looks up a taxpayer in the registry and turns the XML answer into a DatosPadron. consultar
 * copies the configuration, gets a ticket and a session from the WSAA client, sends getPersona and
 * hands the answer to mapear. mapear finds the person element, needs a name from it, then picks
 * one address and works out the tax condition. The helpers trim text and look only at element
 * children, so blank fields and missing ones are treated alike.
 */
#include "infrastructure/padron/arca_padron_client.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "domain/config/app_config.h"
#include "infrastructure/arca/direcciones_arca.h"
#include "infrastructure/arca/xml_local.h"
#include "log/log.h"

namespace varnel {

namespace {

std::string recortado(const pugi::xml_node& nodo) {
    const std::string t = texto_de(nodo);
    const auto ini = t.find_first_not_of(" \t\r\n");
    if (ini == std::string::npos) return {};
    return t.substr(ini, t.find_last_not_of(" \t\r\n") - ini + 1);
}

// Blank text becomes nullopt, so a field holding only spaces reads as absent and not as an empty
// string.
std::optional<std::string> opcional(const pugi::xml_node& nodo) {
    std::string t = recortado(nodo);
    if (t.empty()) return std::nullopt;
    return t;
}

std::vector<pugi::xml_node> hijos(const pugi::xml_node& padre, std::string_view nombre) {
    std::vector<pugi::xml_node> r;
    for (auto n = padre.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && nombre_local(n) == nombre) r.push_back(n);
    }
    return r;
}

// A missing node, an empty one and one holding only white space all count as empty. One child
// element is enough to count as content, even if that child is itself empty.
bool no_vacio(const pugi::xml_node& nodo) {
    if (!nodo) return false;
    for (auto n = nodo.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) return true;
        if ((n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) &&
            std::string_view(n.value()).find_first_not_of(" \t\r\n") != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Monotributo data decides before the tax list is read. In the list, id 20 wins at once, then 30
// goes before 32 whatever their order: active entries 32 and 30 give RESPONSABLE_INSCRIPTO. With
// none of these the condition stays unset.
std::optional<CondicionIva> condicion_de(const pugi::xml_node& persona) {
    if (no_vacio(hijo_local(persona, "categoriasMonotributo")) || no_vacio(hijo_local(persona, "datosMonotributo"))) {
        return CondicionIva::MONOTRIBUTISTA;
    }
    bool iva = false;
    bool exento = false;
    for (const auto& impuesto : hijos(persona, "impuesto")) {
        const auto estado = hijo_local(impuesto, "estado");
        // An entry without an estado element counts as active; one that has it must read exactly
        // "ACTIVO".
        if (estado && recortado(estado) != "ACTIVO") continue;
        const std::string id = recortado(hijo_local(impuesto, "idImpuesto"));
        if (id == "20") return CondicionIva::MONOTRIBUTISTA;
        iva = iva || id == "30";
        exento = exento || id == "32";
    }
    if (iva) return CondicionIva::RESPONSABLE_INSCRIPTO;
    if (exento) return CondicionIva::EXENTO;
    return std::nullopt;
}

}  // namespace

ArcaPadronClient::ArcaPadronClient(std::shared_ptr<const FacturacionConfig> config, std::string cuit_representada,
                                   std::shared_ptr<const ArcaWsaaClient> wsaa)
    : config_(std::move(config)), cuit_representada_(std::move(cuit_representada)), wsaa_(std::move(wsaa)) {}

std::optional<DatosPadron> ArcaPadronClient::mapear(const pugi::xml_node& respuesta, const std::string& cuit) {
    pugi::xml_node persona = hijo_local(respuesta, "persona");
    // The person may sit directly under the answer or one level down, inside personaReturn.
    if (!persona) persona = hijo_local(hijo_local(respuesta, "personaReturn"), "persona");
    if (!persona) return std::nullopt;

    DatosPadron datos;
    datos.cuit = cuit;
    datos.razon_social = recortado(hijo_local(persona, "razonSocial"));
    // Without a razonSocial the name is built from surname and first name: "PEREZ" and "ANA" give
    // "PEREZ ANA". The space goes in only when both are present, and a record with no name at all
    // is no result.
    if (datos.razon_social.empty()) {
        std::string nombre = recortado(hijo_local(persona, "apellido"));
        const std::string pila = recortado(hijo_local(persona, "nombre"));
        if (!nombre.empty() && !pila.empty()) nombre += " ";
        datos.razon_social = nombre + pila;
    }
    if (datos.razon_social.empty()) return std::nullopt;

    const auto domicilios = hijos(persona, "domicilio");
    if (!domicilios.empty()) {
        // The first address stands unless a later one is marked FISCAL; the first such one wins.
        pugi::xml_node elegido = domicilios.front();
        for (const auto& d : domicilios) {
            if (recortado(hijo_local(d, "tipoDomicilio")) == "FISCAL") {
                elegido = d;
                break;
            }
        }
        datos.domicilio = opcional(hijo_local(elegido, "direccion"));
        datos.localidad = opcional(hijo_local(elegido, "localidad"));
        datos.provincia = opcional(hijo_local(elegido, "descripcionProvincia"));
        datos.codigo_postal = opcional(hijo_local(elegido, "codPostal"));
    }
    datos.condicion_iva = condicion_de(persona);
    return datos;
}

std::optional<DatosPadron> ArcaPadronClient::consultar(const std::string& cuit) noexcept {
    try {
        FacturacionConfig config;
        {
            // The shared configuration is copied under its mutex, so the lock is not held during
            // the network calls below.
            std::lock_guard lock(mutex_config());
            config = *config_;
        }
        // Keeps the digits alone: "30-11111111-8" is sent as "30111111118". The `cuit` being
        // looked up is sent as received.
        std::string representada;
        for (const char c : cuit_representada_) {
            if (std::isdigit(static_cast<unsigned char>(c))) representada.push_back(c);
        }
        std::optional<RespuestaSoap> respuesta;
        // This inner try gives ticket, session and call failures a log line. The outer one also
        // covers the logging itself, because an exception leaving a noexcept method would end the
        // process.
        try {
            const TicketAcceso ticket = wsaa_->obtener_ticket(ArcaWsaaClient::SERVICIO_PADRON);
            const SesionSoap sesion = wsaa_->crear_sesion();
            // A configured timeout of zero or less becomes one second.
            const ClienteSoap soap(padron_wsdl_efectiva(config), sesion, std::chrono::seconds(std::max(config.timeout_segundos, 1)));
            respuesta = soap.llamar("getPersona", {{"token", ticket.token, {}},
                                                   {"sign", ticket.sign, {}},
                                                   {"cuitRepresentada", representada, {}},
                                                   {"idPersona", cuit, {}}});
        } catch (const std::exception& e) {
            log_debug("Padrón: no se pudo consultar el CUIT {} ({})", cuit, e.what());
            return std::nullopt;
        }
        return mapear(respuesta->resultado(), cuit);
    } catch (...) {
        return std::nullopt;  // a lookup never fails
    }
}

}  // namespace varnel
