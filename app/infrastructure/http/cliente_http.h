#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel {

// Transport failure: no connection, time-out, TLS refusal, unwritable download target.
// The message is technical (for the log and for the lead-in of a domain error).
class ErrorHttp : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// No answer within the time-out (of the connection or of the transfer).
class ErrorHttpTimeout : public ErrorHttp {
public:
    using ErrorHttp::ErrorHttp;
};
// The connection could not be made or broke: unknown host, refused, TLS handshake or peer
// verification failed, link dropped before the answer was complete.
class ErrorHttpConexion : public ErrorHttp {
public:
    using ErrorHttp::ErrorHttp;
};

// An answer larger than what a text answer may hold in memory: refused before it is parsed, as
// an answer that cannot be read (not as a failure to reach the server).
class RespuestaDemasiadoGrandeError : public ErrorHttp {
public:
    using ErrorHttp::ErrorHttp;
};

// The most a text answer (JSON, XML) may hold; a larger one is refused. Downloads stream to
// their file and have no such bound.
inline constexpr std::size_t MAX_BYTES_RESPUESTA = std::size_t{8} << 20;  // 8 MiB
// The most the answer's headers may take together.
inline constexpr std::size_t MAX_BYTES_CABECERAS = std::size_t{1} << 20;  // 1 MiB

struct OpcionesTls {
    std::string ca_archivo;          // extra trust anchors (tests use a test CA); empty: system store
    std::string version_minima;      // "1.2", "1.3" or empty for the library default
    std::string cifrados;            // OpenSSL cipher list, empty for the default
};

struct OpcionesHttp {
    std::chrono::milliseconds timeout_conexion{10000};
    std::chrono::milliseconds timeout_total{30000};  // 0: no limit (long downloads)
    // A transfer that receives nothing for this long fails as a time-out; 0: no such limit.
    std::chrono::seconds timeout_sin_datos{0};
    // Redirects followed at most, each only to an https:// address; 0: none is followed.
    int redirecciones_https = 0;
    OpcionesTls tls;
};

struct RespuestaHttp {
    long estado = 0;
    std::string cuerpo;
    std::map<std::string, std::string> cabeceras;  // names in lower case

    bool ok() const { return estado >= 200 && estado < 300; }
};

struct ParteMultipart {
    std::string nombre;
    std::string contenido;       // used when archivo is empty
    std::string archivo;         // path of a file to send
    std::string nombre_archivo;  // file name announced to the server (optional)
    std::string tipo;            // content type (optional)
};

struct PeticionHttp {
    std::string metodo = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> cabeceras;
    std::optional<std::string> bearer;  // sent as "Authorization: Bearer ..."; never logged
    std::string cuerpo;
    std::string tipo_contenido;  // Content-Type of cuerpo
};

// The project's one HTTP client, on libcurl. TLS verification is always on.
class ClienteHttp {
public:
    explicit ClienteHttp(OpcionesHttp opciones = {});

    const OpcionesHttp& opciones() const { return opciones_; }

    // Any method; the body is sent as given. Throws ErrorHttp on transport failure, and
    // RespuestaDemasiadoGrandeError when the answer's body passes MAX_BYTES_RESPUESTA or its
    // headers MAX_BYTES_CABECERAS; an HTTP error status is a normal answer.
    RespuestaHttp enviar(const PeticionHttp& peticion) const;

    RespuestaHttp get(const std::string& url, const std::optional<std::string>& bearer = {}) const;
    RespuestaHttp post_json(const std::string& url, const std::string& json,
                            const std::optional<std::string>& bearer = {}) const;
    RespuestaHttp subir_multipart(const std::string& url, const std::vector<ParteMultipart>& partes,
                                  const std::optional<std::string>& bearer = {}) const;

    // Streams the body to `destino` (written to "<destino>.parcial" and renamed on success).
    // `progreso` receives (bytes received, total or 0 when unknown); answering false cancels.
    using Progreso = std::function<bool(std::uint64_t, std::uint64_t)>;
    RespuestaHttp descargar(const std::string& url, const std::string& destino,
                            const std::optional<std::string>& bearer = {},
                            Progreso progreso = {}) const;

private:
    OpcionesHttp opciones_;
};

// The host of a URL in lower case, without its port; "" when the URL cannot be read.
std::string host_de_url(const std::string& url);
// One connection kept open and reused by every request of the session (while the server keeps
// it alive). TLS verification is always on. Not for use by two threads at once.
class SesionHttp {
public:
    explicit SesionHttp(OpcionesHttp opciones = {});
    ~SesionHttp();
    SesionHttp(const SesionHttp&) = delete;
    SesionHttp& operator=(const SesionHttp&) = delete;

    const OpcionesHttp& opciones() const { return opciones_; }

    // As ClienteHttp::enviar.
    RespuestaHttp enviar(const PeticionHttp& peticion);

private:
    struct Manija;
    OpcionesHttp opciones_;
    std::unique_ptr<Manija> manija_;
};

// Open connections shared by every thread for the life of the object: each request takes an
// idle handle (with the connections it keeps alive) or makes a new one, and hands it back when it
// is done, so concurrent requests never share a handle. Options come with each request, so a
// changed address, time-out or trust anchor counts from the next call. TLS verification is
// always on.
class PoolHttp {
public:
    // Handles kept idle at most; more may be in use at once.
    static constexpr std::size_t MAX_LIBRES = 8;

    PoolHttp();
    ~PoolHttp();
    PoolHttp(const PoolHttp&) = delete;
    PoolHttp& operator=(const PoolHttp&) = delete;

    // As ClienteHttp::enviar.
    RespuestaHttp enviar(const PeticionHttp& peticion, const OpcionesHttp& opciones);

    // Receives the body of a 2xx answer in chunks, as it arrives: (bytes, their count, the
    // announced Content-Length or 0 when there is none). Answering false stops the transfer with
    // ErrorHttp. The body of any other answer is kept in `cuerpo` as `enviar` keeps it.
    using Receptor = std::function<bool(const char* datos, std::size_t n, std::uint64_t total)>;
    RespuestaHttp recibir(const PeticionHttp& peticion, const OpcionesHttp& opciones, const Receptor& receptor);

private:
    struct Manijas;
    std::unique_ptr<Manijas> manijas_;
};

// The error text of a failed answer: the string `detail` of a JSON object body, else the body
// when it is not empty, else "Error " and the status.
std::string detalle_respuesta(const RespuestaHttp& respuesta);

// Percent-encodes every byte but letters, digits and "-._~" (a path segment or a query value).
std::string codificar_url(const std::string& texto);

// True when the URL's host is a loopback address (127.0.0.0/8, ::1, localhost).
bool es_host_loopback(const std::string& url);
// True for https:// URLs, or http:// ones whose host is a loopback address.
bool es_url_segura(const std::string& url);

}  // namespace varnel
