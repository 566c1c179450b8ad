#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "infrastructure/red/sonda_internet.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;

// A TCP listener on 127.0.0.1 with a port chosen by the system.
class Escucha {
public:
    Escucha() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&dir), sizeof dir);
        ::listen(fd_, 4);
        socklen_t largo = sizeof dir;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&dir), &largo);
        puerto_ = ntohs(dir.sin_port);
    }
    ~Escucha() { cerrar(); }
    void cerrar() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int puerto() const { return puerto_; }

private:
    int fd_ = -1;
    int puerto_ = 0;
};

// Sets an environment variable for the scope and restores the earlier value.
class VariableTemporal {
public:
    VariableTemporal(const char* nombre, std::optional<std::string> valor) : nombre_(nombre) {
        if (const char* previo = std::getenv(nombre)) previo_ = previo;
        if (valor) ::setenv(nombre, valor->c_str(), 1); else ::unsetenv(nombre);
    }
    ~VariableTemporal() {
        if (previo_) ::setenv(nombre_, previo_->c_str(), 1); else ::unsetenv(nombre_);
    }

private:
    const char* nombre_;
    std::optional<std::string> previo_;
};

TEST(LeerDestinoSonda, AceptaHostPuertoYRechazaLoDemas) {
    struct Caso {
        const char* texto;
        std::optional<DestinoSonda> esperado;
    };
    const Caso casos[] = {
        {"127.0.0.1:53", DestinoSonda{"127.0.0.1", 53}},
        {"localhost:8080", DestinoSonda{"localhost", 8080}},
        {"[::1]:65535", DestinoSonda{"::1", 65535}},
        {"127.0.0.1", std::nullopt},
        {":53", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:5x", std::nullopt},
        {"::1:53", std::nullopt},
        {"[::1]53", std::nullopt},
    };
    for (const auto& caso : casos) EXPECT_EQ(leer_destino_sonda(caso.texto), caso.esperado) << caso.texto;
}

TEST(DestinoSondaInternet, LaVariableReemplazaAlDestinoPorDefecto) {
    {
        VariableTemporal sin_variable(VARIABLE_SONDA_INTERNET, std::nullopt);
        EXPECT_EQ(destino_sonda_internet(), (DestinoSonda{"8.8.8.8", 53}));
    }
    {
        VariableTemporal vacia(VARIABLE_SONDA_INTERNET, "");
        EXPECT_EQ(destino_sonda_internet(), (DestinoSonda{"8.8.8.8", 53}));
    }
    VariableTemporal local(VARIABLE_SONDA_INTERNET, "127.0.0.1:9");
    EXPECT_EQ(destino_sonda_internet(), (DestinoSonda{"127.0.0.1", 9}));
}

TEST(HayConexionAInternet, ConectaAlDestinoDeLaVariableYFallaCuandoNadieEscucha) {
    Escucha escucha;
    VariableTemporal local(VARIABLE_SONDA_INTERNET, "127.0.0.1:" + std::to_string(escucha.puerto()));
    EXPECT_TRUE(hay_conexion_a_internet(2s));
    escucha.cerrar();
    EXPECT_FALSE(hay_conexion_a_internet(2s));
}

TEST(HayConexionAInternet, UnaVariableIlegibleNoIntentaNingunaConexion) {
    VariableTemporal mala(VARIABLE_SONDA_INTERNET, "sin-puerto");
    EXPECT_EQ(destino_sonda_internet(), std::nullopt);
    EXPECT_FALSE(hay_conexion_a_internet(2s));
}

}  // namespace
}  // namespace varnel
