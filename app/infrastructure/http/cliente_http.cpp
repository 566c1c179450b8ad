/*
 * Sends HTTP requests through libcurl in three ways: with a fresh handle per call, with one handle
 * kept by a session, or with handles lent by a locked pool. Each path applies the options and
 * request to a handle, runs the transfer and turns curl failures into typed exceptions, while an
 * HTTP error status comes back as an ordinary response. Bodies go to bounded memory, to a file or
 * to a caller's receiver. Reused handles must be reset before they are configured, since they
 * still hold pointers to the previous call's locals. URL helpers for hosts, encoding and scheme
 * checks close the code.
 */
#include "infrastructure/http/cliente_http.h"

#include "infrastructure/http/api_curl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

namespace varnel {
namespace {

// Owns a curl handle together with the header list and the multipart form used with it. curl does
// not free those two with the handle, so the destructor does, also when a request ends in an
// exception. Copying is disabled because two owners would free the same pointers.
struct Easy {
    CURL* h = nullptr;
    curl_slist* cabeceras = nullptr;
    curl_mime* mime = nullptr;
    Easy() : h(curl_api().easy_init()) {
        if (!h) throw ErrorHttp("No se pudo iniciar el cliente HTTP");
    }
    ~Easy() {
        if (mime) curl_api().mime_free(mime);
        if (cabeceras) curl_api().slist_free_all(cabeceras);
        curl_api().easy_cleanup(h);
    }
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;
};

// What an answer may keep in memory; past it the transfer stops (curl's write error).
struct Limite {
    std::size_t usados = 0;
    bool excedido = false;
    // Compares against the room left instead of adding first, so the sum cannot overflow; this
    // holds because usados never passes the maximum, which must be the same on each call. With a
    // maximum of 10 and 8 used, a block of 3 is refused and usados stays at 8. Once exceeded,
    // later blocks are refused too.
    bool admite(std::size_t n, std::size_t maximo) {
        if (n > maximo - usados) excedido = true;
        else usados += n;
        return !excedido;
    }
};

struct CuerpoTexto {
    std::string texto;
    Limite limite;
};

size_t escribir_en_texto(char* datos, size_t tam, size_t n, void* destino) {
    auto* cuerpo = static_cast<CuerpoTexto*>(destino);
    // Returning fewer bytes than were offered makes curl abort the transfer; the flag in the limit
    // later tells this case from other write errors.
    if (!cuerpo->limite.admite(tam * n, MAX_BYTES_RESPUESTA)) return 0;
    cuerpo->texto.append(datos, tam * n);
    return tam * n;
}

struct ArchivoDestino {
    std::FILE* f = nullptr;
};

size_t escribir_en_archivo(char* datos, size_t tam, size_t n, void* destino) {
    auto* a = static_cast<ArchivoDestino*>(destino);
    // fwrite counts whole items, so the product is the number of bytes written. A full disk gives
    // a smaller figure, and curl stops with a write error.
    return std::fwrite(datos, tam, n, a->f) * tam;
}

struct Cabeceras {
    std::map<std::string, std::string>* mapa;
    Limite limite;
};

// curl calls this once per header line, the status line included. The size limit covers the whole
// transfer, so headers of followed redirects count towards it and land in the same map.
size_t leer_cabecera(char* datos, size_t tam, size_t n, void* destino) {
    auto* cabeceras = static_cast<Cabeceras*>(destino);
    if (!cabeceras->limite.admite(tam * n, MAX_BYTES_CABECERAS)) return 0;
    auto* mapa = cabeceras->mapa;
    std::string linea(datos, tam * n);
    auto dos_puntos = linea.find(':');
    // Status and blank lines have no colon and are skipped. "Content-Type: text/html\r\n" is
    // stored as "content-type" with "text/html"; a repeated name keeps its last value.
    if (dos_puntos != std::string::npos) {
        std::string nombre = linea.substr(0, dos_puntos);
        std::transform(nombre.begin(), nombre.end(), nombre.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string valor = linea.substr(dos_puntos + 1);
        auto ini = valor.find_first_not_of(" \t");
        auto fin = valor.find_last_not_of(" \t\r\n");
        (*mapa)[nombre] = ini == std::string::npos ? "" : valor.substr(ini, fin - ini + 1);
    }
    return tam * n;
}

int informar_progreso(void* datos, curl_off_t total, curl_off_t recibido, curl_off_t, curl_off_t) {
    auto* p = static_cast<ClienteHttp::Progreso*>(datos);
    // An empty callback lets the transfer go on. The total is 0 while curl does not know the size.
    if (*p && !(*p)(static_cast<std::uint64_t>(recibido), static_cast<std::uint64_t>(total))) {
        return 1;  // cancels the transfer
    }
    return 0;
}

// Options pass through a variadic function pointer, which converts nothing, so numbers need the
// exact type curl reads: hence 1L and the casts to long and curl_off_t. curl copies option
// strings, but not the request body or the header list, so both the request and the Easy must
// outlive the transfer.
void configurar(Easy& e, const OpcionesHttp& o, const PeticionHttp& p) {
    curl_api().easy_setopt(e.h, CURLOPT_URL, p.url.c_str());
    curl_api().easy_setopt(e.h, CURLOPT_NOSIGNAL, 1L);
    curl_api().easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "http,https");
    // The first URL may be plain http, but a redirect may lead only to https; curl fails the
    // transfer otherwise. With 0 a 3xx answer is returned to the caller as it came.
    if (o.redirecciones_https > 0) {
        curl_api().easy_setopt(e.h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_api().easy_setopt(e.h, CURLOPT_MAXREDIRS, static_cast<long>(o.redirecciones_https));
        curl_api().easy_setopt(e.h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    } else {
        curl_api().easy_setopt(e.h, CURLOPT_FOLLOWLOCATION, 0L);
    }
    curl_api().easy_setopt(e.h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_api().easy_setopt(e.h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_api().easy_setopt(e.h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.timeout_conexion.count()));
    curl_api().easy_setopt(e.h, CURLOPT_TIMEOUT_MS, static_cast<long>(o.timeout_total.count()));
    // Set on every request: pooled handles keep their options.
    curl_api().easy_setopt(e.h, CURLOPT_LOW_SPEED_LIMIT, o.timeout_sin_datos.count() > 0 ? 1L : 0L);
    curl_api().easy_setopt(e.h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(o.timeout_sin_datos.count()));
    // Empty settings leave curl's defaults in force, as does a minimum version other than "1.2" or
    // "1.3".
    if (!o.tls.ca_archivo.empty()) curl_api().easy_setopt(e.h, CURLOPT_CAINFO, o.tls.ca_archivo.c_str());
    if (o.tls.version_minima == "1.2") curl_api().easy_setopt(e.h, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    if (o.tls.version_minima == "1.3") curl_api().easy_setopt(e.h, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_3);
    if (!o.tls.cifrados.empty()) curl_api().easy_setopt(e.h, CURLOPT_SSL_CIPHER_LIST, o.tls.cifrados.c_str());

    for (const auto& [nombre, valor] : p.cabeceras) {
        e.cabeceras = curl_api().slist_append(e.cabeceras, (nombre + ": " + valor).c_str());
    }
    if (p.bearer) {
        e.cabeceras = curl_api().slist_append(e.cabeceras, ("Authorization: Bearer " + *p.bearer).c_str());
    }
    if (!p.tipo_contenido.empty()) {
        e.cabeceras = curl_api().slist_append(e.cabeceras, ("Content-Type: " + p.tipo_contenido).c_str());
    }
    // No "Expect: 100-continue" round trip on uploads.
    e.cabeceras = curl_api().slist_append(e.cabeceras, "Expect:");
    curl_api().easy_setopt(e.h, CURLOPT_HTTPHEADER, e.cabeceras);

    if (p.metodo == "GET") {
        curl_api().easy_setopt(e.h, CURLOPT_HTTPGET, 1L);
    } else if (p.metodo == "HEAD") {
        // Naming HEAD as a custom method would leave curl waiting for a body that never comes.
        curl_api().easy_setopt(e.h, CURLOPT_NOBODY, 1L);
    } else {
        curl_api().easy_setopt(e.h, CURLOPT_CUSTOMREQUEST, p.metodo.c_str());
        // A multipart form must already be in the handle here: setting POSTFIELDS as well would
        // make two competing bodies. The size is passed explicitly so that a body with zero bytes
        // is not cut short.
        if (!e.mime) {
            curl_api().easy_setopt(e.h, CURLOPT_POSTFIELDS, p.cuerpo.data());
            curl_api().easy_setopt(e.h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.cuerpo.size()));
        }
    }
}

// Runs the transfer; `cuerpo`, when the body is kept in memory, receives it.
RespuestaHttp ejecutar(Easy& e, RespuestaHttp r, CuerpoTexto* cuerpo = nullptr, const char* error_extra = nullptr) {
    char error[CURL_ERROR_SIZE] = {0};
    curl_api().easy_setopt(e.h, CURLOPT_ERRORBUFFER, error);
    Cabeceras cabeceras{&r.cabeceras, {}};
    curl_api().easy_setopt(e.h, CURLOPT_HEADERFUNCTION, leer_cabecera);
    curl_api().easy_setopt(e.h, CURLOPT_HEADERDATA, &cabeceras);
    if (cuerpo) {
        curl_api().easy_setopt(e.h, CURLOPT_WRITEFUNCTION, escribir_en_texto);
        curl_api().easy_setopt(e.h, CURLOPT_WRITEDATA, cuerpo);
    }
    // The callbacks run inside this call, so pointers to locals such as the header struct are
    // valid until it returns. A reused handle still holds them afterwards, until the next reset.
    CURLcode rc = curl_api().easy_perform(e.h);
    // The buffer dies with this frame; a reused handle must not keep pointing at it.
    curl_api().easy_setopt(e.h, CURLOPT_ERRORBUFFER, nullptr);
    // Limits are tested before the curl code because exceeding one also shows up as a write error,
    // which would otherwise be reported as a general failure.
    if (cabeceras.limite.excedido)
        throw RespuestaDemasiadoGrandeError("Las cabeceras de la respuesta superan " +
                                            std::to_string(MAX_BYTES_CABECERAS) + " bytes");
    if (cuerpo && cuerpo->limite.excedido)
        throw RespuestaDemasiadoGrandeError("La respuesta supera " + std::to_string(MAX_BYTES_RESPUESTA) +
                                            " bytes");
    if (rc != CURLE_OK) {
        // curl may leave the buffer empty; the generic text for the code is used then.
        std::string texto = error[0] ? error : curl_api().easy_strerror(rc);
        if (error_extra) texto += std::string(": ") + error_extra;
        // Timeouts, and failures to reach or keep talking to the server, get their own exception
        // types so callers can tell them from other errors.
        switch (rc) {
            case CURLE_OPERATION_TIMEDOUT:
                throw ErrorHttpTimeout(texto);
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_CONNECT:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SEND_ERROR:
            case CURLE_RECV_ERROR:
            case CURLE_GOT_NOTHING:
            case CURLE_PARTIAL_FILE:
                throw ErrorHttpConexion(texto);
            default:
                throw ErrorHttp(texto);
        }
    }
    // Reached for any completed exchange, so a 404 or 500 is returned, not thrown.
    curl_api().easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &r.estado);
    return r;
}

}  // namespace

ClienteHttp::ClienteHttp(OpcionesHttp opciones) : opciones_(std::move(opciones)) {}

namespace {

RespuestaHttp enviar_con(Easy& e, const OpcionesHttp& opciones, const PeticionHttp& peticion) {
    configurar(e, opciones, peticion);
    CuerpoTexto cuerpo;
    RespuestaHttp r = ejecutar(e, RespuestaHttp{}, &cuerpo);
    r.cuerpo = std::move(cuerpo.texto);
    return r;
}

}  // namespace

RespuestaHttp ClienteHttp::enviar(const PeticionHttp& peticion) const {
    // The handle lives for this one call, so no connection is reused between requests.
    Easy e;
    return enviar_con(e, opciones_, peticion);
}

struct SesionHttp::Manija {
    Easy easy;
};

SesionHttp::SesionHttp(OpcionesHttp opciones) : opciones_(std::move(opciones)) {
    manija_ = std::make_unique<Manija>();
}

SesionHttp::~SesionHttp() = default;

namespace {

// Clears the previous request's options; the open connections stay in the handle.
void reiniciar(Easy& e) {
    curl_api().easy_reset(e.h);
    if (e.cabeceras) {
        curl_api().slist_free_all(e.cabeceras);
        e.cabeceras = nullptr;
    }
}

}  // namespace

// Resetting first removes the last request's options and header list but keeps the connection for
// reuse. The single handle has no lock, so a session must run one request at a time.
RespuestaHttp SesionHttp::enviar(const PeticionHttp& peticion) {
    Easy& e = manija_->easy;
    reiniciar(e);
    return enviar_con(e, opciones_, peticion);
}

struct PoolHttp::Manijas {
    std::mutex mutex;
    std::vector<std::unique_ptr<Easy>> libres;

    // Takes the handle returned last. A new one is created outside the lock, so other threads do
    // not wait for it.
    std::unique_ptr<Easy> tomar() {
        {
            std::lock_guard lock(mutex);
            if (!libres.empty()) {
                auto e = std::move(libres.back());
                libres.pop_back();
                return e;
            }
        }
        return std::make_unique<Easy>();
    }

    void devolver(std::unique_ptr<Easy> e) {
        std::lock_guard lock(mutex);
        // Beyond MAX_LIBRES the handle is not stored and is destroyed with its connections.
        if (libres.size() < MAX_LIBRES) libres.push_back(std::move(e));
    }
};

PoolHttp::PoolHttp() : manijas_(std::make_unique<Manijas>()) {}

PoolHttp::~PoolHttp() = default;

RespuestaHttp PoolHttp::enviar(const PeticionHttp& peticion, const OpcionesHttp& opciones) {
    // The destructor gives the handle back on every exit, exceptions included. The lock is held
    // only while taking and returning, so concurrent requests run on separate handles.
    struct Prestada {
        Manijas& manijas;
        std::unique_ptr<Easy> easy;
        ~Prestada() { manijas.devolver(std::move(easy)); }
    } prestada{*manijas_, manijas_->tomar()};
    reiniciar(*prestada.easy);
    return enviar_con(*prestada.easy, opciones, peticion);
}

namespace {

// The body of a 2xx answer goes to the receiver; any other stays in memory, bounded.
struct CuerpoRecibido {
    CURL* h;
    const PoolHttp::Receptor* receptor;
    CuerpoTexto en_memoria;
    bool decidido = false;
    bool a_receptor = false;
    std::uint64_t total = 0;
    bool detenido = false;
};

size_t escribir_en_receptor(char* datos, size_t tam, size_t n, void* destino) {
    auto* c = static_cast<CuerpoRecibido*>(destino);
    // The status is known by the time the first body block arrives, so the destination is chosen
    // once, there. An unknown length is reported by curl as -1 and reaches the receiver as 0. An
    // answer without a body never gets here, and the receiver is not called.
    if (!c->decidido) {
        c->decidido = true;
        long estado = 0;
        curl_api().easy_getinfo(c->h, CURLINFO_RESPONSE_CODE, &estado);
        c->a_receptor = estado >= 200 && estado < 300;
        curl_off_t largo = -1;
        curl_api().easy_getinfo(c->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &largo);
        c->total = largo > 0 ? static_cast<std::uint64_t>(largo) : 0;
    }
    if (!c->a_receptor) return escribir_en_texto(datos, tam, n, &c->en_memoria);
    if (!(*c->receptor)(datos, tam * n, c->total)) {
        // Records that the receiver asked to stop, since curl will see only a write error.
        c->detenido = true;
        return 0;
    }
    return tam * n;
}

}  // namespace

RespuestaHttp PoolHttp::recibir(const PeticionHttp& peticion, const OpcionesHttp& opciones, const Receptor& receptor) {
    struct Prestada {
        Manijas& manijas;
        std::unique_ptr<Easy> easy;
        ~Prestada() { manijas.devolver(std::move(easy)); }
    } prestada{*manijas_, manijas_->tomar()};
    Easy& e = *prestada.easy;
    reiniciar(e);
    configurar(e, opciones, peticion);
    CuerpoRecibido cuerpo{e.h, &receptor, {}};
    curl_api().easy_setopt(e.h, CURLOPT_WRITEFUNCTION, escribir_en_receptor);
    curl_api().easy_setopt(e.h, CURLOPT_WRITEDATA, &cuerpo);
    RespuestaHttp r;
    try {
        // No text body is passed, so that the write callback set above is not replaced.
        r = ejecutar(e, RespuestaHttp{});
    } catch (const ErrorHttp&) {
        // A stop by the receiver and an oversized error body both arrive as curl write errors; the
        // flags give them their own messages. Anything else is rethrown with its type intact.
        if (cuerpo.detenido) throw ErrorHttp("La recepción de la respuesta se detuvo");
        if (cuerpo.en_memoria.limite.excedido)
            throw RespuestaDemasiadoGrandeError("La respuesta supera " + std::to_string(MAX_BYTES_RESPUESTA) +
                                                " bytes");
        throw;
    }
    // Empty after a 2xx answer, whose bytes went to the receiver; otherwise it holds the error
    // body.
    r.cuerpo = std::move(cuerpo.en_memoria.texto);
    return r;
}

// Parsing with exceptions off turns invalid JSON into a non-object. {"detail": "x"} gives "x", any
// other non-empty body is returned whole, and an empty one with status 404 gives "Error 404".
std::string detalle_respuesta(const RespuestaHttp& respuesta) {
    const auto json = nlohmann::json::parse(respuesta.cuerpo, nullptr, false);
    if (json.is_object()) {
        const auto d = json.find("detail");
        if (d != json.end() && d->is_string()) return d->get<std::string>();
    }
    if (!respuesta.cuerpo.empty()) return respuesta.cuerpo;
    return "Error " + std::to_string(respuesta.estado);
}

RespuestaHttp ClienteHttp::get(const std::string& url, const std::optional<std::string>& bearer) const {
    PeticionHttp p;
    p.url = url;
    p.bearer = bearer;
    p.cabeceras.emplace_back("Accept", "application/json");
    return enviar(p);
}

RespuestaHttp ClienteHttp::post_json(const std::string& url, const std::string& json,
                                     const std::optional<std::string>& bearer) const {
    PeticionHttp p;
    p.metodo = "POST";
    p.url = url;
    p.bearer = bearer;
    p.cuerpo = json;
    p.tipo_contenido = "application/json";
    p.cabeceras.emplace_back("Accept", "application/json");
    return enviar(p);
}

RespuestaHttp ClienteHttp::subir_multipart(const std::string& url,
                                           const std::vector<ParteMultipart>& partes,
                                           const std::optional<std::string>& bearer) const {
    Easy e;
    // Stored in the Easy before configuring, which then leaves the plain body out; the Easy also
    // frees the form if a part fails below.
    e.mime = curl_api().mime_init(e.h);
    for (const auto& parte : partes) {
        curl_mimepart* mp = curl_api().mime_addpart(e.mime);
        curl_api().mime_name(mp, parte.nombre.c_str());
        if (!parte.archivo.empty()) {
            if (curl_api().mime_filedata(mp, parte.archivo.c_str()) != CURLE_OK) {
                throw ErrorHttp("No se pudo leer " + parte.archivo);
            }
        } else {
            curl_api().mime_data(mp, parte.contenido.data(), parte.contenido.size());
        }
        // Has to follow the file data call, which sets the sent name from the path; this one
        // replaces it.
        if (!parte.nombre_archivo.empty()) curl_api().mime_filename(mp, parte.nombre_archivo.c_str());
        if (!parte.tipo.empty()) curl_api().mime_type(mp, parte.tipo.c_str());
    }
    PeticionHttp p;
    p.metodo = "POST";
    p.url = url;
    p.bearer = bearer;
    // The request leaves its content type empty because curl writes the multipart header itself,
    // with the boundary it generates.
    configurar(e, opciones_, p);
    curl_api().easy_setopt(e.h, CURLOPT_MIMEPOST, e.mime);
    CuerpoTexto cuerpo;
    RespuestaHttp r = ejecutar(e, RespuestaHttp{}, &cuerpo);
    r.cuerpo = std::move(cuerpo.texto);
    return r;
}

RespuestaHttp ClienteHttp::descargar(const std::string& url, const std::string& destino,
                                     const std::optional<std::string>& bearer,
                                     Progreso progreso) const {
    // Data goes to a neighbouring file that is renamed only once complete, so an existing
    // destination is untouched by a failed transfer.
    const std::string parcial = destino + ".parcial";
    ArchivoDestino archivo;
    archivo.f = std::fopen(parcial.c_str(), "wb");
    if (!archivo.f) throw ErrorHttp("No se pudo escribir " + parcial);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> cierre(archivo.f, &std::fclose);

    Easy e;
    PeticionHttp p;
    p.url = url;
    p.bearer = bearer;
    configurar(e, opciones_, p);
    curl_api().easy_setopt(e.h, CURLOPT_WRITEFUNCTION, escribir_en_archivo);
    curl_api().easy_setopt(e.h, CURLOPT_WRITEDATA, &archivo);
    // curl calls the progress function only when NOPROGRESS is 0.
    curl_api().easy_setopt(e.h, CURLOPT_NOPROGRESS, 0L);
    curl_api().easy_setopt(e.h, CURLOPT_XFERINFOFUNCTION, informar_progreso);
    curl_api().easy_setopt(e.h, CURLOPT_XFERINFODATA, &progreso);
    RespuestaHttp r;
    try {
        r = ejecutar(e, RespuestaHttp{});
    } catch (...) {
        // The file is closed before removal because Windows does not delete a file that is open
        // this way.
        cierre.reset();
        std::error_code ec;
        std::filesystem::remove(parcial, ec);
        throw;
    }
    // Flushing brings out write errors still hidden in the buffer while the file can still be
    // discarded.
    const bool escrito = std::fflush(archivo.f) == 0;
    cierre.reset();
    std::error_code ec;
    // An unsuccessful status is returned without throwing and without a body, since its bytes went
    // to the discarded file; a failed flush throws whatever the status.
    if (!r.ok() || !escrito) {
        std::filesystem::remove(parcial, ec);
        if (!escrito) throw ErrorHttp("No se pudo escribir " + destino);
        return r;
    }
    std::filesystem::rename(parcial, destino, ec);
    if (ec) {
        std::filesystem::remove(parcial, ec);
        throw ErrorHttp("No se pudo escribir " + destino);
    }
    return r;
}

namespace {

// Lets curl split the URL, so user, port and path are left out, and lower-cases the host for
// comparison. A URL that curl cannot parse gives an empty string.
std::string host_de(const std::string& url) {
    CURLU* u = curl_api().url();
    std::string host;
    if (curl_api().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* h = nullptr;
        if (curl_api().url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) {
            host = h;
            curl_api().free(h);
        }
    }
    curl_api().url_cleanup(u);
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

}  // namespace

std::string host_de_url(const std::string& url) { return host_de(url); }

namespace {

std::string esquema_de(const std::string& url) {
    auto pos = url.find("://");
    // Without "://" the empty result matches neither http nor https.
    if (pos == std::string::npos) return {};
    std::string s = url.substr(0, pos);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// Keeps letters, digits and - . _ ~ and writes each other byte as % and two hex digits: a space
// becomes %20 and a UTF-8 "é" becomes %C3%A9. "/" is encoded too, so it suits one component, not a
// whole URL.
std::string codificar_url(const std::string& texto) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string r;
    r.reserve(texto.size());
    for (unsigned char c : texto) {
        const bool alfanumerico = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (alfanumerico || c == '-' || c == '.' || c == '_' || c == '~') {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += HEX[c >> 4];
            r += HEX[c & 0x0F];
        }
    }
    return r;
}

bool es_host_loopback(const std::string& url) {
    const std::string host = host_de(url);
    // curl keeps the brackets of an IPv6 host; the bare form is accepted as well.
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    // 127.0.0.0/8 written as a dotted quad.
    if (host.rfind("127.", 0) != 0) return false;
    // Starts at 1 because three dots separate four parts. A name such as "127.example" fails at
    // its first letter, so the prefix alone is not enough.
    int partes = 1;
    for (char c : host) {
        if (c == '.') ++partes;
        else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return partes == 4;
}

// Accepts https when a host can be read from the URL, and http only towards the local machine. A
// missing scheme or any other one gives false; upper-case schemes work because they are lowered
// first.
bool es_url_segura(const std::string& url) {
    const std::string esquema = esquema_de(url);
    if (esquema == "https") return !host_de(url).empty();
    return esquema == "http" && es_host_loopback(url);
}

}  // namespace varnel
