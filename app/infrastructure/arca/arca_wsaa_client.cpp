/*
 * Obtains the access tickets that ARCA's services ask for. obtener_ticket looks in an encrypted
 * cache file, then in process memory, and logs in through iniciar_sesion when neither holds a
 * ticket with enough time left. The login builds an XML request, signs it with certificate and
 * private key, sends it by SOAP and reads token, sign and expiry from the reply. The cache key is
 * derived from the private key, so the key is read even when a ticket is cached. The memory and
 * the locks for each cache file are shared by the clients of the process.
 */
#include "infrastructure/arca/arca_wsaa_client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include "domain/config/app_config.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/arca/arca_tls_adapter.h"
#include "infrastructure/arca/xml_local.h"
#include "infrastructure/security/base64.h"
#include "infrastructure/security/openssl_ptr.h"
#include "infrastructure/security/fernet.h"
#include "infrastructure/security/sha256.h"
#include "log/log.h"

namespace varnel {

namespace {

using namespace std::chrono_literals;

// Offset used to write the request times: 15:00 UTC is written as 12:00 at -03:00, the same
// instant.
constexpr std::chrono::minutes HORA_ARGENTINA{-180};

// Messages by fault code without namespace prefix, the form motivo_de_falla looks up.
const std::map<std::string, std::string, std::less<>>& rechazos_wsaa() {
    static const std::map<std::string, std::string, std::less<>> RECHAZOS_WSAA{
        {"coe.alreadyAuthenticated",
         "ARCA ya entregó un acceso vigente para este certificado (suele pasar si se pidió hace poco desde "
         "otra instalación). Reintentá en unos minutos."},
        {"coe.notAuthorized",
         "El certificado es válido, pero no está autorizado para facturar: en la web de ARCA, entrá a "
         "Administrador de Relaciones de Clave Fiscal → Nueva Relación → ARCA → WebServices → Facturación "
         "Electrónica, y elegí como representante el computador fiscal (alias) de este certificado. Después "
         "reintentá."},
        {"cms.cert.untrusted",
         "ARCA no reconoce el certificado: revisá que sea el del ambiente configurado (producción u "
         "homologación) y que esté asociado al servicio de facturación."},
        {"cms.cert.expired", "El certificado de ARCA está vencido: hay que generar uno nuevo."},
        {"cms.cert.invalid", "ARCA rechazó el certificado: no es válido para este CUIT."},
        {"cms.bad", "ARCA rechazó la firma: el certificado y la clave privada no coinciden."},
        {"xml.generationTime.invalid",
         "ARCA rechazó el pedido por la hora: revisá la fecha y hora de esta computadora."},
        {"xml.expirationTime.invalid",
         "ARCA rechazó el pedido por la hora: revisá la fecha y hora de esta computadora."},
        {"wsn.unavailable", "El servicio pedido no está disponible en ARCA en este momento."},
        {"wsaa.unavailable", "El servicio de acceso de ARCA no está disponible en este momento."},
    };
    return RECHAZOS_WSAA;
}


// Nothing when the file cannot be opened or read. An empty file gives "": the insertion then sets
// the failure bit of `s`, not of `f`.
std::optional<std::string> leer_archivo(const std::filesystem::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad()) return std::nullopt;
    return s.str();
}

std::string recortar(std::string_view t) {
    const auto ini = t.find_first_not_of(" \t\r\n");
    if (ini == std::string_view::npos) return {};
    return std::string(t.substr(ini, t.find_last_not_of(" \t\r\n") - ini + 1));
}

}  // namespace

