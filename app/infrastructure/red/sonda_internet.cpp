/*
 * Tells whether the internet is reachable by trying to open a TCP connection and closing it
 * without sending data. The target comes from the environment variable or the default, is split
 * into host and port, and is resolved to a list of addresses that are tried in turn. An unreadable
 * target, a failed lookup and a failed connection all end as false.
 */
#include "infrastructure/red/sonda_internet.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace varnel {

std::optional<DestinoSonda> leer_destino_sonda(const std::string& texto) {
    std::string host;
    std::string puerto;
    if (!texto.empty() && texto.front() == '[') {
        const auto cierre = texto.find(']');
        // For "[::1]:53" cierre is 4, so the host is the 3 characters from position 1 and the port
        // starts at position 6.
        if (cierre == std::string::npos || cierre + 1 >= texto.size() || texto[cierre + 1] != ':') {
            return std::nullopt;
        }
        host = texto.substr(1, cierre - 1);
        puerto = texto.substr(cierre + 2);
    } else {
        const auto dos_puntos = texto.rfind(':');
        // A second colon means an IPv6 host without brackets, where host and port cannot be told
        // apart, so "::1" is refused.
        if (dos_puntos == std::string::npos || texto.find(':') != dos_puntos) return std::nullopt;
        host = texto.substr(0, dos_puntos);
        puerto = texto.substr(dos_puntos + 1);
    }
    int numero = 0;
    const auto [fin, error] = std::from_chars(puerto.data(), puerto.data() + puerto.size(), numero);
    // from_chars stops at the first character that is not a digit, so comparing fin with the end
    // refuses "53x"; "70000" parses but fails the range.
    if (host.empty() || puerto.empty() || error != std::errc{} || fin != puerto.data() + puerto.size() ||
        numero < 1 || numero > 65535) {
        return std::nullopt;
    }
    return DestinoSonda{host, numero};
}

std::optional<DestinoSonda> destino_sonda_internet() {
    const char* valor = std::getenv(VARIABLE_SONDA_INTERNET);
    if (valor == nullptr || *valor == '\0') {
        return DestinoSonda{HOST_SONDA_POR_DEFECTO, PUERTO_SONDA_POR_DEFECTO};
    }
    return leer_destino_sonda(valor);
}

namespace {

bool conecta_a(const addrinfo& direccion, std::chrono::milliseconds tiempo_maximo) {
    const int fd = ::socket(direccion.ai_family, direccion.ai_socktype | SOCK_CLOEXEC, direccion.ai_protocol);
    if (fd < 0) return false;
    bool conectado = false;
    const int banderas = ::fcntl(fd, F_GETFL, 0);
    // In non-blocking mode connect returns at once with EINPROGRESS, which leaves the waiting to
    // poll and its time limit.
    if (banderas >= 0 && ::fcntl(fd, F_SETFL, banderas | O_NONBLOCK) == 0) {
        if (::connect(fd, direccion.ai_addr, direccion.ai_addrlen) == 0) {
            conectado = true;
        } else if (errno == EINPROGRESS) {
            pollfd espera{fd, POLLOUT, 0};
            int listo;
            do {
                listo = ::poll(&espera, 1, static_cast<int>(tiempo_maximo.count()));
            } while (listo < 0 && errno == EINTR);
            if (listo == 1) {
                int error = 0;
                socklen_t largo = sizeof error;
                // A ready socket only means that the attempt has ended; SO_ERROR holds its result,
                // 0 when connected.
                conectado = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &largo) == 0 && error == 0;
            }
        }
    }
    ::close(fd);
    return conectado;
}

}  // namespace

bool conecta_tcp(const DestinoSonda& destino, std::chrono::milliseconds tiempo_maximo) {
    addrinfo pista{};
    pista.ai_family = AF_UNSPEC;
    pista.ai_socktype = SOCK_STREAM;
    addrinfo* direcciones = nullptr;
    const std::string puerto = std::to_string(destino.puerto);
    if (::getaddrinfo(destino.host.c_str(), puerto.c_str(), &pista, &direcciones) != 0) return false;
    bool conectado = false;
    // AF_UNSPEC can give both IPv4 and IPv6 addresses, and one that connects is enough.
    for (addrinfo* d = direcciones; d != nullptr && !conectado; d = d->ai_next) {
        conectado = conecta_a(*d, tiempo_maximo);
    }
    ::freeaddrinfo(direcciones);
    return conectado;
}

bool hay_conexion_a_internet(std::chrono::milliseconds tiempo_maximo) {
    const auto destino = destino_sonda_internet();
    return destino && conecta_tcp(*destino, tiempo_maximo);
}

}  // namespace varnel
