#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel {

// One request as the HTTP layer read it.
struct SolicitudApi {
    std::string metodo;    // "GET", "POST", ...
    std::string objetivo;  // the request target as sent: path and query, escapes kept
    std::vector<std::pair<std::string, std::string>> cabeceras;  // names in lower case
    std::string cuerpo;
    std::string direccion_cliente;  // the peer's IP address

    // The first header of that name (given in lower case), or none.
    std::optional<std::string_view> cabecera(std::string_view nombre) const;
};

// One answer.
struct RespuestaApi {
    int estado = 200;
    std::string tipo_contenido = "application/json";
    std::string cuerpo;
    std::vector<std::pair<std::string, std::string>> cabeceras;  // beside the content type and length
};

struct OpcionesServidorHttp {
    // Bodies above this many bytes are refused before they are read.
    std::size_t limite_cuerpo = std::size_t{64} << 10;
    std::size_t limite_cabeceras = std::size_t{16} << 10;
    // Threads running the connections and the handler; 0: one per processor, at least 4.
    unsigned hilos = 0;
    // A connection that sends nothing for this long is closed.
    std::chrono::seconds inactividad{120};
    // Name of the first thread (the others take it with a number); at most 15 characters.
    std::string nombre_hilo = "servidor-http";
    // The answer to a request the layer refuses itself: 400 (unreadable), 413 (body too large),
    // 431 (headers too large). Unset: the status with an empty body.
    std::function<RespuestaApi(int estado)> rechazo;
};

// A small HTTP/1.1 server over Boost.Beast. Connections are served asynchronously: a connection
// that stays open without sending anything holds no thread, so idle keep-alive phones never
// make another request wait. Each request runs the handler on one of the server's threads; the
// handler may block (data base, printers) and must not throw.
class ServidorHttp {
public:
    using Manejador = std::function<RespuestaApi(const SolicitudApi&)>;

    explicit ServidorHttp(Manejador manejador, OpcionesServidorHttp opciones = {});
    ~ServidorHttp();  // stops it, waiting up to 3 seconds
    ServidorHttp(const ServidorHttp&) = delete;
    ServidorHttp& operator=(const ServidorHttp&) = delete;

    // Binds and listens on `host` (an IP address or a name) and `puerto` (0: any free port).
    // Throws std::runtime_error when the address cannot be used (port in use, unknown host).
    void escuchar(const std::string& host, int puerto);
    // The port it listens on; 0 before `escuchar`.
    int puerto() const;

    // Starts the threads after `escuchar`; returns at once. A failure outside any request is
    // logged and the server goes on.
    void arrancar();

    // Stops accepting, closes the idle connections and lets the requests in course finish and
    // answer; waits up to `espera` for the threads. True when they all ended; otherwise they
    // are stopped at their next step and left to end on their own. A server never started
    // returns true at once.
    bool detener(std::chrono::milliseconds espera);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace varnel
