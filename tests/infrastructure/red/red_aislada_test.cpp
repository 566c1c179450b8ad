#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include "support/servidor_falso.h"

namespace varnel {
namespace {

// Names of the interfaces that are up, other than loopback.
std::set<std::string> interfaces_fuera_de_loopback() {
    std::set<std::string> nombres;
    ifaddrs* lista = nullptr;
    if (::getifaddrs(&lista) != 0) return {"(getifaddrs falló)"};
    for (auto* i = lista; i != nullptr; i = i->ifa_next) {
        if ((i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK)) nombres.insert(i->ifa_name);
    }
    ::freeifaddrs(lista);
    return nombres;
}

// What the isolation must give, as the text of every check that failed (empty when all hold):
// only loopback is up, a public address fails at once, and loopback still answers.
std::string fallas_del_aislamiento() {
    std::string fallas;
    for (const std::string& nombre : interfaces_fuera_de_loopback()) fallas += "interfaz activa: " + nombre + "\n";
    if (!fallas.empty()) return fallas;  // nothing is tried outside loopback on a machine's network

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "no se pudo abrir un socket\n";
    sockaddr_in publica{};
    publica.sin_family = AF_INET;
    publica.sin_port = htons(53);
    ::inet_pton(AF_INET, "8.8.8.8", &publica.sin_addr);
    // A blocking connect: with no route it is refused at once instead of waiting for a time-out.
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&publica), sizeof publica);
    const int error = errno;
    ::close(fd);
    if (r != -1) fallas += "una dirección pública aceptó la conexión\n";
    if (r == -1 && error != ENETUNREACH) fallas += std::string("la conexión afuera falló con ") + std::strerror(error) + "\n";

    pruebas::ServidorFalso servidor;
    servidor.en("GET", "/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    servidor.iniciar();
    httplib::Client cliente("127.0.0.1", servidor.puerto());
    const auto respuesta = cliente.Get("/ping");
    if (!respuesta || respuesta->status != 200 || respuesta->body != "pong") fallas += "loopback no respondió\n";
    return fallas;
}

// Loopback up, as `ip link set lo up` does.
bool levantar_loopback() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq pedido{};
    std::strncpy(pedido.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &pedido) == 0;
    pedido.ifr_flags = static_cast<short>(pedido.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &pedido) == 0;
    ::close(fd);
    return ok;
}

constexpr int SIN_ESPACIO_PROPIO = 3;

// Runs `prueba` in a child process inside a network namespace of its own (inside a user
// namespace too when the process may not make one alone, as `unshare -rn` does), with loopback
// up, and returns what the child answered. None when the machine allows no such namespace.
std::optional<std::string> en_espacio_de_red_propio(const std::function<std::string()>& prueba) {
    int tubo[2];
    if (::pipe(tubo) != 0) return std::nullopt;
    const pid_t hijo = ::fork();
    if (hijo < 0) return std::nullopt;
    if (hijo == 0) {
        ::close(tubo[0]);
        const bool aislado = ::unshare(CLONE_NEWNET) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
        if (!aislado || !levantar_loopback()) ::_exit(SIN_ESPACIO_PROPIO);
        const std::string respuesta = prueba();
        std::size_t escrito = 0;
        while (escrito < respuesta.size()) {
            const ssize_t n = ::write(tubo[1], respuesta.data() + escrito, respuesta.size() - escrito);
            if (n <= 0) break;
            escrito += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(tubo[1]);
    std::string respuesta;
    char buffer[512];
    for (ssize_t n; (n = ::read(tubo[0], buffer, sizeof buffer)) > 0;) respuesta.append(buffer, static_cast<std::size_t>(n));
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    if (WIFEXITED(estado) && WEXITSTATUS(estado) == SIN_ESPACIO_PROPIO) return std::nullopt;
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return "el proceso aislado terminó mal\n" + respuesta;
    return respuesta;
}

// scripts/test.sh runs the suite inside a network namespace that has only loopback and says so
// with VARNEL_RED_AISLADA. Run elsewhere (ctest by hand), the test makes such a namespace for a
// child process of its own; it is skipped only where the machine allows none.
TEST(RedAislada, UnaDireccionPublicaFallaEnSeguidaYLoopbackResponde) {
    const char* aislada = std::getenv("VARNEL_RED_AISLADA");
    if (aislada != nullptr && std::string(aislada) == "1") {
        EXPECT_EQ(fallas_del_aislamiento(), "");
        return;
    }
    const std::optional<std::string> fallas = en_espacio_de_red_propio(fallas_del_aislamiento);
    if (!fallas) GTEST_SKIP() << "esta máquina no permite un espacio de red propio (unshare)";
    EXPECT_EQ(*fallas, "");
}

}  // namespace
}  // namespace varnel
