/*
 * Runs a local TLS server that plays the login and taxpayer registry services over SOAP 1.1. The
 * constructor sets up TLS and registers both services, iniciar turns the registered services into
 * routes, and atender checks each POST, applies any script for the operation and then calls its
 * handler. Handlers refuse by throwing FallaArcaFalsa, which becomes a SOAP fault. A token issued
 * by login_cms is what get_persona later accepts. Scripts, tokens and call records are shared
 * between server threads and the test under mutex_, while the service table has no lock and must
 * be complete before iniciar.
 */
#include "support/arca_falsa.h"

#include <gtest/gtest.h>
#include <openssl/cms.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "infrastructure/arca/ticket_acceso.h"
#include "infrastructure/arca/xml_local.h"
#include "infrastructure/http/cliente_http.h"
#include "infrastructure/security/base64.h"
#include "infrastructure/security/openssl_ptr.h"

namespace varnel::pruebas {

namespace {

constexpr const char* NS_SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/";

// Inserts `cuerpo` as markup, so callers must escape any plain text before passing it.
std::string sobre(const std::string& cuerpo) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + NS_SOAP_ENV +
           "\"><soap:Body>" + cuerpo + "</soap:Body></soap:Envelope>";
}

// SOAP 1.1 over HTTP carries faults with status 500. Code and message are escaped because some
// messages quote names taken from the request.
void responder_falla(httplib::Response& res, const std::string& codigo, const std::string& mensaje) {
    res.status = 500;
    res.set_content(sobre("<soap:Fault><faultcode>" + escapar_xml(codigo) + "</faultcode><faultstring>" +
                          escapar_xml(mensaje) + "</faultstring></soap:Fault>"),
                    "text/xml; charset=utf-8");
}

// Skips text and comments, so counts and positions refer to child elements alone. A null node
// gives an empty list.
std::vector<pugi::xml_node> elementos(const pugi::xml_node& padre) {
    std::vector<pugi::xml_node> r;
    for (auto n = padre.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) r.push_back(n);
    }
    return r;
}

// Searches the whole subtree for text nodes made up solely of white space; blanks around real
// text, as in " 12 ", do not count.
bool tiene_blancos(const pugi::xml_node& nodo) {
    for (auto n = nodo.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_pcdata &&
            std::string_view(n.value()).find_first_not_of(" \t\r\n") == std::string_view::npos) {
            return true;
        }
        if (tiene_blancos(n)) return true;
    }
    return false;
}

// The request's shape: declaration, root, header with three children, service; no white space.
bool forma_valida(const std::string& pedido, LoginRecibido& r) {
    // Checked on the raw bytes because the default parse drops the XML declaration, so its exact
    // spelling could not be tested afterwards.
    if (!pedido.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><loginTicketRequest")) return false;
    pugi::xml_document doc;
    // parse_ws_pcdata keeps white-space-only text nodes, which the default parse discards; without
    // it tiene_blancos would have nothing to find.
    if (!doc.load_buffer(pedido.data(), pedido.size(), pugi::parse_default | pugi::parse_ws_pcdata)) return false;
    const auto raiz = doc.document_element();
    if (tiene_blancos(doc) || std::string_view(raiz.name()) != "loginTicketRequest" ||
        std::string_view(raiz.attribute("version").value()) != "1.0") {
        return false;
    }
    const auto hijos = elementos(raiz);
    if (hijos.size() != 2 || std::string_view(hijos[0].name()) != "header" ||
        std::string_view(hijos[1].name()) != "service") {
        return false;
    }
    const auto cabecera = elementos(hijos[0]);
    if (cabecera.size() != 3 || std::string_view(cabecera[0].name()) != "uniqueId" ||
        std::string_view(cabecera[1].name()) != "generationTime" ||
        std::string_view(cabecera[2].name()) != "expirationTime") {
        return false;
    }
    // Filled before the values are checked, so a login refused for a bad time still records what
    // it sent.
    r.unique_id = cabecera[0].text().get();
    r.generation_time = cabecera[1].text().get();
    r.expiration_time = cabecera[2].text().get();
    r.servicio = hijos[1].text().get();
    static const std::regex HORA(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d-03:00)");
    // Matching digits first keeps non-numeric text away from std::stoll below, which would throw.
    if (!std::regex_match(r.unique_id, std::regex(R"(\d+)")) || !std::regex_match(r.generation_time, HORA) ||
        !std::regex_match(r.expiration_time, HORA) || r.servicio.empty()) {
        return false;
    }
    // The id is read as Unix seconds and serves as the request's "now"; the machine's clock plays
    // no part, so tests can use a fake clock. Both times must match to the second: id 1700000000
    // is 19:13:20 at -03:00, so generation must be 19:03:20 and expiration 19:23:20.
    const auto ahora = std::chrono::sys_seconds(std::chrono::seconds(std::stoll(r.unique_id)));
    const auto generada = leer_iso8601(r.generation_time);
    const auto vence = leer_iso8601(r.expiration_time);
    using std::chrono::minutes;
    return generada && vence && generada->instante == ahora - minutes(10) && vence->instante == ahora + minutes(10);
}

}  // namespace

