#pragma once

#include <optional>
#include <string>

#include "domain/red/diagnostico_comanda.h"
#include "domain/red/firewall.h"
#include "infrastructure/red/sonda_internet.h"

namespace varnel {

// Port of the LAN address discovery (UDP; nothing is sent).
inline constexpr int PUERTO_DESCUBRIMIENTO_LAN = 80;

// The PC's address on the local network: the local address the system picks for the route to
// `destino` over UDP; "127.0.0.1" on any socket error. Without a target, the host of the internet
// check's target (VARNEL_SONDA_INTERNET or the public resolver) on port 80.
std::string direccion_ip_lan(const std::optional<DestinoSonda>& destino = std::nullopt);

// Whether the waiters' server accepts a TCP connection within 1 s: the configured host, or
// "127.0.0.1" when it is empty, "0.0.0.0" or "::".
bool _servidor_escuchando(const std::string& host, int puerto);

// The path of the running program's executable.
std::string ruta_programa_actual();

// Probes the server and reads the firewall for `programa` (none: the running program).
DiagnosticoComanda diagnosticar(IFirewall& firewall, const std::string& host, int puerto,
                                const std::optional<std::string>& programa = std::nullopt);

// The PowerShell line an administrator can run when the change from the program failed.
std::string comando_manual(int puerto);

// The firewall change for `programa` (none: the running program); false when not applied.
bool permitir_acceso(IFirewall& firewall, int puerto, const std::optional<std::string>& programa = std::nullopt,
                     bool marcar_red_privada = false);

}  // namespace varnel
