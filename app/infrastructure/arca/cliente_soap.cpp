/*
 * Loads a WSDL, finds in it what a call needs, and exchanges SOAP 1.1 envelopes with the address
 * it names. The constructor keeps the parsed WSDL and the service address; each call looks up the
 * action and namespace there, builds its envelope, sends it and sorts the answer into a result, a
 * fault or an unreadable message. Both requests get their HTTP client from the session, which
 * checks the address and picks the TLS settings by host.
 */
#include "infrastructure/arca/cliente_soap.h"

#include <optional>
#include <sstream>

#include "infrastructure/arca/xml_local.h"

namespace varnel {

namespace {

constexpr const char* NS_SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* NS_WSDL_SOAP = "http://schemas.xmlsoap.org/wsdl/soap/";

// Runs one HTTP exchange and turns transport failures into the SOAP kinds.
template <class F>
RespuestaHttp transportar(const std::string& url, F&& exchange) {
    // The specific kinds are tried before ErrorHttp, so a time-out and a lost connection keep
    // their own type. Exceptions of other types pass through unchanged.
    try {
        return exchange();
    } catch (const ErrorHttpTimeout& e) {
        throw TimeoutSoap("Sin respuesta de " + url + " a tiempo: " + e.what());
    } catch (const ErrorHttpConexion& e) {
        throw ConexionSoap("No se pudo conectar con " + url + ": " + e.what());
    } catch (const ErrorHttp& e) {
        throw ErrorSoap("Falló el pedido a " + url + ": " + e.what());
    }
}

// Elements of `padre` named `nombre` by local name.
template <class F>
void por_cada(const pugi::xml_node& padre, std::string_view nombre, F&& f) {
    // Visits direct children only, which is why the callers nest one call per level of the WSDL.
    for (auto n = padre.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && nombre_local(n) == nombre) f(n);
    }
}

struct EspacioOperacion {
    std::string uri;
    // Whether the argument elements carry the namespace too, or only the operation element does.
    bool calificado = false;
};

// The first schema element named like the operation decides. If its schema has targetNamespace
// "urn:a" and elementFormDefault "qualified", the result is uri "urn:a" with calificado true; with
// another or no elementFormDefault, calificado is false.
EspacioOperacion espacio_de_operacion(const pugi::xml_node& definiciones, const std::string& operacion) {
    EspacioOperacion r;
    bool hallado = false;
    por_cada(definiciones, "types", [&](const pugi::xml_node& tipos) {
        por_cada(tipos, "schema", [&](const pugi::xml_node& esquema) {
            por_cada(esquema, "element", [&](const pugi::xml_node& elemento) {
                if (!hallado && operacion == elemento.attribute("name").value()) {
                    hallado = true;
                    r.uri = esquema.attribute("targetNamespace").value();
                    r.calificado = std::string_view(esquema.attribute("elementFormDefault").value()) == "qualified";
                }
            });
        });
    });
    // With no matching element, the namespace of the whole WSDL is used and the arguments stay
    // unqualified.
    if (!hallado) r.uri = definiciones.attribute("targetNamespace").value();
    return r;
}

// The SOAPAction of the operation in a SOAP 1.1 binding; none when no such binding names it.
std::optional<std::string> accion_de(const pugi::xml_node& definiciones, const std::string& operacion) {
    std::optional<std::string> accion;
    por_cada(definiciones, "binding", [&](const pugi::xml_node& enlace) {
        // The WSDL binding and its SOAP extension share the local name "binding"; the namespace of
        // the inner one tells SOAP 1.1 from other protocols.
        const auto soap = hijo_local(enlace, "binding");
        if (accion || !soap || espacio_de(soap) != NS_WSDL_SOAP) return;
        por_cada(enlace, "operation", [&](const pugi::xml_node& op) {
            if (!accion && operacion == op.attribute("name").value()) {
                // A missing soapAction attribute reads as an empty string, so the operation still
                // counts as found. Only an unnamed operation leaves the optional empty.
                accion = hijo_local(op, "operation").attribute("soapAction").value();
            }
        });
    });
    return accion;
}

// Appends the element and, recursively, its children under the same prefix: "ns:" and "Id" give
// "ns:Id". When there are children, `texto` is ignored.
void agregar(pugi::xml_node padre, const ElementoSoap& e, const std::string& prefijo) {
    auto nodo = padre.append_child((prefijo + e.nombre).c_str());
    if (e.hijos.empty()) {
        nodo.text().set(e.texto.c_str());
    }
    for (const auto& hijo : e.hijos) agregar(nodo, hijo, prefijo);
}

}  // namespace

