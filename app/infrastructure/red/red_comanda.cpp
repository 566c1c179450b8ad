/*
 * Works out which local address other devices can use and whether the order server can be reached,
 * joining a TCP probe with the firewall's reading. The firewall is passed in through its
 * interface, so the same code serves any system's form of it. When no program is named, the path
 * of the running executable stands in.
 */
#include "infrastructure/red/red_comanda.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varnel {

namespace {

constexpr const char* LOOPBACK = "127.0.0.1";

// The local address chosen for a UDP route to `destino`; none on any error. The socket closes.
std::optional<std::string> direccion_local_hacia(const DestinoSonda& destino) {
    addrinfo pista{};
    pista.ai_family = AF_UNSPEC;
    pista.ai_socktype = SOCK_DGRAM;
    pista.ai_flags = AI_NUMERICSERV;
    addrinfo* direcciones = nullptr;
    const std::string puerto = std::to_string(destino.puerto);
    // The port is given as digits, so AI_NUMERICSERV spares a service-name lookup; the host may
    // still need resolving.
    if (::getaddrinfo(destino.host.c_str(), puerto.c_str(), &pista, &direcciones) != 0) return std::nullopt;
    std::optional<std::string> local;
    for (addrinfo* d = direcciones; d != nullptr && !local; d = d->ai_next) {
        const int fd = ::socket(d->ai_family, d->ai_socktype | SOCK_CLOEXEC, d->ai_protocol);
        // A family this machine does not support is passed over and the next address is tried.
        if (fd < 0) continue;
        sockaddr_storage propia{};
        socklen_t largo = sizeof propia;
        char texto[INET6_ADDRSTRLEN] = {};
        // Connecting a UDP socket sends nothing: it only makes the system choose a route, and
        // getsockname then tells the local address that goes with it.
        if (::connect(fd, d->ai_addr, d->ai_addrlen) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&propia), &largo) == 0 &&
            ::getnameinfo(reinterpret_cast<sockaddr*>(&propia), largo, texto, sizeof texto, nullptr, 0,
                          NI_NUMERICHOST) == 0) {
            local = texto;
        }
        ::close(fd);
    }
    ::freeaddrinfo(direcciones);
    return local;
}

}  // namespace

std::string direccion_ip_lan(const std::optional<DestinoSonda>& destino) {
    std::optional<DestinoSonda> objetivo = destino;
    if (!objetivo) {
        // Only the host of the internet probe is borrowed; the port is replaced by the discovery
        // one.
        if (const auto sonda = destino_sonda_internet()) objetivo = DestinoSonda{sonda->host, PUERTO_DESCUBRIMIENTO_LAN};
    }
    if (!objetivo) return LOOPBACK;
    return direccion_local_hacia(*objetivo).value_or(LOOPBACK);
}

bool _servidor_escuchando(const std::string& host, int puerto) {
    const bool todas = host.empty() || host == "0.0.0.0" || host == "::";
    return conecta_tcp(DestinoSonda{todas ? LOOPBACK : host, puerto}, std::chrono::seconds(1));
}

std::string ruta_programa_actual() {
    std::error_code error;
    // The link points to the running executable; if it cannot be read, the path is empty.
    const auto ruta = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : ruta.string();
}

DiagnosticoComanda diagnosticar(IFirewall& firewall, const std::string& host, int puerto,
                                const std::optional<std::string>& programa) {
    const bool escuchando = _servidor_escuchando(host, puerto);
    const std::string ruta = programa.value_or(ruta_programa_actual());
    // An unreadable firewall is passed on as an empty optional, so the probe's result still
    // reaches the diagnosis.
    return diagnostico_de(escuchando, firewall.leer(ruta), puerto, ruta);
}

std::string comando_manual(int puerto) {
    // Carries the display name that _script_permitir looks for, so a later automatic change
    // replaces a rule added by hand instead of adding a second one.
    return std::string("New-NetFirewallRule -DisplayName \"") + NOMBRE_REGLA +
           "\" -Direction Inbound -Protocol TCP -LocalPort " + std::to_string(puerto) +
           " -Action Allow -Profile Private,Domain";
}

bool permitir_acceso(IFirewall& firewall, int puerto, const std::optional<std::string>& programa,
                     bool marcar_red_privada) {
    return firewall.permitir_acceso(puerto, programa.value_or(ruta_programa_actual()), marcar_red_privada);
}

}  // namespace varnel
