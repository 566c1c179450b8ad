#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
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

// scripts/test.sh runs the suite inside a network namespace that has only loopback and says so
// with VARNEL_RED_AISLADA; outside it there is nothing to prove.
TEST(RedAislada, UnaDireccionPublicaFallaEnSeguidaYLoopbackResponde) {
    const char* aislada = std::getenv("VARNEL_RED_AISLADA");
    if (aislada == nullptr || std::string(aislada) != "1") GTEST_SKIP() << "fuera del espacio de red de scripts/test.sh";

    // Only loopback is up; checked before anything is tried outside it.
    ASSERT_EQ(interfaces_fuera_de_loopback(), std::set<std::string>{});

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in publica{};
    publica.sin_family = AF_INET;
    publica.sin_port = htons(53);
    ::inet_pton(AF_INET, "8.8.8.8", &publica.sin_addr);
    // A blocking connect: with no route it is refused at once instead of waiting for a time-out.
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&publica), sizeof publica);
    const int error = errno;
    ::close(fd);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(error, ENETUNREACH) << std::strerror(error);

    pruebas::ServidorFalso servidor;
    servidor.en("GET", "/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    servidor.iniciar();
    httplib::Client cliente("127.0.0.1", servidor.puerto());
    const auto respuesta = cliente.Get("/ping");
    ASSERT_TRUE(respuesta);
    EXPECT_EQ(respuesta->status, 200);
    EXPECT_EQ(respuesta->body, "pong");
}

}  // namespace
}  // namespace varnel
