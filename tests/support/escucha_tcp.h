#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varnel::pruebas {

// A TCP listener on 127.0.0.1 with a port chosen by the system. It never accepts: the system
// completes up to `pendientes` connections (more wait for a free place).
class Escucha {
public:
    explicit Escucha(int pendientes = 4) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&dir), sizeof dir);
        ::listen(fd_, pendientes);
        socklen_t largo = sizeof dir;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&dir), &largo);
        puerto_ = ntohs(dir.sin_port);
    }
    ~Escucha() { cerrar(); }
    Escucha(const Escucha&) = delete;
    Escucha& operator=(const Escucha&) = delete;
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
    VariableTemporal(const VariableTemporal&) = delete;
    VariableTemporal& operator=(const VariableTemporal&) = delete;

private:
    const char* nombre_;
    std::optional<std::string> previo_;
};

}  // namespace varnel::pruebas