// Returns the private key as clear PEM text, from a plain or a protected file. The caller owns
// that text and must wipe it, as obtener_ticket does. Failures are std::runtime_error naming the
// path.
std::string leer_clave_pem(const std::string& ruta, const std::optional<ProteccionDatos>& proteccion) {
    auto contenido = leer_archivo(ruta);
    if (!contenido) throw std::runtime_error("No se pudo leer la clave privada de ARCA: " + ruta);
    const std::string texto = recortar(*contenido);
    if (ProteccionDatos::es_protegido(texto)) {
        openssl_api().openssl_cleanse(contenido->data(), contenido->size());
        // No protection given and a failed recovery are the same case: the key cannot be had on
        // this machine.
        std::optional<std::string> claro = proteccion ? proteccion->desproteger(texto) : std::nullopt;
        if (!claro) {
            throw std::runtime_error("La clave privada de ARCA está protegida y no se pudo recuperar en este equipo: " +
                                     ruta);
        }
        return std::move(*claro);
    }
    if (texto.find("-----BEGIN") == std::string::npos) {
        openssl_api().openssl_cleanse(contenido->data(), contenido->size());
        throw std::runtime_error("La clave privada de ARCA no es un archivo PEM: " + ruta);
    }
    // Returned untrimmed. obtener_ticket derives the cache key from these exact bytes, so even an
    // added newline makes the old cache unreadable and leads to a new login.
    return std::move(*contenido);
}

