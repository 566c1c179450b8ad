#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace varnel {

struct DestinoSonda {
    std::string host;
    int puerto = 0;

    friend bool operator==(const DestinoSonda&, const DestinoSonda&) = default;
};

// The default target of the internet check: a public DNS resolver on port 53.
inline constexpr const char* HOST_SONDA_POR_DEFECTO = "8.8.8.8";
inline constexpr int PUERTO_SONDA_POR_DEFECTO = 53;
inline constexpr const char* VARIABLE_SONDA_INTERNET = "VARNEL_SONDA_INTERNET";

// "host:port" (an IPv6 host in brackets: "[::1]:53"); none when it cannot be read.
std::optional<DestinoSonda> leer_destino_sonda(const std::string& texto);

// The target: VARNEL_SONDA_INTERNET when set and not empty, else the default. None when the
// variable is set to something that is not "host:port" (then no connection is tried).
std::optional<DestinoSonda> destino_sonda_internet();

// Opens and closes a TCP connection to `destino` within `tiempo_maximo`; true when it connected.
// Blocking; never throws.
bool conecta_tcp(const DestinoSonda& destino, std::chrono::milliseconds tiempo_maximo);

// True when the internet check's target accepts a TCP connection within `tiempo_maximo`.
bool hay_conexion_a_internet(std::chrono::milliseconds tiempo_maximo = std::chrono::seconds(3));

}  // namespace varnel
