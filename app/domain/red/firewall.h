#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnel {

// Display name of the firewall rule that lets the waiters' phones in.
inline constexpr const char* NOMBRE_REGLA = "Varnel Comanda";

// Network profile bits.
inline constexpr int PERFIL_DOMINIO = 1;
inline constexpr int PERFIL_PRIVADO = 2;
inline constexpr int PERFIL_PUBLICO = 4;

// Protocol numbers of a rule.
inline constexpr int PROTOCOLO_TCP = 6;
inline constexpr int PROTOCOLO_CUALQUIERA = 256;

// An enabled inbound rule that concerns this program.
struct ReglaFirewall {
    std::string nombre{};
    std::string programa{};  // empty: a rule of every program
    int protocolo = PROTOCOLO_TCP;
    // As the firewall keeps them: empty or "*" for every port, else numbers and ranges
    // ("8770,9000-9010"), possibly with keywords.
    std::string puertos{};
    bool permite = true;  // false: a block rule
    int perfiles = 0;     // bit set of the profiles it applies to

    friend bool operator==(const ReglaFirewall&, const ReglaFirewall&) = default;
};

// What the firewall shows without privileges.
struct LecturaFirewall {
    int perfiles_activos = 0;
    bool activo = false;  // on in at least one active profile
    std::vector<ReglaFirewall> reglas{};
};

// The system firewall as seen by the waiters' server. Never throws.
class IFirewall {
public:
    virtual ~IFirewall() = default;
    // The state and the rules that concern `programa`; none when the firewall cannot be read.
    virtual std::optional<LecturaFirewall> leer(const std::string& programa) = 0;
    // Lets inbound TCP on `puerto` in on private and domain networks, removes `programa`'s block
    // rules and, when asked, turns public networks private. True when the change was applied.
    virtual bool permitir_acceso(int puerto, const std::string& programa, bool marcar_red_privada) = 0;
};

}  // namespace varnel
