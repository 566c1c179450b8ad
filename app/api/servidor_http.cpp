#include "api/servidor_http.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "log/log.h"

namespace varnel {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

std::optional<std::string_view> SolicitudApi::cabecera(std::string_view nombre) const {
    for (const auto& [clave, valor] : cabeceras)
        if (clave == nombre) return std::string_view(valor);
    return std::nullopt;
}

namespace {

// What a refused connection still reads, after its answer, before it closes: enough for the
// peer to take the answer instead of a reset.
constexpr std::size_t MAX_DESCARTE = std::size_t{1} << 20;
constexpr std::chrono::seconds ESPERA_DESCARTE{2};

std::string minusculas(std::string_view texto) {
    std::string r(texto);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

void nombrar_hilo(const std::string& nombre) {
    // The kernel keeps 15 characters.
    pthread_setname_np(pthread_self(), nombre.substr(0, 15).c_str());
}

}  // namespace

class Sesion;

// Owns the io_context and so, through the handlers waiting in it, every connection. Handlers
// refer to it by plain reference: they run only on its threads, which hold it, and those left
// unrun when it goes are destroyed with the io_context, before the members they use. Nothing
// they own refers back to it, so no cycle keeps it alive.
struct ServidorHttp::Impl {
    Impl(Manejador m, OpcionesServidorHttp o) : manejador(std::move(m)), opciones(std::move(o)) {}

    // Declared before the io_context: a connection destroyed with it still leaves the list.
    Manejador manejador;
    OpcionesServidorHttp opciones;
    int puerto = 0;
    std::atomic<bool> parando{false};
    bool arrancado = false;
    std::vector<std::thread> hilos;

    std::mutex mutex_sesiones;
    std::unordered_map<Sesion*, std::weak_ptr<Sesion>> sesiones;

    std::mutex mutex_fin;
    std::condition_variable fin;
    unsigned hilos_vivos = 0;

    net::io_context ioc;
    // Keeps the threads running, even with no connection left, until `detener` has handed every
    // connection its close: an io_context that runs out of work stops for good, and what is
    // posted to it afterwards never runs.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> trabajo;
    // The acceptor and its retry timer live on one strand, where `detener` closes them too.
    tcp::acceptor acceptor{net::make_strand(ioc)};
    net::steady_timer reintento{acceptor.get_executor()};

    void aceptar();
    void cerrar_inactivas();
    RespuestaApi rechazo(int estado) const {
        if (opciones.rechazo) return opciones.rechazo(estado);
        RespuestaApi r;
        r.estado = estado;
        r.tipo_contenido = "text/plain";
        return r;
    }
};

// One connection: reads a request, answers it, and waits for the next one while it stays open.
// Everything of a connection runs on its own strand.
class Sesion : public std::enable_shared_from_this<Sesion> {
public:
    Sesion(tcp::socket&& socket, ServidorHttp::Impl& servidor) : stream_(std::move(socket)), servidor_(servidor) {
        beast::error_code ec;
        const auto remoto = stream_.socket().remote_endpoint(ec);
        if (!ec) direccion_ = remoto.address().to_string();
    }

    ~Sesion() {
        std::lock_guard lock(servidor_.mutex_sesiones);
        servidor_.sesiones.erase(this);
    }

    void iniciar() {
        {
            std::lock_guard lock(servidor_.mutex_sesiones);
            servidor_.sesiones.emplace(this, weak_from_this());
        }
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->leer(); });
    }

    // Closes the connection when it is waiting for a request (on its strand).
    void cerrar_si_inactiva() {
        net::post(stream_.get_executor(), [self = shared_from_this()] {
            if (!self->ocupada_) self->cerrar();
        });
    }

private:
    void leer() {
        if (servidor_.parando) return cerrar();
        ocupada_ = false;
        parser_.emplace();
        parser_->body_limit(servidor_.opciones.limite_cuerpo);
        parser_->header_limit(static_cast<std::uint32_t>(servidor_.opciones.limite_cabeceras));
        stream_.expires_after(servidor_.opciones.inactividad);
        http::async_read_header(stream_, buffer_, *parser_,
                                beast::bind_front_handler(&Sesion::al_leer_cabecera, shared_from_this()));
    }

