#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "domain/red/firewall.h"

namespace varnel {

struct ResultadoPowershell {
    int codigo = 0;
    std::string salida{};  // standard output, UTF-8
};

// Runs "powershell.exe" with `argumentos` without a console window, output captured; a non-zero
// exit code is an answer. Throws std::runtime_error when it cannot be started or `tiempo_maximo`
// passes.
class IEjecutorPowershell {
public:
    virtual ~IEjecutorPowershell() = default;
    virtual ResultadoPowershell ejecutar(const std::vector<std::string>& argumentos,
                                         std::chrono::seconds tiempo_maximo) = 0;
};

// Time-out of the elevated change: the administrator prompt waits for a person.
inline constexpr std::chrono::seconds TIEMPO_MAXIMO_PERMISO{180};
// Time-out of reading the firewall, which needs no privileges.
inline constexpr std::chrono::seconds TIEMPO_MAXIMO_LECTURA{15};

// The script that reads the firewall's policy object without privileges and writes, as JSON, the
// active profiles, whether it is on in one of them, and its enabled inbound rules not bound to a
// service.
std::string script_leer_firewall();

// The reading from the script's output for `programa`: only the rules of every program or of
// `programa` stay. Throws std::runtime_error when the output is not the script's JSON.
LecturaFirewall lectura_de_json(const std::string& salida, const std::string& programa);

// The elevated script: removes an earlier rule of NOMBRE_REGLA, allows TCP on `puerto` on private
// and domain networks, removes `programa`'s inbound block rules and, when asked, turns public
// networks private. Lines joined by line feeds.
std::string _script_permitir(int puerto, const std::string& programa, bool marcar_red_privada);

// The script that starts `comando_codificado` elevated and hidden, waits for it and exits with
// its exit code (1 when it cannot be started, a refused prompt included).
std::string script_elevado(const std::string& comando_codificado);

// PowerShell's encoded-command form of a UTF-8 script: Base64 of its UTF-16LE bytes.
std::string comando_codificado(const std::string& script);

// The arguments that run `script` through powershell.exe.
std::vector<std::string> argumentos_powershell(const std::string& script);

// The Windows form: the firewall is read through its policy object without privileges, and the
// change runs once elevated, behind Windows' own administrator prompt.
class FirewallWindows final : public IFirewall {
public:
    explicit FirewallWindows(IEjecutorPowershell& ejecutor) : ejecutor_(ejecutor) {}

    std::optional<LecturaFirewall> leer(const std::string& programa) override;
    bool permitir_acceso(int puerto, const std::string& programa, bool marcar_red_privada) override;

private:
    IEjecutorPowershell& ejecutor_;
};

}  // namespace varnel
