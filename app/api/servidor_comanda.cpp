/*
 * Runs the waiters' server by joining two objects: the application that answers requests and the
 * HTTP server that carries them. Starting builds the application over the shared services, wraps
 * it in the server's handler, binds the port and then launches the threads; a failure at any of
 * these steps is logged, not thrown to the caller. The pointer to the HTTP server doubles as the
 * running state, read by the start, stop and query methods alike.
 */
#include "api/servidor_comanda.h"

#include <chrono>
#include <exception>
#include <optional>

#include "api/app_comanda.h"
#include "api/servidor_http.h"
#include "infrastructure/cambios_mesas/bloqueo_mesas.h"
#include "infrastructure/fecha/zona_horaria_local.h"
#include "infrastructure/hardware/null_comandera_impresora.h"
#include "infrastructure/hardware/null_impresora.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "infrastructure/security/codigos_mozo.h"
#include "infrastructure/security/tokens_sesion.h"
#include "log/log.h"

namespace varnel {

namespace {

// Resolves the running program's own link, so /opt/pos/bin/app gives /opt/pos/bin whatever
// directory it was launched from. If the link can't be read, the working directory stands in, and
// passing `ec` again keeps that call from throwing.
std::filesystem::path carpeta_del_programa() {
    std::error_code ec;
    const std::filesystem::path ejecutable = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : ejecutable.parent_path();
}

}  // namespace

struct ServidorComanda::Partes {
    // A null printer is replaced by the address of the null member held here, so the pointers can
    // be dereferenced without a check.
    Partes(const SessionFactory& f, const AppConfig& c, IImpresora* i, IComanderaImpresora* ic, OpcionesServidorComanda o)
        : fabrica(f), config(c), impresora(i ? i : &impresora_nula), impresora_comandera(ic ? ic : &comandera_nula),
          opciones(std::move(o)), bloqueo(c.copia(&AppConfig::database).ruta) {}

    // Held by reference, as is the configuration: both must outlive this object.
    const SessionFactory& fabrica;
    const AppConfig& config;
    NullImpresora impresora_nula;
    NullComanderaImpresora comandera_nula;
    IImpresora* impresora;
    IComanderaImpresora* impresora_comandera;
    OpcionesServidorComanda opciones;
    Argon2PasswordHasher hasher_supervisor;
    Argon2PasswordHasher hasher_codigos_mozo{PARAMETROS_CODIGO_MOZO};
    TokensSesion tokens;
    ZonaHorariaLocal zona;
    BloqueoMesas bloqueo;
    // Declared before `http` because the server's handler points into it: members are destroyed in
    // reverse, so the server goes first.
    std::unique_ptr<AppComanda> app;
    std::unique_ptr<ServidorHttp> http;
};

ServidorComanda::ServidorComanda(const SessionFactory& fabrica, const AppConfig& config, IImpresora* impresora,
                                 IComanderaImpresora* impresora_comandera, OpcionesServidorComanda opciones)
    : partes_(std::make_unique<Partes>(fabrica, config, impresora, impresora_comandera, std::move(opciones))) {}

ServidorComanda::~ServidorComanda() { detener(); }

void ServidorComanda::iniciar() {
    Partes& p = *partes_;
    // Already running: a second call changes nothing. After a failed start the pointer is null, so
    // calling again makes a fresh attempt.
    if (p.http) return;
    const MozosConfig mozos = p.config.copia(&AppConfig::mozos);
    // An empty host means every IPv4 interface, which lets other devices on the network connect.
    const std::string host = mozos.host.empty() ? std::string("0.0.0.0") : mozos.host;
    try {
        p.app = crear_app(EstadoAppComanda{
            .fabrica = p.fabrica,
            .config = p.config,
            .recursos = RecursosComanda{.config = p.config,
                                        .impresora = *p.impresora,
                                        .impresora_comandera = *p.impresora_comandera,
                                        .password_hasher = p.hasher_supervisor,
                                        .hasher_codigos_mozo = p.hasher_codigos_mozo,
                                        .tokens = p.tokens,
                                        .zona_horaria = p.zona,
                                        .bloqueo_mesas = p.bloqueo,
                                        .reloj = p.opciones.reloj},
            .carpeta_web = p.opciones.carpeta_web.empty() ? carpeta_del_programa() / "web" : p.opciones.carpeta_web,
        });
        OpcionesServidorHttp http;
        http.hilos = p.opciones.hilos;
        http.nombre_hilo = "servidor-comanda";
        http.rechazo = &AppComanda::rechazo;
        // The handler captures a plain pointer that doesn't keep the application alive.
        p.http = std::make_unique<ServidorHttp>([app = p.app.get()](const SolicitudApi& s) { return app->atender(s); },
                                                std::move(http));
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudo preparar el servidor de comanda — el POS sigue sin él");
        p.http.reset();
        p.app.reset();
        return;
    }
    try {
        // Binding comes before the threads start, so a busy port throws here, on the calling
        // thread.
        p.http->escuchar(host, mozos.puerto);
        p.http->arrancar();
    } catch (const std::exception& e) {
        log_excepcion(e, "El servidor de comanda se cayó / no pudo escuchar");
        p.http.reset();
        return;
    }
    log_info("Servidor de comanda escuchando en http://{}:{} (documentación en /api/docs)", host, p.http->puerto());
}

void ServidorComanda::detener(double timeout) {
    Partes& p = *partes_;
    if (!p.http) return;
    // Fractions of a second count: 0.5 becomes 500 ms.
    const auto espera = std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000));
    if (!p.http->detener(espera)) {
        log_warning("El servidor de comanda no cerró en {}s (es daemon, el proceso sale igual)", timeout);
        // Its threads were left to end on their own: what they hold must outlive them.
        (void)p.http.release();
        (void)p.app.release();
        return;
    }
    // Destroyed before the application, which its handler calls.
    p.http.reset();
    // Its idle data base contexts close with it, before the data base does.
    p.app.reset();
}

bool ServidorComanda::escuchando() const { return partes_->http != nullptr; }

int ServidorComanda::puerto() const { return partes_->http ? partes_->http->puerto() : 0; }

}  // namespace varnel
