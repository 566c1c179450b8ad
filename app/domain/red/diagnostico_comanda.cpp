/*
 * Turns what was read from the firewall, plus whether the waiters' server answers, into a
 * diagnosis and then into the Spanish text shown to the user. The rules are filtered first by
 * protocol, program, port and profile, and what survives is reduced to one permission flag and a
 * list of blocking rule names. Those results are copied into the diagnosis, from which the text is
 * built line by line. Nothing here touches the system or keeps state, so the same input gives the
 * same answer.
 */
#include "domain/red/diagnostico_comanda.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

namespace {

std::string_view recortar(std::string_view texto) {
    // The cast matters because std::isspace is undefined for negative values, which bytes of
    // accented UTF-8 text can be where char is signed.
    const auto es_blanco = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!texto.empty() && es_blanco(texto.front())) texto.remove_prefix(1);
    while (!texto.empty() && es_blanco(texto.back())) texto.remove_suffix(1);
    return texto;
}

// Accepts a value only when the whole trimmed text is a number: "8770" parses, while "8770x", a
// keyword or an empty text gives none, so callers can skip it.
std::optional<long> numero(std::string_view texto) {
    texto = recortar(texto);
    long valor = 0;
    const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (texto.empty() || error != std::errc{} || fin != texto.data() + texto.size()) return std::nullopt;
    return valor;
}

bool todos_los_puertos(std::string_view puertos) {
    puertos = recortar(puertos);
    return puertos.empty() || puertos == "*";
}

std::string normalizar_ruta(const std::string& ruta) {
    std::string r = ruta;
    for (char& c : r) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

}  // namespace

// Walks the comma-separated parts until one contains the port. With "8770,9000-9010" and port
// 9005, the first part becomes the range 8770 to 8770 and fails, then 9000 to 9010 matches.
bool _puerto_incluido(const std::string& puertos, int puerto) {
    if (todos_los_puertos(puertos)) return true;
    std::string_view resto = puertos;
    while (true) {
        const auto coma = resto.find(',');
        const std::string_view parte = recortar(resto.substr(0, coma));
        const auto guion = parte.find('-');
        const auto desde = numero(parte.substr(0, guion));
        // A part without a hyphen is a range of one port, so both bounds share the same value.
        const auto hasta = guion == std::string_view::npos ? desde : numero(parte.substr(guion + 1));
        if (desde && hasta && *desde <= puerto && puerto <= *hasta) return true;
        // Without a further comma the part just tested was the last one; the check must precede
        // the removal below, which relies on a real position.
        if (coma == std::string_view::npos) return false;
        resto.remove_prefix(coma + 1);
    }
}

bool mismo_programa(const std::string& regla, const std::string& programa) {
    return normalizar_ruta(regla) == normalizar_ruta(programa);
}

EvaluacionReglas evaluar_reglas(const std::vector<ReglaFirewall>& reglas, int puerto, const std::string& programa,
                                int perfiles_actuales) {
    EvaluacionReglas r;
    for (const ReglaFirewall& regla : reglas) {
        if (regla.protocolo != PROTOCOLO_TCP && regla.protocolo != PROTOCOLO_CUALQUIERA) continue;
        if (!regla.programa.empty() && !mismo_programa(regla.programa, programa)) continue;
        // Skipped whether it allows or blocks, so such a general rule neither sets the permission
        // nor appears among the blocks.
        if (regla.programa.empty() && todos_los_puertos(regla.puertos)) continue;
        // One shared profile is enough: a rule for private and domain networks (3) is dropped when
        // only the public one (4) is active, since 3 & 4 is 0.
        if ((regla.perfiles & perfiles_actuales) == 0) continue;
        if (!_puerto_incluido(regla.puertos, puerto)) continue;
        if (regla.permite) {
            // The loop goes on after a permission, because a later block rule must still be
            // collected.
            r.permitido = true;
        } else if (std::find(r.bloqueos.begin(), r.bloqueos.end(), regla.nombre) == r.bloqueos.end()) {
            r.bloqueos.push_back(regla.nombre);
        }
    }
    return r;
}

DiagnosticoComanda diagnostico_de(bool servidor_escuchando, const std::optional<LecturaFirewall>& lectura,
                                  int puerto, const std::string& programa) {
    DiagnosticoComanda d;
    d.servidor_escuchando = servidor_escuchando;
    // An unreadable firewall leaves `disponible` false and the other findings at their defaults,
    // so `requiere_permiso()` is false too.
    if (!lectura) return d;
    EvaluacionReglas evaluacion = evaluar_reglas(lectura->reglas, puerto, programa, lectura->perfiles_activos);
    d.disponible = true;
    d.firewall_activo = lectura->activo;
    d.red_publica = (lectura->perfiles_activos & PERFIL_PUBLICO) != 0;
    d.permitido = evaluacion.permitido;
    d.bloqueos = std::move(evaluacion.bloqueos);
    return d;
}

std::string describir_diagnostico_comanda(const DiagnosticoComanda& diagnostico, int puerto) {
    std::vector<std::string> lineas;
    lineas.emplace_back(diagnostico.servidor_escuchando
                            ? "✔ El servidor de comanda está funcionando en esta PC."
                            : "✖ El servidor de comanda no está funcionando: cerrá y volvé a abrir Varnel (arranca "
                              "después de ingresar con tu usuario).");
    const std::string p = std::to_string(puerto);
    if (!diagnostico.disponible) {
        lineas.emplace_back("• No se pudo revisar el Firewall de Windows.");
    } else if (!diagnostico.firewall_activo) {
        lineas.emplace_back("✔ El Firewall de Windows está desactivado: no bloquea el acceso.");
    } else {
        // Blocks are tested before the permission because in Windows Firewall a block rule
        // normally prevails over an allow rule for the same traffic.
        if (!diagnostico.bloqueos.empty()) {
            std::string reglas;
            for (const std::string& nombre : diagnostico.bloqueos) {
                if (!reglas.empty()) reglas += ", ";
                reglas += "«" + nombre + "»";
            }
            lineas.push_back("✖ El Firewall de Windows bloquea el acceso (regla " + reglas + ").");
        } else if (!diagnostico.permitido) {
            lineas.push_back("✖ El Firewall de Windows no deja entrar a otros dispositivos al puerto " + p + ".");
        } else {
            lineas.push_back("✔ El Firewall de Windows permite el acceso al puerto " + p + ".");
        }
        if (diagnostico.red_publica) {
            lineas.emplace_back(
                "⚠ La red de esta PC figura como Pública: Windows la trata como no confiable. Para el local tiene "
                "que ser Privada.");
        }
    }
    // Also reached when the firewall is off or could not be read, as neither asks for a
    // permission.
    if (diagnostico.servidor_escuchando && !diagnostico.requiere_permiso()) {
        lineas.emplace_back(
            "Si igual no abre en un dispositivo: revisá que esté en el mismo Wi-Fi del local (no en la red de "
            "invitados) y que el router no tenga activado el aislamiento de clientes.");
    }
    std::string texto;
    for (const std::string& linea : lineas) {
        if (!texto.empty()) texto += "\n";
        texto += linea;
    }
    return texto;
}

}  // namespace varnel