namespace {

// OpenSSL calls this when the PEM is encrypted. It notes the request and gives no password;
// without a callback OpenSSL would prompt on the terminal and block the program.
int sin_contrasena(char*, int, int, void* pedida) {
    *static_cast<bool*>(pedida) = true;
    return 0;
}

ClavePtr leer_clave_rsa(const std::string& pem, const std::string& ruta) {
    const ApiOpenssl& api = openssl_api();
    BioPtr bio(api.bio_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    bool pedida = false;
    ClavePtr clave(api.pem_read_bio_privatekey(bio.get(), nullptr, &sin_contrasena, &pedida));
    // Tested before the null check, since an encrypted key also leaves `clave` null and would be
    // reported as an invalid PEM.
    if (pedida) {
        throw ArcaNoDisponibleError(
            "La clave privada de ARCA está protegida con contraseña — todavía no soportado (guardala sin "
            "passphrase).");
    }
    if (!clave) throw std::runtime_error("La clave privada de ARCA no es un PEM válido: " + ruta);
    if (api.evp_pkey_get_base_id(clave.get()) != EVP_PKEY_RSA) {
        throw ArcaNoDisponibleError(
            "La clave privada de ARCA debe ser RSA — es el único tipo que emite el Administrador de "
            "Relaciones de Clave Fiscal.");
    }
    return clave;
}

X509Ptr leer_certificado(const std::string& pem, const std::string& ruta) {
    const ApiOpenssl& api = openssl_api();
    BioPtr bio(api.bio_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    // Reads the first certificate of the file; further ones in it are not used.
    X509Ptr cert(api.pem_read_bio_x509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) throw std::runtime_error("El certificado de ARCA no es un PEM X.509 válido: " + ruta);
    return cert;
}

// CMS SignedData over the bytes, content attached, SHA-256, no text canonicalisation; DER.
std::string firmar_cms(const std::string& datos, X509* cert, EVP_PKEY* clave) {
    // CMS_PARTIAL leaves the structure open so that the signer can be added with SHA-256 chosen
    // explicitly; cms_final then takes in the data and signs. CMS_BINARY keeps line ends from
    // being translated, and CMS_NOSMIMECAP leaves out the list of S/MIME capabilities.
    const int opciones = CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    const ApiOpenssl& api = openssl_api();
    BioPtr entrada(api.bio_new_mem_buf(datos.data(), static_cast<int>(datos.size())));
    CmsPtr cms(api.cms_sign(nullptr, nullptr, nullptr, nullptr, opciones));
    if (!cms || !api.cms_add1_signer(cms.get(), cert, clave, api.evp_sha256(), opciones) ||
        api.cms_final(cms.get(), entrada.get(), nullptr, CMS_BINARY) != 1) {
        throw std::runtime_error("No se pudo firmar el pedido de acceso a ARCA");
    }
    BioPtr salida(api.bio_new(api.bio_s_mem()));
    if (api.i2d_cms_bio(salida.get(), cms.get()) != 1) {
        throw std::runtime_error("No se pudo codificar la firma del pedido de acceso a ARCA");
    }
    char* bytes = nullptr;
    const long largo = api.bio_get_mem_data(salida.get(), &bytes);
    // `bytes` points into memory owned by `salida`, so it is copied before that is freed. The
    // length is passed because DER may contain zero bytes.
    return std::string(bytes, static_cast<size_t>(largo));
}

// Builds the XML that is signed and sent. It is valid from ten minutes before to ten minutes after
// now: at 15:00 UTC it says 11:50 to 12:10 at -03:00. A computer clock wrong by less than ten
// minutes therefore still gives a window that contains the real time.
std::string pedido_de_acceso(InstanteUtc ahora, const std::string& servicio) {
    const auto segundos = std::chrono::floor<std::chrono::seconds>(ahora);
    pugi::xml_document doc;
    auto declaracion = doc.append_child(pugi::node_declaration);
    declaracion.append_attribute("version") = "1.0";
    declaracion.append_attribute("encoding") = "UTF-8";
    auto raiz = doc.append_child("loginTicketRequest");
    raiz.append_attribute("version") = "1.0";
    auto cabecera = raiz.append_child("header");
    cabecera.append_child("uniqueId").text().set(std::to_string(segundos.time_since_epoch().count()).c_str());
    cabecera.append_child("generationTime")
        .text()
        .set(a_iso8601({segundos - 10min, HORA_ARGENTINA}).c_str());
    cabecera.append_child("expirationTime")
        .text()
        .set(a_iso8601({segundos + 10min, HORA_ARGENTINA}).c_str());
    raiz.append_child("service").text().set(servicio.c_str());
    std::ostringstream texto;
    // Raw format adds no indentation or line breaks.
    doc.save(texto, "", pugi::format_raw, pugi::encoding_utf8);
    return texto.str();
}

// Tickets that WSAA issued but that could not be written to their cache file, by file and key.
struct MemoriaTickets {
    // Guards both maps. It is held for short look-ups and not during a login, so a slow login for
    // one file does not stop work on another.
    std::mutex mutex;
    // A ticket is reused only if the stored key equals the present one, so replacing the private
    // key leaves an old entry without effect.
    std::map<std::string, std::pair<std::string, TicketAcceso>> por_archivo;  // file -> (key digest, ticket)
    std::map<std::string, std::unique_ptr<std::mutex>> logins;                // one lock per cache file

    std::mutex& login(const std::string& archivo) {
        std::lock_guard lock(mutex);
        // Entries are not removed and the mutex lives on the heap, so the returned reference stays
        // valid after `mutex` is released.
        auto& m = logins[archivo];
        if (!m) m = std::make_unique<std::mutex>();
        return *m;
    }
};

MemoriaTickets& memoria() {
    static MemoriaTickets m;
    return m;
}

// Reads a ticket back from its file. A missing file, a different key, damaged content or a wrong
// layout all give nothing, which obtener_ticket treats as no cache and not as an error.
std::optional<TicketAcceso> leer_cache(const std::filesystem::path& archivo, const std::string& clave_fernet) {
    const auto contenido = leer_archivo(archivo);
    if (!contenido) return std::nullopt;
    std::string claro;
    try {
        claro = Fernet(clave_fernet).descifrar(*contenido);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The layout is token, sign and expiry split by exactly two newlines. In "tok\nsig\nexp" they
    // stand at 3 and 7, so the token is the 3 characters from 0 and the sign the 7 - 3 - 1 = 3
    // characters from 4.
    const auto primero = claro.find('\n');
    const auto segundo = primero == std::string::npos ? std::string::npos : claro.find('\n', primero + 1);
    std::optional<TicketAcceso> ticket;
    if (segundo != std::string::npos && claro.find('\n', segundo + 1) == std::string::npos) {
        if (auto expiracion = leer_iso8601(claro.substr(segundo + 1))) {
            ticket = TicketAcceso{claro.substr(0, primero), claro.substr(primero + 1, segundo - primero - 1),
                                  *expiracion};
        }
    }
    // Runs for a wrong layout too, as the decrypted text may still hold a token.
    openssl_api().openssl_cleanse(claro.data(), claro.size());
    return ticket;
}

// Writes a temporary file beside the cache and renames it into place.
void escribir_cache(const std::filesystem::path& archivo, const std::string& clave_fernet,
                    const TicketAcceso& ticket) {
    // The order and the separators must stay as leer_cache expects them.
    std::string claro = ticket.token + "\n" + ticket.sign + "\n" + a_iso8601(ticket.expiracion);
    const std::string token = Fernet(clave_fernet).cifrar(claro);
    openssl_api().openssl_cleanse(claro.data(), claro.size());
    std::filesystem::create_directories(archivo.parent_path());
    // The temporary file must be in the same directory: a rename within one file system replaces
    // the cache in one step, so a reader finds the old file or the whole new one.
    std::string plantilla = (archivo.parent_path() / ".arca_ta-XXXXXX").string();
    // mkstemp writes the real name over the X's, so `plantilla` is the path to rename or delete
    // from here on. The file is created readable and writable by its owner alone.
    const int fd = ::mkstemp(plantilla.data());
    if (fd < 0) throw std::runtime_error("No se pudo crear " + plantilla + ": " + std::strerror(errno));
    // A short write counts as a failure. The data is forced to disk before the rename, so that a
    // power cut does not leave the final name on an incomplete file.
    const bool escrito =
        ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size()) && ::fsync(fd) == 0;
    // Saved at once, because close and unlink may change errno before the message is built.
    const int error = errno;
    ::close(fd);
    if (!escrito) {
        ::unlink(plantilla.c_str());
        throw std::runtime_error("No se pudo escribir " + archivo.string() + ": " + std::strerror(error));
    }
    std::error_code ec;
    std::filesystem::rename(plantilla, archivo, ec);
    if (ec) {
        ::unlink(plantilla.c_str());
        throw std::runtime_error("No se pudo escribir " + archivo.string() + ": " + ec.message());
    }
}

}  // namespace

// Chooses the text shown to the user from the type of the failure: a SOAP fault by its code, then
// a time-out, then a failed connection, and a general sentence for anything else.
std::string motivo_de_falla(const std::exception& error) {
    if (const auto* falla = dynamic_cast<const FallaSoap*>(&error)) {
        const auto& codigo_completo = falla->codigo();
        const auto dos_puntos = codigo_completo.rfind(':');
        // Keeps what follows the last colon: "ns1:cms.bad" is looked up as "cms.bad".
        const std::string codigo =
            dos_puntos == std::string::npos ? codigo_completo : codigo_completo.substr(dos_puntos + 1);
        const auto& tabla = rechazos_wsaa();
        if (auto it = tabla.find(codigo); it != tabla.end()) return it->second;
        // An unknown code shows the server's own message, or the code if that message is empty.
        return "ARCA rechazó el pedido de acceso: " + (falla->mensaje().empty() ? codigo : falla->mensaje());
    }
    if (dynamic_cast<const TimeoutSoap*>(&error)) {
        return "ARCA no respondió a tiempo: sus servidores están caídos o esta red no llega a ellos. Reintentá en "
               "unos minutos.";
    }
    if (dynamic_cast<const ConexionSoap*>(&error)) {
        return "No se pudo conectar con ARCA: revisá la conexión a internet.";
    }
    return "WSAA no respondió al solicitar acceso";
}

ArcaWsaaClient::ArcaWsaaClient(std::shared_ptr<const FacturacionConfig> config, EntornoArca entorno)
    : config_(std::move(config)), entorno_(std::move(entorno)) {
    if (!entorno_.reloj) entorno_.reloj = std::make_shared<RelojSistema>();
    // The cache folder is fixed here, beside the certificate. A later change of the certificate
    // path changes the file name given by archivo_cache, but not the folder.
    carpeta_ = std::filesystem::path(leer_config().certificado_path).parent_path();
    // A bare file name has no parent path; the current directory is used.
    if (carpeta_.empty()) carpeta_ = ".";
}

// Copies the settings under the lock shared by their users, so that the slow work after it runs
// without the lock and on values that belong together.
FacturacionConfig ArcaWsaaClient::leer_config() const {
    std::lock_guard lock(mutex_config());
    return *config_;
}

SesionSoap ArcaWsaaClient::crear_sesion() const { return SesionSoap(entorno_.tls, entorno_.verificar_direccion); }

// The TLS restrictions apply to the hosts listed in hosts_wsfe; the login session comes from
// crear_sesion without them.
SesionSoap ArcaWsaaClient::crear_sesion_wsfe() const {
    SesionSoap sesion = crear_sesion();
    sesion.restringir(entorno_.hosts_wsfe, ArcaTLSAdapter::opciones(entorno_.tls));
    return sesion;
}

// Names the cache file after all that a ticket depends on: environment, login address, service and
// certificate content. A change in any of them leads to another file, so a test ticket is not
// taken for a production one. Throws when the certificate cannot be read.
std::filesystem::path ArcaWsaaClient::archivo_cache(const std::string& servicio) const {
    const FacturacionConfig config = leer_config();
    const auto certificado = leer_archivo(config.certificado_path);
    if (!certificado) throw std::runtime_error("No se pudo leer el certificado de ARCA: " + config.certificado_path);
    const std::string identidad =
        config.ambiente + "|" + wsaa_wsdl_efectiva(config) + "|" + servicio + "|" + sha256_hex(*certificado);
    return carpeta_ / ("arca_ta_" + sha256_hex(identidad) + ".enc");
}

TicketAcceso ArcaWsaaClient::obtener_ticket(const std::string& servicio) const {
    const FacturacionConfig config = leer_config();
    const std::filesystem::path archivo = archivo_cache(servicio);
    std::string clave_pem = leer_clave_pem(config.clave_privada_path, entorno_.proteccion);
    // The digest gives the 32 bytes a Fernet key is made from, so the cache can be read only with
    // the same private key.
    std::string digesto = sha256_bytes(clave_pem);
    const std::string clave_fernet = Fernet::clave_de_bytes(digesto);
    // Wipes the key text and its digest on return and on exceptions alike. It is declared after
    // both strings, so it is destroyed before they release their memory.
    struct Limpieza {
        std::string& a;
        std::string& b;
        ~Limpieza() {
            openssl_api().openssl_cleanse(a.data(), a.size());
            openssl_api().openssl_cleanse(b.data(), b.size());
        }
    } limpieza{clave_pem, digesto};

    auto& mem = memoria();
    // Held until the method returns, login included. A second thread asking for the same ticket
    // waits and then finds it in the cache; a second login could be refused with
    // coe.alreadyAuthenticated while the first ticket is still valid.
    std::lock_guard login(mem.login(archivo.string()));
    const auto vigente = [&](const std::optional<TicketAcceso>& t) {
        // The margin keeps a ticket from running out during the work it was fetched for: at 12:00
        // one that expires at 12:05 is already refused, one that expires at 12:06 is used.
        return t && t->expiracion.instante > entorno_.reloj->ahora_utc() + 5min;
    };
    if (auto cacheado = leer_cache(archivo, clave_fernet); vigente(cacheado)) return *cacheado;
    {
        // Looked at after the file, since it matters only when an earlier ticket could not be
        // written there.
        std::lock_guard lock(mem.mutex);
        if (auto it = mem.por_archivo.find(archivo.string());
            it != mem.por_archivo.end() && it->second.first == clave_fernet && vigente(it->second.second)) {
            return it->second.second;
        }
    }

    TicketAcceso ticket = iniciar_sesion(config, clave_pem, servicio);
    // The login has succeeded by now, so a failed write must not lose the ticket: WSAA may refuse
    // another while this one is valid. It is kept in memory and returned all the same.
    try {
        escribir_cache(archivo, clave_fernet, ticket);
        std::lock_guard lock(mem.mutex);
        // The file now holds the newer ticket, so an entry left by an earlier failed write is
        // dropped.
        mem.por_archivo.erase(archivo.string());
    } catch (const std::exception& e) {
        log_warning("No se pudo guardar el acceso de ARCA en {}: {}; se conserva en memoria.", archivo.string(),
                    e.what());
        std::lock_guard lock(mem.mutex);
        mem.por_archivo[archivo.string()] = {clave_fernet, ticket};
    }
    return ticket;
}

// Performs one login, without looking at any cache; obtener_ticket calls it with the file's lock
// held. Unreadable files, a key that does not match and an incomplete reply are
// std::runtime_error. A failed call, a reply that is not XML and an unsupported kind of key are
// ArcaNoDisponibleError.
TicketAcceso ArcaWsaaClient::iniciar_sesion(const FacturacionConfig& config, const std::string& clave_pem,
                                            const std::string& servicio) const {
    const std::string pedido = pedido_de_acceso(entorno_.reloj->ahora_utc(), servicio);
    const auto certificado_pem = leer_archivo(config.certificado_path);
    if (!certificado_pem) throw std::runtime_error("No se pudo leer el certificado de ARCA: " + config.certificado_path);
    const X509Ptr certificado = leer_certificado(*certificado_pem, config.certificado_path);
    const ClavePtr clave = leer_clave_rsa(clave_pem, config.clave_privada_path);
    // Finds a mismatched pair before anything is sent; ARCA would answer it with a refusal of the
    // signature.
    if (openssl_api().x509_check_private_key(certificado.get(), clave.get()) != 1) {
        // OpenSSL keeps its errors in a queue for each thread; left there, this one could be taken
        // for the failure of a later call.
        openssl_api().err_clear_error();
        throw std::runtime_error("La clave privada de ARCA no corresponde al certificado: " + config.clave_privada_path);
    }
    const std::string cms = base64(firmar_cms(pedido, certificado.get(), clave.get()));

    const std::string direccion = wsaa_wsdl_efectiva(config);
    // At least 30 seconds: a setting of 10 becomes 30, one of 60 stays.
    const auto timeout = std::chrono::seconds(std::max(config.timeout_segundos, 30));
    std::string respuesta;
    try {
        const SesionSoap sesion = crear_sesion();
        const ClienteSoap soap(direccion, sesion, timeout);
        const RespuestaSoap r = soap.llamar("loginCms", {{"in0", cms, {}}});
        // Takes the first child element and passes over whitespace nodes. Without one `respuesta`
        // stays empty, which the parse below refuses.
        for (auto n = r.resultado().first_child(); n; n = n.next_sibling()) {
            if (n.type() == pugi::node_element) {
                respuesta = texto_de(n);
                break;
            }
        }
    } catch (const std::exception& e) {
        // The technical cause and the address go to the log, while the exception carries the
        // sentence for the user.
        log_warning("WSAA ({}) falló al pedir acceso a '{}': {}", direccion, servicio, e.what());
        throw ArcaNoDisponibleError(motivo_de_falla(e));
    }

    pugi::xml_document doc;
    // The SOAP result is itself an XML document sent as text, hence this second parse.
    if (const auto leido = doc.load_string(respuesta.c_str()); !leido) {
        throw ArcaNoDisponibleError(std::string("WSAA devolvió una respuesta inválida: ") + leido.description());
    }
    const std::string token = texto_de(buscar_local(doc, "token"));
    const std::string sign = texto_de(buscar_local(doc, "sign"));
    const std::string vence = texto_de(buscar_local(doc, "expirationTime"));
    // All three are needed: token and sign to call the service, the expiry to judge the cached
    // ticket.
    if (token.empty() || sign.empty() || vence.empty()) {
        throw std::runtime_error("Respuesta de WSAA incompleta (falta token/sign/expirationTime)");
    }
    // Blanks around the time are removed first. An unreadable expiry is an error, because the
    // ticket's remaining time could not be checked.
    const auto expiracion = leer_iso8601(recortar(vence));
    if (!expiracion) throw std::runtime_error("Respuesta de WSAA con un vencimiento ilegible: " + vence);
    return TicketAcceso{token, sign, *expiracion};
}

}  // namespace varnel