ArcaFalsa::ArcaFalsa(const AutoridadPrueba& ca, TlsArcaFalsa tls)
    : servidor([certificado = ca.emitir_servidor(), tls](SSL_CTX& ctx) {
          // The key is loaded after its certificate so that OpenSSL can check that the two belong
          // together.
          if (SSL_CTX_use_certificate_file(&ctx, certificado.cert_pem.c_str(), SSL_FILETYPE_PEM) != 1 ||
              SSL_CTX_use_PrivateKey_file(&ctx, certificado.clave_pem.c_str(), SSL_FILETYPE_PEM) != 1) {
              return false;
          }
          // A negative level, a zero version or an empty cipher list leaves the library's default
          // in place; level 0 is a real setting, hence the >= test.
          if (tls.nivel_seguridad >= 0) SSL_CTX_set_security_level(&ctx, tls.nivel_seguridad);
          if (tls.version_minima) SSL_CTX_set_min_proto_version(&ctx, tls.version_minima);
          if (tls.version_maxima) SSL_CTX_set_max_proto_version(&ctx, tls.version_maxima);
          if (!tls.cifrados.empty() && SSL_CTX_set_cipher_list(&ctx, tls.cifrados.c_str()) != 1) return false;
          // Lets OpenSSL choose the Diffie-Hellman parameters, without which DHE suites named in
          // tls.cifrados could not be negotiated below TLS 1.3.
          SSL_CTX_set_dh_auto(&ctx, 1);
          return true;
      }),
      ca_(ca) {
    // The two services differ on purpose in both flags: login arguments carry the namespace and
    // its WSDL has an inline schema, while registry arguments have no namespace and its WSDL has
    // no schema.
    servicio(RUTA_WSAA, NS_WSAA, true, true,
             {{"loginCms", [this](const pugi::xml_node& p) { return login_cms(p); }}});
    servicio(RUTA_PADRON, NS_PADRON, false, false,
             {{"getPersona", [this](const pugi::xml_node& p) { return get_persona(p); }}});
}

// Requests held by a RETENER script are let go first; otherwise their handlers would still be
// waiting while the server tries to stop.
ArcaFalsa::~ArcaFalsa() {
    liberar();
    servidor.detener();
}

void ArcaFalsa::servicio(const std::string& ruta, const std::string& espacio, bool calificado,
                         bool esquema_en_linea, std::map<std::string, Operacion> operaciones) {
    // Registering the same path again replaces the earlier service. Call it before iniciar, which
    // creates routes just for the paths known at that moment.
    servicios_[ruta] = Servicio{espacio, calificado, esquema_en_linea, std::move(operaciones)};
}

void ArcaFalsa::iniciar() {
    for (const auto& [ruta, s] : servicios_) {
        // The path is captured by value and looked up again per request, so the handler does not
        // depend on the loop's references.
        servidor.en("GET", ruta, [this, ruta](const httplib::Request& req, httplib::Response& res) {
            // Query names are case-sensitive, so both common spellings are accepted.
            if (!req.has_param("wsdl") && !req.has_param("WSDL")) {
                res.status = 404;
                return;
            }
            res.set_content(wsdl(ruta, servicios_.at(ruta)), "text/xml; charset=utf-8");
        });
        servidor.en("POST", ruta, [this, ruta](const httplib::Request& req, httplib::Response& res) {
            atender(ruta, req, res);
        });
    }
    servidor.iniciar();
}