    void al_leer_cabecera(beast::error_code ec, std::size_t) {
        ocupada_ = true;
        if (ec) return al_fallar(ec);
        const auto& req = parser_->get();
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            auto continuar = std::make_shared<http::response<http::empty_body>>(http::status::continue_, req.version());
            http::async_write(stream_, *continuar, [self = shared_from_this(), continuar](beast::error_code e, std::size_t) {
                if (e) return self->cerrar();
                self->leer_cuerpo();
            });
            return;
        }
        leer_cuerpo();
    }

    void leer_cuerpo() {
        http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Sesion::al_leer, shared_from_this()));
    }

    void al_fallar(beast::error_code ec) {
        if (ec == http::error::body_limit) return responder(servidor_.rechazo(413), false, true);
        if (ec == http::error::header_limit) return responder(servidor_.rechazo(431), false, true);
        // A request that is not HTTP gets its 400; a connection that broke or went quiet is closed.
        if (ec.category() == http::make_error_code(http::error::bad_version).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message) {
            return responder(servidor_.rechazo(400), false, true);
        }
        cerrar();
    }

    void al_leer(beast::error_code ec, std::size_t) {
        if (ec) return al_fallar(ec);
        auto& req = parser_->get();
        SolicitudApi solicitud;
        solicitud.metodo = std::string(req.method_string());
        solicitud.objetivo = std::string(req.target());
        solicitud.cabeceras.reserve(8);
        for (const auto& campo : req) {
            const auto nombre = campo.name_string();
            solicitud.cabeceras.emplace_back(minusculas(std::string_view(nombre.data(), nombre.size())),
                                             std::string(campo.value()));
        }
        solicitud.cuerpo = std::move(req.body());
        solicitud.direccion_cliente = direccion_;
        const bool seguir = req.keep_alive();
        RespuestaApi respuesta;
        try {
            respuesta = servidor_.manejador(solicitud);
        } catch (const std::exception& e) {
            log_excepcion(e, "Falló el manejador de {} {}", solicitud.metodo, solicitud.objetivo);
            respuesta = RespuestaApi{.estado = 500, .tipo_contenido = "text/plain", .cuerpo = {}, .cabeceras = {}};
        } catch (...) {
            log_error("Falló el manejador de {} {}", solicitud.metodo, solicitud.objetivo);
            respuesta = RespuestaApi{.estado = 500, .tipo_contenido = "text/plain", .cuerpo = {}, .cabeceras = {}};
        }
        responder(std::move(respuesta), seguir, false);
    }

    void responder(RespuestaApi r, bool seguir, bool descartar) {
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(r.estado), parser_ ? parser_->get().version() : 11);
        res->set(http::field::content_type, r.tipo_contenido);
        for (const auto& [nombre, valor] : r.cabeceras) res->set(nombre, valor);
        res->body() = std::move(r.cuerpo);
        res->keep_alive(seguir && !descartar && !servidor_.parando);
        res->prepare_payload();
        stream_.expires_after(servidor_.opciones.inactividad);
        http::async_write(stream_, *res, [self = shared_from_this(), res, descartar](beast::error_code ec, std::size_t) {
            if (ec) return self->cerrar();
            if (descartar) return self->descartar_resto();
            if (!res->keep_alive()) return self->cerrar_escritura();
            self->leer();
        });
    }

    // After a refusal: no more answers; what the peer is still sending is read and dropped for
    // a while so that it receives the answer rather than a reset.
    void descartar_resto() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.expires_after(ESPERA_DESCARTE);
        leer_descarte();
    }

    void leer_descarte() {
        stream_.async_read_some(net::buffer(descarte_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->descartados_ += n;
            if (ec || self->descartados_ > MAX_DESCARTE) return self->cerrar();
            self->leer_descarte();
        });
    }

    void cerrar_escritura() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        cerrar();
    }

    void cerrar() {
        beast::error_code ec;
        stream_.socket().close(ec);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    ServidorHttp::Impl& servidor_;
    std::string direccion_;
    bool ocupada_ = false;
    std::array<char, 4096> descarte_{};
    std::size_t descartados_ = 0;
};

void ServidorHttp::Impl::aceptar() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (parando || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors, for example: try again shortly instead of spinning.
            log_warning("El servidor HTTP no pudo aceptar una conexión: {}", ec.message());
            reintento.expires_after(std::chrono::milliseconds(100));
            reintento.async_wait([this](beast::error_code e) {
                if (!e) aceptar();
            });
            return;
        }
        beast::error_code ignorado;
        socket.set_option(tcp::no_delay(true), ignorado);
        std::make_shared<Sesion>(std::move(socket), *this)->iniciar();
        aceptar();
    });
}

