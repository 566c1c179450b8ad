#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "infrastructure/arca/entorno_arca.h"
#include "support/autoridad_prueba.h"
#include "support/carpeta_temporal.h"
#include "support/servidor_falso.h"

namespace varnel::pruebas {

// Throws from an operation of the fake agency: the call answers this SOAP fault.
struct FallaArcaFalsa : std::runtime_error {
    FallaArcaFalsa(std::string c, std::string m) : std::runtime_error(m), codigo(std::move(c)) {}
    std::string codigo;
};

// How the next calls of an operation go wrong, until the script is removed.
struct GuionArca {
    enum class Tipo { FALLA, RETENER, CORTAR, NO_XML, RESPUESTA_LOGIN };
    Tipo tipo = Tipo::FALLA;
    std::string codigo{};   // FALLA: fault code as sent (may carry a prefix)
    std::string mensaje{};  // FALLA: fault text (may be empty)
    std::string texto{};    // RESPUESTA_LOGIN: the text loginCms returns instead of a ticket
};

// TLS of the fake's listener; 0 / empty: the library defaults.
struct TlsArcaFalsa {
    int version_minima = 0;  // TLS1_1_VERSION, TLS1_2_VERSION...
    int version_maxima = 0;
    std::string cifrados{};
    int nivel_seguridad = -1;
};

// One login that the fake accepted or refused, as it read the signed request.
struct LoginRecibido {
    std::string servicio;
    std::string unique_id;
    std::string generation_time;
    std::string expiration_time;
    std::string pedido;     // the signed request's bytes
    bool cms_valido = false;
};

// The tax agency on 127.0.0.1 over HTTPS with a certificate of the test CA. Each service has a
// WSDL that points at the fake itself and a SOAP endpoint that dispatches by operation. Built in:
// WSAA (loginCms verifies the CMS against the CA and the request's shape, and issues tickets) and
// the registry (getPersona with persons given by the test). Further services and operations
// (the invoicing service) are added with `servicio()` before `iniciar()`.
class ArcaFalsa {
public:
    static constexpr const char* RUTA_WSAA = "/ws/services/LoginCms";
    static constexpr const char* RUTA_PADRON = "/sr-padron/webservices/personaServiceA5";
    static constexpr const char* NS_WSAA = "http://wsaa.view.sua.dvadac.desein.afip.gov";
    static constexpr const char* NS_PADRON = "http://a5.soap.ws.server.puc.sr/";

    explicit ArcaFalsa(const AutoridadPrueba& ca, TlsArcaFalsa tls = {});
    ~ArcaFalsa();

    // An operation reads its request element and answers the content of its response element
    // (XML text), or throws FallaArcaFalsa.
    using Operacion = std::function<std::string(const pugi::xml_node& pedido)>;
    // Adds a service at `ruta`: the WSDL at "<ruta>?wsdl" (any case), the endpoint at `ruta`.
    // `calificado`: whether request children are in the namespace; `esquema_en_linea`: whether the
    // WSDL declares the request elements itself.
    void servicio(const std::string& ruta, const std::string& espacio, bool calificado, bool esquema_en_linea,
                  std::map<std::string, Operacion> operaciones);

    void iniciar();
    std::string url_base() const { return servidor.url_base(); }
    std::string wsdl_wsaa() const { return url_base() + RUTA_WSAA + "?wsdl"; }
    std::string wsdl_padron() const { return url_base() + RUTA_PADRON + "?WSDL"; }

    // Scripts every further call of `operacion` (until `sin_guion`).
    void guionar(const std::string& operacion, GuionArca guion);
    void sin_guion(const std::string& operacion);
    // Lets calls held by a RETENER script go on.
    void liberar();

    // Tickets issued by loginCms last this long after the request's own "now".
    void duracion_ticket(std::chrono::minutes duracion);
    // getPersona answers `persona` (the XML of the person's content) for `cuit`; others: a fault.
    void agregar_persona(const std::string& cuit, const std::string& persona);

    std::vector<LoginRecibido> logins() const;
    int llamadas(const std::string& operacion) const;
    // The arguments of every getPersona call, by local name.
    std::vector<std::map<std::string, std::string>> consultas_padron() const;

    ServidorFalso servidor;

private:
    struct Servicio {
        std::string espacio;
        bool calificado = false;
        bool esquema_en_linea = true;
        std::map<std::string, Operacion> operaciones;
    };
    std::string wsdl(const std::string& ruta, const Servicio& s) const;
    void atender(const std::string& ruta, const httplib::Request& req, httplib::Response& res);
    std::string login_cms(const pugi::xml_node& pedido);
    std::string get_persona(const pugi::xml_node& pedido);

    const AutoridadPrueba& ca_;
    std::map<std::string, Servicio> servicios_;
    mutable std::mutex mutex_;
    std::condition_variable liberado_cv_;
    bool liberado_ = false;
    std::map<std::string, GuionArca> guiones_;
    std::map<std::string, int> llamadas_;
    std::vector<LoginRecibido> logins_;
    std::map<std::string, std::string> tokens_;  // token -> service
    std::map<std::string, std::string> personas_;
    std::vector<std::map<std::string, std::string>> consultas_padron_;
    std::chrono::minutes duracion_{12 * 60};
};

// `texto` as XML character data.
std::string escapar_xml(const std::string& texto);

// The address check of tests: a host outside loopback fails the call (and the test).
void solo_loopback(const std::string& url);

// The agency clients' surroundings for a test: the CA as trust anchor, the loopback check, the
// given clock, and no invoicing host restricted.
EntornoArca entorno_de_prueba(const AutoridadPrueba& ca, std::shared_ptr<const IReloj> reloj);

// The business's key (the pool's first) and a certificate of `ca` for it, written to
// "<carpeta>/certs", and an enabled invoicing section pointing at them and at `arca`.
FacturacionConfig facturacion_de_prueba(const ArcaFalsa& arca, const AutoridadPrueba& ca,
                                        const std::filesystem::path& carpeta);

}  // namespace varnel::pruebas