std::string ArcaFalsa::wsdl(const std::string& ruta, const Servicio& s) const {
    std::ostringstream w;
    w << R"(<?xml version="1.0" encoding="UTF-8"?>)"
      << R"(<wsdl:definitions xmlns:wsdl="http://schemas.xmlsoap.org/wsdl/")"
      << R"( xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" xmlns:soap12="http://schemas.xmlsoap.org/wsdl/soap12/")"
      << R"( xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:tns=")" << s.espacio << R"(" targetNamespace=")"
      << s.espacio << R"(">)";
    // elementFormDefault is where a client can learn whether arguments must be qualified, the same
    // rule atender enforces. Without the inline schema the client has to get it some other way.
    if (s.esquema_en_linea) {
        w << R"(<wsdl:types><xsd:schema targetNamespace=")" << s.espacio << R"(" elementFormDefault=")"
          << (s.calificado ? "qualified" : "unqualified") << R"(">)";
        for (const auto& [op, _] : s.operaciones) w << R"(<xsd:element name=")" << op << R"("/>)";
        w << "</xsd:schema></wsdl:types>";
    }
    // A SOAP 1.2 binding first, which a SOAP 1.1 client must pass over.
    w << R"(<wsdl:binding name="Enlace12" type="tns:Puerto"><soap12:binding transport="http://schemas.xmlsoap.org/soap/http"/>)";
    for (const auto& [op, _] : s.operaciones) {
        w << R"(<wsdl:operation name=")" << op << R"("><soap12:operation soapAction="soap12-)" << op
          << R"("/></wsdl:operation>)";
    }
    // The action is the namespace followed directly by the operation name, the same text that
    // atender expects in the SOAPAction header; change both together.
    w << R"(</wsdl:binding><wsdl:binding name="Enlace" type="tns:Puerto"><soap:binding transport="http://schemas.xmlsoap.org/soap/http"/>)";
    for (const auto& [op, _] : s.operaciones) {
        w << R"(<wsdl:operation name=")" << op << R"("><soap:operation soapAction=")" << s.espacio << op
          << R"("/></wsdl:operation>)";
    }
    // The SOAP 1.2 port also comes first, with an address that iniciar does not route, so a client
    // that simply takes the first port fails visibly.
    w << R"(</wsdl:binding><wsdl:service name="Servicio">)"
      << R"(<wsdl:port name="Puerto12" binding="tns:Enlace12"><soap12:address location=")" << url_base()
      << R"(/no-es-soap11"/></wsdl:port>)"
      << R"(<wsdl:port name="Puerto" binding="tns:Enlace"><soap:address location=")" << url_base() << ruta
      << R"("/></wsdl:port></wsdl:service></wsdl:definitions>)";
    return w.str();
}

