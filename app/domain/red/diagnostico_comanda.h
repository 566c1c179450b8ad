#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/red/firewall.h"

namespace varnel {

// Why the phones may not reach the waiters' server.
struct DiagnosticoComanda {
    bool servidor_escuchando = false;
    bool disponible = false;  // the firewall could be read
    bool firewall_activo = false;
    bool red_publica = false;
    bool permitido = false;  // some rule allows the port
    std::vector<std::string> bloqueos{};  // names of the rules that block the port, each once

    bool requiere_permiso() const { return disponible && firewall_activo && (!permitido || !bloqueos.empty()); }

    friend bool operator==(const DiagnosticoComanda&, const DiagnosticoComanda&) = default;
};

// Whether the firewall's port text includes `puerto`: empty or "*" is every port, else a list of
// numbers and ranges; keywords are skipped.
bool _puerto_incluido(const std::string& puertos, int puerto);

// Whether a rule's program path names `programa`: letter case aside, "/" and "\" alike.
bool mismo_programa(const std::string& regla, const std::string& programa);

struct EvaluacionReglas {
    bool permitido = false;
    std::vector<std::string> bloqueos{};

    friend bool operator==(const EvaluacionReglas&, const EvaluacionReglas&) = default;
};

// The rules that apply to inbound TCP on `puerto` for `programa` under the active profiles: any
// allow rule allows it, every block rule is named once in the order found. A rule of every
// program that covers every port does not count.
EvaluacionReglas evaluar_reglas(const std::vector<ReglaFirewall>& reglas, int puerto, const std::string& programa,
                                int perfiles_actuales);

// The diagnosis from the server probe and what the firewall showed (none: unreadable).
DiagnosticoComanda diagnostico_de(bool servidor_escuchando, const std::optional<LecturaFirewall>& lectura,
                                  int puerto, const std::string& programa);

// The diagnosis for the settings screen, one finding per line: the server, the firewall (and a
// public network while it is on), and a hint when nothing here explains a failing phone.
std::string describir_diagnostico_comanda(const DiagnosticoComanda& diagnostico, int puerto);

}  // namespace varnel
