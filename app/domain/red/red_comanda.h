#pragma once

#include <string>

#include "domain/red/diagnostico_comanda.h"

namespace varnel {

// The PC's network as the waiters' settings see it: its address on the local network, the
// diagnosis of why phones cannot reach the waiters' server, and the firewall change. Every call
// blocks and none throws.
class IRedComanda {
public:
    virtual ~IRedComanda() = default;
    // The address a phone on the same Wi-Fi sees; "127.0.0.1" without a network.
    virtual std::string direccion_ip_lan() = 0;
    // Probes the server at `host`:`puerto` (loopback for a wildcard host) and reads the firewall.
    virtual DiagnosticoComanda diagnosticar(const std::string& host, int puerto) = 0;
    // Opens `puerto` to the local network (and turns public networks private when asked); true
    // when the change was applied. Waits for the administrator prompt.
    virtual bool permitir_acceso(int puerto, bool marcar_red_privada) = 0;
    // The one line an administrator can run when the change from the program failed.
    virtual std::string comando_manual(int puerto) = 0;
};

}  // namespace varnel