void ArcaFalsa::atender(const std::string& ruta, const httplib::Request& req, httplib::Response& res) {
    // Read without mutex_, which holds up as long as no service is added or replaced once the
    // server is running.
    const Servicio& s = servicios_.at(ruta);
    pugi::xml_document doc;
    // Names are compared without their prefix and the namespace separately, so a client may use
    // whatever prefix it likes.
    if (!doc.load_buffer(req.body.data(), req.body.size()) || nombre_local(doc.document_element()) != "Envelope" ||
        espacio_de(doc.document_element()) != NS_SOAP_ENV || !hijo_local(doc.document_element(), "Body")) {
        responder_falla(res, "soap:Client", "No es un sobre SOAP 1.1");
        return;
    }
    const auto elementos_cuerpo = elementos(hijo_local(doc.document_element(), "Body"));
    if (elementos_cuerpo.size() != 1) {
        responder_falla(res, "soap:Client", "El cuerpo debe tener una operación");
        return;
    }
    const pugi::xml_node pedido = elementos_cuerpo.front();
    const std::string operacion(nombre_local(pedido));
    const auto it = s.operaciones.find(operacion);
    if (it == s.operaciones.end() || espacio_de(pedido) != s.espacio) {
        responder_falla(res, "soap:Client", "Operación desconocida: " + operacion);
        return;
    }
    // SOAP 1.1 sends the action as a quoted string, so the quotes are part of the comparison.
    if (req.get_header_value("SOAPAction") != "\"" + s.espacio + operacion + "\"") {
        responder_falla(res, "soap:Client", "SOAPAction equivocada");
        return;
    }
    for (const auto& argumento : elementos(pedido)) {
        if (espacio_de(argumento) != (s.calificado ? s.espacio : std::string())) {
            responder_falla(res, "soap:Client", "Elemento fuera de su espacio: " + std::string(argumento.name()));
            return;
        }
    }
    // A copy of the script, so that it can be used after the lock is released even if the test
    // replaces or removes it meanwhile.
    std::optional<GuionArca> guion;
    {
        std::unique_lock lock(mutex_);
        // Counted after the shape checks and before the script: a malformed request is not
        // counted, but one answered with a scripted failure is.
        ++llamadas_[operacion];
        if (auto g = guiones_.find(operacion); g != guiones_.end()) guion = g->second;
        if (guion && guion->tipo == GuionArca::Tipo::RETENER) {
            // Waiting releases mutex_, so other requests and the test's own calls go on. Once
            // liberar() is called, the request matches none of the cases below and gets its normal
            // answer.
            liberado_cv_.wait(lock, [this] { return liberado_; });
        }
    }
    if (guion && guion->tipo == GuionArca::Tipo::FALLA) {
        responder_falla(res, guion->codigo, guion->mensaje);
        return;
    }
    if (guion && guion->tipo == GuionArca::Tipo::CORTAR) {
        // The provider gives up on its first call, so the client sees the headers and then a
        // connection cut in mid-body.
        res.set_chunked_content_provider("text/xml", [](size_t, httplib::DataSink&) { return false; });
        return;
    }
    if (guion && guion->tipo == GuionArca::Tipo::NO_XML) {
        // Sent without an error status and with unclosed tags, so the client has to notice from
        // the body itself that this is no SOAP answer.
        res.set_content("<html><body>Servicio no disponible", "text/html");
        return;
    }
    try {
        // Called without mutex_ held, because the handlers lock it themselves.
        const std::string contenido = it->second(pedido);
        res.set_content(sobre("<ns:" + operacion + "Response xmlns:ns=\"" + s.espacio + "\">" + contenido + "</ns:" +
                              operacion + "Response>"),
                        "text/xml; charset=utf-8");
    } catch (const FallaArcaFalsa& f) {
        responder_falla(res, f.codigo, f.what());
    }
}