// The base class is initialised first, so the full text is built from both strings before they are
// moved into the members.
FallaSoap::FallaSoap(std::string codigo, std::string mensaje)
    : ErrorSoap("Falla SOAP " + codigo + (mensaje.empty() ? "" : ": " + mensaje)),
      codigo_(std::move(codigo)),
      mensaje_(std::move(mensaje)) {}

SesionSoap::SesionSoap(OpcionesTls tls, VerificarDireccion verificar)
    : tls_(std::move(tls)), verificar_(std::move(verificar)) {}

// Replaces the earlier set and settings rather than adding to them. A ClienteSoap copies its
// session, so a call made here later does not reach clients that already exist.
SesionSoap& SesionSoap::restringir(std::set<std::string> hosts, OpcionesTls tls) {
    hosts_restringidos_ = std::move(hosts);
    tls_restringido_ = std::move(tls);
    return *this;
}

const OpcionesTls& SesionSoap::tls_para(const std::string& url) const {
    return hosts_restringidos_.count(host_de_url(url)) ? tls_restringido_ : tls_;
}

// The address must pass both checks before a client exists; `verificar_` returns nothing and can
// refuse only by throwing.
ClienteHttp SesionSoap::cliente_para(const std::string& url, std::chrono::milliseconds timeout) const {
    if (!es_url_segura(url)) {
        throw RespuestaSoapIlegible("Dirección rechazada (debe ser HTTPS): " + url);
    }
    if (verificar_) verificar_(url);
    OpcionesHttp opciones;
    opciones.timeout_conexion = timeout;
    opciones.timeout_total = timeout;
    opciones.tls = tls_para(url);
    return ClienteHttp(opciones);
}

ClienteSoap::ClienteSoap(const std::string& wsdl_url, const SesionSoap& sesion,
                         std::chrono::milliseconds timeout)
    : sesion_(sesion), timeout_(timeout), wsdl_(std::make_shared<pugi::xml_document>()) {
    const ClienteHttp http = sesion_.cliente_para(wsdl_url, timeout_);
    const RespuestaHttp r = transportar(wsdl_url, [&] { return http.get(wsdl_url); });
    if (!r.ok()) {
        throw RespuestaSoapIlegible("El WSDL de " + wsdl_url + " respondió " + std::to_string(r.estado));
    }
    const auto leido = wsdl_->load_buffer(r.cuerpo.data(), r.cuerpo.size());
    if (!leido) {
        throw RespuestaSoapIlegible("El WSDL de " + wsdl_url + " no se pudo leer: " + leido.description());
    }
    const auto definiciones = wsdl_->document_element();
    por_cada(definiciones, "service", [&](const pugi::xml_node& servicio) {
        por_cada(servicio, "port", [&](const pugi::xml_node& puerto) {
            const auto direccion = hijo_local(puerto, "address");
            // The first SOAP 1.1 port with a non-empty location wins. An empty location leaves
            // `direccion_` empty, so the search goes on.
            if (direccion_.empty() && direccion && espacio_de(direccion) == NS_WSDL_SOAP) {
                direccion_ = direccion.attribute("location").value();
            }
        });
    });
    if (direccion_.empty()) {
        throw RespuestaSoapIlegible("El WSDL de " + wsdl_url + " no indica una dirección SOAP 1.1");
    }
}

