#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "infrastructure/http/cliente_http.h"

namespace varnel {

// Failures of a SOAP call, one kind per cause. Their texts never carry an envelope or an
// argument: only the address, the transport's own message, a fault's code and text.
class ErrorSoap : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The service answered a SOAP fault.
class FallaSoap : public ErrorSoap {
public:
    FallaSoap(std::string codigo, std::string mensaje);
    const std::string& codigo() const { return codigo_; }    // as sent, prefix included
    const std::string& mensaje() const { return mensaje_; }  // may be empty

private:
    std::string codigo_;
    std::string mensaje_;
};
// No answer within the time-out (loading the WSDL or calling).
class TimeoutSoap : public ErrorSoap {
public:
    using ErrorSoap::ErrorSoap;
};
// No connection, or it broke before the answer was complete (TLS refusals included).
class ConexionSoap : public ErrorSoap {
public:
    using ErrorSoap::ErrorSoap;
};
// An answer that is not a readable SOAP message or WSDL, or an address this layer refuses.
class RespuestaSoapIlegible : public ErrorSoap {
public:
    using ErrorSoap::ErrorSoap;
};

// How the SOAP layer reaches each host: the TLS settings of its connections, restricted ones for
// a set of hosts, and the check every address passes before a request (a non-HTTPS address is
// refused unless its host is a loopback address; tests add a check of their own).
class SesionSoap {
public:
    using VerificarDireccion = std::function<void(const std::string& url)>;

    explicit SesionSoap(OpcionesTls tls = {}, VerificarDireccion verificar = {});

    // Connections to `hosts` (lower case, without port) use `tls` instead of the default.
    SesionSoap& restringir(std::set<std::string> hosts, OpcionesTls tls);

    // The HTTP client for `url` with `timeout` for the connection and for the whole exchange.
    // RespuestaSoapIlegible when the address is refused.
    ClienteHttp cliente_para(const std::string& url, std::chrono::milliseconds timeout) const;
    // The TLS settings that `url` gets.
    const OpcionesTls& tls_para(const std::string& url) const;

private:
    OpcionesTls tls_;
    std::set<std::string> hosts_restringidos_;
    OpcionesTls tls_restringido_;
    VerificarDireccion verificar_;
};

// One element of a request: a text, or child elements.
struct ElementoSoap {
    std::string nombre;
    std::string texto;
    std::vector<ElementoSoap> hijos;
};

// The body of an answer: `resultado()` is the operation's answer element (the first element of
// the Body); read it with the local-name helpers of xml_local.h.
class RespuestaSoap {
public:
    explicit RespuestaSoap(std::shared_ptr<pugi::xml_document> documento, pugi::xml_node resultado)
        : documento_(std::move(documento)), resultado_(resultado) {}
    pugi::xml_node resultado() const { return resultado_; }

private:
    std::shared_ptr<pugi::xml_document> documento_;
    pugi::xml_node resultado_;
};

// A SOAP 1.1 client driven by a WSDL document: the constructor loads the WSDL (within the
// time-out) and takes from it the service address, each operation's SOAPAction and the namespace
// of its request element; calls build their own envelopes over ClienteHttp. Nothing of an
// envelope reaches the log or an error.
class ClienteSoap {
public:
    ClienteSoap(const std::string& wsdl_url, const SesionSoap& sesion, std::chrono::milliseconds timeout);

    // Calls `operacion` with the arguments in order. Throws the ErrorSoap kinds above.
    RespuestaSoap llamar(const std::string& operacion, const std::vector<ElementoSoap>& argumentos) const;

    const std::string& direccion() const { return direccion_; }

private:
    SesionSoap sesion_;
    std::chrono::milliseconds timeout_;
    std::string direccion_;
    std::shared_ptr<pugi::xml_document> wsdl_;
};

}  // namespace varnel