// Verifies the signed login request in stages, each with its own fault, and then issues a ticket.
// Once the Base64 decodes, a login is recorded exactly once, whether accepted or refused;
// cms_valido is set after both signature checks pass. Text that is not Base64 leaves no record.
std::string ArcaFalsa::login_cms(const pugi::xml_node& pedido) {
    LoginRecibido r;
    const auto der = de_base64(texto_de(hijo_local(pedido, "in0")));
    if (!der) throw FallaArcaFalsa("ns1:cms.bad", "El CMS no es Base64");
    // d2i_CMS_ContentInfo advances the pointer it is given, so it gets a separate one. Bytes it
    // cannot parse yield null, tested below.
    const auto* p = reinterpret_cast<const unsigned char*>(der->data());
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der->size())));
    // Takes mutex_ itself, so it must be called while the lock is not held.
    const auto registrar = [&] {
        std::lock_guard lock(mutex_);
        logins_.push_back(r);
    };
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        registrar();
        throw FallaArcaFalsa("ns1:cms.bad", "No es un CMS SignedData");
    }
    STACK_OF(CMS_SignerInfo)* firmantes = CMS_get0_SignerInfos(cms.get());
    X509_ALGOR* digesto = nullptr;
    // With no signer, or more than one, `digesto` stays null and the request is refused below as a
    // bad signature.
    if (sk_CMS_SignerInfo_num(firmantes) == 1) {
        CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(firmantes, 0), nullptr, nullptr, &digesto, nullptr);
    }
    const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> almacen(ca_.almacen(), &X509_STORE_free);
    BioPtr contenido(BIO_new(BIO_s_mem()));
    // This first pass checks the signature without judging the certificate chain, so a broken
    // signature and an untrusted certificate give different faults. It also extracts the signed
    // content.
    if (!digesto || OBJ_obj2nid(digesto->algorithm) != NID_sha256 ||
        CMS_verify(cms.get(), nullptr, almacen.get(), nullptr, contenido.get(),
                   CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        registrar();
        throw FallaArcaFalsa("ns1:cms.bad", "Firma inválida o algoritmo no soportado");
    }
    // The second pass adds the chain check against the test authority. Its output goes to a
    // throwaway buffer because `contenido` already holds the text.
    BioPtr descarte(BIO_new(BIO_s_mem()));
    if (CMS_verify(cms.get(), nullptr, almacen.get(), nullptr, descarte.get(), CMS_BINARY) != 1) {
        registrar();
        throw FallaArcaFalsa("ns1:cms.cert.untrusted", "Certificado no emitido por AC de confianza");
    }
    char* datos = nullptr;
    const long largo = BIO_get_mem_data(contenido.get(), &datos);
    // Copied because `datos` points into memory owned by the BIO.
    r.pedido.assign(datos, static_cast<size_t>(largo));
    r.cms_valido = true;
    // Recording waits for this call, since it fills in the fields of `r` that the record should
    // carry.
    const bool valido = forma_valida(r.pedido, r);
    registrar();
    if (!valido) throw FallaArcaFalsa("ns1:xml.bad", "No se ha podido interpretar el XML contra el SCHEMA");

    std::string respuesta;
    {
        std::lock_guard lock(mutex_);
        // A scripted ticket replaces just the inner document: the request has still passed every
        // check above, and no token is registered for it.
        if (auto g = guiones_.find("loginCms"); g != guiones_.end() && g->second.tipo == GuionArca::Tipo::RESPUESTA_LOGIN) {
            respuesta = g->second.texto;
        } else {
            // The current login is already in the list and refused ones count too: if the first
            // login was refused, the second gets a token ending in -2 and SIGN-2.
            const int n = static_cast<int>(logins_.size());
            const std::string token = "TOKEN-" + r.servicio + "-" + std::to_string(n);
            tokens_[token] = r.servicio;
            // Validity runs from the request's own id, so expiry follows the client's clock, fake
            // or real. The -180 minutes write it at -03:00.
            const auto ahora = std::chrono::sys_seconds(std::chrono::seconds(std::stoll(r.unique_id)));
            const MomentoConDesfase vence{ahora + duracion_, std::chrono::minutes(-180)};
            respuesta = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><loginTicketResponse version="1.0">)"
                        "<header><source>CN=wsaa-falso</source><uniqueId>" + r.unique_id +
                        "</uniqueId><generationTime>" + r.generation_time + "</generationTime><expirationTime>" +
                        a_iso8601(vence) + "</expirationTime></header><credentials><token>" + token +
                        "</token><sign>SIGN-" + std::to_string(n) + "</sign></credentials></loginTicketResponse>";
        }
    }
    // The ticket travels as escaped text inside the SOAP answer, so the client must parse XML a
    // second time.
    return "<loginCmsReturn>" + escapar_xml(respuesta) + "</loginCmsReturn>";
}

// Answers for a registered person if the token was issued by login_cms for the registry service; a
// token for another service is refused. The signature just has to be present, and is not matched
// to its token.
std::string ArcaFalsa::get_persona(const pugi::xml_node& pedido) {
    std::map<std::string, std::string> argumentos;
    for (const auto& a : elementos(pedido)) argumentos[std::string(nombre_local(a))] = texto_de(a);
    std::lock_guard lock(mutex_);
    // Stored before the checks, so refused queries are visible too. The lookups below can add
    // empty entries for missing arguments, but to the local map, not to this copy.
    consultas_padron_.push_back(argumentos);
    const auto token = tokens_.find(argumentos["token"]);
    if (token == tokens_.end() || token->second != "ws_sr_padron_a5" || argumentos["sign"].empty()) {
        throw FallaArcaFalsa("ns1:token.invalido", "El token no es del padrón");
    }
    const auto persona = personas_.find(argumentos["idPersona"]);
    if (persona == personas_.end()) throw FallaArcaFalsa("soap:Server", "No existe persona con ese Id");
    // The person is inserted as markup, so agregar_persona must be given well-formed XML content,
    // already escaped.
    return "<personaReturn><persona>" + persona->second + "</persona></personaReturn>";
}

// Replaces any earlier script for the operation and stays in force until sin_guion or another
// call. A RETENER script closes the gate again, since an earlier liberar() leaves it open.
void ArcaFalsa::guionar(const std::string& operacion, GuionArca guion) {
    std::lock_guard lock(mutex_);
    if (guion.tipo == GuionArca::Tipo::RETENER) liberado_ = false;
    guiones_[operacion] = std::move(guion);
}