RespuestaSoap ClienteSoap::llamar(const std::string& operacion,
                                  const std::vector<ElementoSoap>& argumentos) const {
    const auto definiciones = wsdl_->document_element();
    const auto accion = accion_de(definiciones, operacion);
    // Checked before anything is sent; `*accion` below relies on it.
    if (!accion) {
        throw RespuestaSoapIlegible("El WSDL de " + direccion_ + " no ofrece la operación " + operacion);
    }
    const EspacioOperacion espacio = espacio_de_operacion(definiciones, operacion);

    pugi::xml_document sobre;
    auto declaracion = sobre.append_child(pugi::node_declaration);
    declaracion.append_attribute("version") = "1.0";
    declaracion.append_attribute("encoding") = "utf-8";
    auto raiz = sobre.append_child("soapenv:Envelope");
    raiz.append_attribute("xmlns:soapenv") = NS_SOAP_ENV;
    auto nodo = raiz.append_child("soapenv:Body").append_child(("ns:" + operacion).c_str());
    nodo.append_attribute("xmlns:ns") = espacio.uri.c_str();
    // Without the prefix the arguments are in no namespace at all, because the envelope declares
    // no default one.
    for (const auto& argumento : argumentos) agregar(nodo, argumento, espacio.calificado ? "ns:" : "");
    std::ostringstream texto;
    // Raw format adds no indentation or line breaks between the elements.
    sobre.save(texto, "", pugi::format_raw);

    PeticionHttp peticion;
    peticion.metodo = "POST";
    peticion.url = direccion_;
    peticion.cuerpo = texto.str();
    peticion.tipo_contenido = "text/xml; charset=utf-8";
    // SOAP 1.1 sends the action in quotes; an empty action goes out as a pair of quotes.
    peticion.cabeceras.emplace_back("SOAPAction", "\"" + *accion + "\"");
    // The address comes from the WSDL and may be on another host, so it passes the session's
    // checks again and gets its own TLS settings.
    const ClienteHttp http = sesion_.cliente_para(direccion_, timeout_);
    const RespuestaHttp r = transportar(direccion_, [&] { return http.enviar(peticion); });

    auto respuesta = std::make_shared<pugi::xml_document>();
    const auto leido = respuesta->load_buffer(r.cuerpo.data(), r.cuerpo.size());
    const auto cuerpo = hijo_local(respuesta->document_element(), "Body");
    // The body is examined before the HTTP status, since SOAP 1.1 faults arrive with status 500
    // and would otherwise be lost as plain HTTP errors.
    if (!leido || nombre_local(respuesta->document_element()) != "Envelope" || !cuerpo) {
        throw RespuestaSoapIlegible(direccion_ + " respondió " + std::to_string(r.estado) +
                                    " sin un mensaje SOAP" +
                                    (leido ? std::string() : std::string(": ") + leido.description()));
    }
    if (const auto falla = hijo_local(cuerpo, "Fault")) {
        std::string codigo = texto_de(hijo_local(falla, "faultcode"));
        std::string mensaje = texto_de(hijo_local(falla, "faultstring"));
        // An empty faultcode switches both values to the 1.2 elements, so code and text come from
        // the same form.
        if (codigo.empty()) {  // SOAP 1.2 form
            codigo = texto_de(hijo_local(hijo_local(falla, "Code"), "Value"));
            mensaje = texto_de(hijo_local(hijo_local(falla, "Reason"), "Text"));
        }
        throw FallaSoap(std::move(codigo), std::move(mensaje));
    }
    if (!r.ok()) {
        throw RespuestaSoapIlegible(direccion_ + " respondió " + std::to_string(r.estado) + " sin una falla SOAP");
    }
    pugi::xml_node resultado;
    // Skips text and comment nodes, so whitespace before the answer element does not matter.
    for (auto n = cuerpo.first_child(); n && !resultado; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) resultado = n;
    }
    if (!resultado) throw RespuestaSoapIlegible(direccion_ + " respondió un mensaje SOAP vacío");
    // `resultado` is only a handle into the document, so the answer takes shared ownership of the
    // document to keep it valid.
    return RespuestaSoap(std::move(respuesta), resultado);
}

}  // namespace varnel