void ServidorHttp::Impl::cerrar_inactivas() {
    std::vector<std::shared_ptr<Sesion>> vivas;
    {
        std::lock_guard lock(mutex_sesiones);
        for (auto& [ptr, debil] : sesiones)
            if (auto s = debil.lock()) vivas.push_back(std::move(s));
    }
    for (auto& s : vivas) s->cerrar_si_inactiva();
}

ServidorHttp::ServidorHttp(Manejador manejador, OpcionesServidorHttp opciones)
    : impl_(std::make_shared<Impl>(std::move(manejador), std::move(opciones))) {}

ServidorHttp::~ServidorHttp() { detener(std::chrono::seconds(3)); }

void ServidorHttp::escuchar(const std::string& host, int puerto) {
    if (puerto < 0 || puerto > 65535) throw std::runtime_error("Puerto fuera de rango: " + std::to_string(puerto));
    try {
        tcp::resolver resolver(impl_->ioc);
        const auto resultados =
            resolver.resolve(host, std::to_string(puerto), tcp::resolver::passive | tcp::resolver::numeric_service);
        if (resultados.empty()) throw std::runtime_error("No se encontró la dirección " + host);
        const tcp::endpoint punto = resultados.begin()->endpoint();
        auto& a = impl_->acceptor;
        a.open(punto.protocol());
        a.set_option(net::socket_base::reuse_address(true));
        a.bind(punto);
        a.listen(net::socket_base::max_listen_connections);
        impl_->puerto = a.local_endpoint().port();
    } catch (const boost::system::system_error& e) {
        beast::error_code ignorado;
        impl_->acceptor.close(ignorado);
        throw std::runtime_error("No se pudo escuchar en " + host + ":" + std::to_string(puerto) + ": " +
                                 e.code().message());
    }
}

int ServidorHttp::puerto() const { return impl_->puerto; }

void ServidorHttp::arrancar() {
    Impl& s = *impl_;
    if (s.arrancado) return;
    s.arrancado = true;
    unsigned n = s.opciones.hilos;
    if (n == 0) n = std::max(4u, std::thread::hardware_concurrency());
    s.trabajo.emplace(s.ioc.get_executor());
    s.aceptar();
    s.hilos_vivos = n;
    for (unsigned i = 0; i < n; ++i) {
        std::string nombre = i == 0 ? s.opciones.nombre_hilo : s.opciones.nombre_hilo.substr(0, 12) + "-" + std::to_string(i);
        s.hilos.emplace_back([impl = impl_, nombre] {
            nombrar_hilo(nombre);
            for (;;) {
                try {
                    impl->ioc.run();
                    break;
                } catch (const std::exception& e) {
                    // A failure outside any request: logged, and the loop goes on.
                    log_excepcion(e, "Falló el bucle del servidor HTTP");
                    if (impl->parando) break;
                }
            }
            std::lock_guard lock(impl->mutex_fin);
            --impl->hilos_vivos;
            impl->fin.notify_all();
        });
    }
}

bool ServidorHttp::detener(std::chrono::milliseconds espera) {
    Impl& s = *impl_;
    if (s.parando.exchange(true)) return s.hilos.empty();
    if (!s.arrancado) {
        beast::error_code ignorado;
        s.acceptor.close(ignorado);
        return true;
    }
    net::post(s.acceptor.get_executor(), [&s] {
        beast::error_code ignorado;
        s.acceptor.close(ignorado);
        s.reintento.cancel();
    });
    s.cerrar_inactivas();
    // Every close is posted: the threads end once the last connection does.
    s.trabajo.reset();
    bool terminaron = false;
    {
        std::unique_lock lock(s.mutex_fin);
        terminaron = s.fin.wait_for(lock, espera, [&] { return s.hilos_vivos == 0; });
    }
    if (!terminaron) s.ioc.stop();
    for (auto& h : s.hilos) {
        if (terminaron) {
            h.join();
        } else {
            h.detach();
        }
    }
    s.hilos.clear();
    return terminaron;
}

}  // namespace varnel