// Affects later requests; those already held keep waiting until liberar().
void ArcaFalsa::sin_guion(const std::string& operacion) {
    std::lock_guard lock(mutex_);
    guiones_.erase(operacion);
}

// The flag changes under the lock so that a request about to wait cannot miss it. It stays true,
// so later requests also pass until guionar sets a new RETENER.
void ArcaFalsa::liberar() {
    {
        std::lock_guard lock(mutex_);
        liberado_ = true;
    }
    liberado_cv_.notify_all();
}

// Applies to tickets issued from now on. Zero makes a ticket expire at the very instant of its
// request, which is handy for testing renewal.
void ArcaFalsa::duracion_ticket(std::chrono::minutes duracion) {
    std::lock_guard lock(mutex_);
    duracion_ = duracion;
}

void ArcaFalsa::agregar_persona(const std::string& cuit, const std::string& persona) {
    std::lock_guard lock(mutex_);
    personas_[cuit] = persona;
}

std::vector<LoginRecibido> ArcaFalsa::logins() const {
    std::lock_guard lock(mutex_);
    return logins_;
}

// Looks up with find rather than operator[], so asking about an operation that was not called
// gives 0 and adds no entry.
int ArcaFalsa::llamadas(const std::string& operacion) const {
    std::lock_guard lock(mutex_);
    auto it = llamadas_.find(operacion);
    return it == llamadas_.end() ? 0 : it->second;
}

std::vector<std::map<std::string, std::string>> ArcaFalsa::consultas_padron() const {
    std::lock_guard lock(mutex_);
    return consultas_padron_;
}

// Works in one pass over the input, so the ampersands it writes are not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c". Apostrophes and UTF-8 bytes pass unchanged.
std::string escapar_xml(const std::string& texto) {
    std::string r;
    for (const char c : texto) {
        switch (c) {
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '&': r += "&amp;"; break;
            case '"': r += "&quot;"; break;
            default: r.push_back(c);
        }
    }
    return r;
}

// Both marks the test as failed and throws: the exception stops the connection, and the recorded
// failure remains even if the code under test catches it.
void solo_loopback(const std::string& url) {
    if (!es_host_loopback(url)) {
        ADD_FAILURE() << "Una prueba intentó salir de loopback: " << url;
        throw std::runtime_error("Dirección fuera de loopback en una prueba: " + url);
    }
}

// Writes a matching key and certificate under `carpeta` and points the configuration at the fake
// server. The invoicing URL has no service behind it by default; a test that uses it must register
// that path with servicio() before iniciar.
FacturacionConfig facturacion_de_prueba(const ArcaFalsa& arca, const AutoridadPrueba& ca,
                                        const std::filesystem::path& carpeta) {
    std::filesystem::create_directories(carpeta / "certs");
    FacturacionConfig c;
    c.habilitada = true;
    c.certificado_path = (carpeta / "certs" / "certificado.pem").string();
    c.clave_privada_path = (carpeta / "certs" / "clave_privada.key").string();
    c.wsaa_wsdl_url = arca.wsdl_wsaa();
    c.wsfe_wsdl_url = arca.url_base() + "/wsfev1/service.asmx?WSDL";
    c.padron_wsdl_url = arca.wsdl_padron();
    escribir_archivo(c.clave_privada_path, AutoridadPrueba::clave_rsa(0));
    // Built from the same key 0 that was just written, since a certificate for another key could
    // not be used to sign the login.
    escribir_archivo(c.certificado_path, ca.emitir_certificado(AutoridadPrueba::clave_rsa(0), "varnel-prueba"));
    return c;
}

// `ca` must be the authority given to ArcaFalsa, as it signed the server's certificate. The
// address check makes an attempt to reach a real host fail the test.
EntornoArca entorno_de_prueba(const AutoridadPrueba& ca, std::shared_ptr<const IReloj> reloj) {
    EntornoArca e;
    e.reloj = std::move(reloj);
    e.tls.ca_archivo = ca.ruta_ca();
    e.verificar_direccion = &solo_loopback;
    e.hosts_wsfe = {};
    return e;
}

}  // namespace varnel::pruebas
