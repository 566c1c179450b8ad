/*
 * Reads and changes the Windows firewall by building PowerShell scripts as text and handing them
 * to an executor. Reading runs one script without privileges and turns its JSON into a
 * LecturaFirewall. Changing wraps one script inside another: the outer one asks for elevation, the
 * inner one edits the rules, and only an exit code comes back. Both scripts travel as Base64 of
 * UTF-16LE, so their quotes and line breaks need no escaping on the command line. Failures of the
 * executor are logged and become an empty reading or false.
 */
#include "infrastructure/red/firewall_windows.h"

#include <cstdint>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "domain/red/diagnostico_comanda.h"
#include "infrastructure/security/base64.h"
#include "log/log.h"

namespace varnel {

namespace {

// PowerShell reads two apostrophes inside a single-quoted string as one, so C:\d'or is written
// C:\d''or.
std::string con_comillas_dobladas(const std::string& texto) {
    std::string r;
    for (char c : texto) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r;
}

void agregar_utf16le(std::string& salida, uint32_t unidad) {
    salida += static_cast<char>(unidad & 0xFF);
    salida += static_cast<char>((unidad >> 8) & 0xFF);
}

// UTF-8 to UTF-16LE bytes; a malformed byte becomes U+FFFD.
std::string utf16le(const std::string& texto) {
    std::string salida;
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    const auto* fin = p + texto.size();
    while (p < fin) {
        // A byte that fits none of the lead patterns below, such as a stray 0x80, keeps this value
        // and is passed over alone.
        uint32_t punto = 0xFFFD;
        int largo = 1;
        if (*p < 0x80) {
            punto = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            largo = 2;
        } else if ((*p & 0xF0) == 0xE0) {
            largo = 3;
        } else if ((*p & 0xF8) == 0xF0) {
            largo = 4;
        }
        if (largo > 1) {
            // Checked before any following byte is read, so a sequence cut off by the end of the
            // text is not read past it.
            bool valido = fin - p >= largo;
            // Keeps the payload bits of the lead byte; each following byte adds six. For E2 82 AC:
            // 0x02, then 0x82, then 0x20AC.
            uint32_t valor = *p & (0x7F >> largo);
            for (int i = 1; valido && i < largo; ++i) {
                valido = (p[i] & 0xC0) == 0x80;
                valor = (valor << 6) | (p[i] & 0x3F);
            }
            // After a broken sequence only its first byte is passed over, so what follows is
            // decoded anew: C3 41 gives U+FFFD and then "A".
            if (valido) punto = valor; else largo = 1;
        }
        p += largo;
        // Above U+FFFF two units are needed. U+1F600 less 0x10000 is 0xF600, which gives D83D and
        // DE00.
        if (punto >= 0x10000) {
            punto -= 0x10000;
            agregar_utf16le(salida, 0xD800 + (punto >> 10));
            agregar_utf16le(salida, 0xDC00 + (punto & 0x3FF));
        } else {
            agregar_utf16le(salida, punto);
        }
    }
    return salida;
}

}  // namespace

std::string _script_permitir(int puerto, const std::string& programa, bool marcar_red_privada) {
    const std::string regla = NOMBRE_REGLA;
    std::string script = "$ErrorActionPreference = 'Stop'\n";
    // Removing the earlier rule first matters because display names need not be unique: otherwise
    // each call would add another rule and the old port would stay open. Finding none is not an
    // error, hence SilentlyContinue against the general Stop.
    script += "Get-NetFirewallRule -DisplayName '" + regla + "' -ErrorAction SilentlyContinue | Remove-NetFirewallRule\n";
    script += "New-NetFirewallRule -DisplayName '" + regla +
              "' -Description 'App de comanda de los mozos (Varnel)' -Direction Inbound -Action Allow -Protocol TCP "
              "-LocalPort " +
              std::to_string(puerto) + " -Profile Private,Domain | Out-Null\n";
    // In the Windows firewall a matching block rule wins over an allow rule, so the new rule would
    // have no effect while such a block remained.
    script += "Get-NetFirewallApplicationFilter -Program '" + con_comillas_dobladas(programa) +
              "' -ErrorAction SilentlyContinue | Get-NetFirewallRule | Where-Object { $_.Direction -eq 'Inbound' "
              "-and $_.Action -eq 'Block' } | Remove-NetFirewallRule";
    // The rule above covers only private and domain networks, so on a public one it applies only
    // after this change.
    if (marcar_red_privada) {
        script += "\nGet-NetConnectionProfile | Where-Object { $_.NetworkCategory -eq 'Public' } | "
                  "Set-NetConnectionProfile -NetworkCategory Private";
    }
    return script;
}

// `comando` goes between apostrophes unescaped, which holds because Base64 text contains none.
std::string script_elevado(const std::string& comando) {
    return "$ErrorActionPreference = 'Stop'\ntry {\n    $p = Start-Process powershell.exe -Verb RunAs -Wait -PassThru "
           "-WindowStyle Hidden -ArgumentList '-NoProfile', '-NonInteractive', '-EncodedCommand', '" +
           comando + "'\n    exit $p.ExitCode\n} catch { exit 1 }\n";
}

// The text "ls", for example, becomes the bytes 6C 00 73 00 before the Base64 step.
std::string comando_codificado(const std::string& script) { return base64(utf16le(script)); }

std::vector<std::string> argumentos_powershell(const std::string& script) {
    return {"-NoProfile", "-NonInteractive", "-EncodedCommand", comando_codificado(script)};
}

std::string script_leer_firewall() {
    // UTF-8 output keeps accented rule names readable as JSON. `activo` needs a profile that is
    // both current and switched on: with perfiles = 6, only 2 and 4 are asked about. The @( )
    // keeps `reglas` an array even for a single rule, and the [string] casts turn null into empty
    // text, which the reader's defaults would not do.
    return "$ErrorActionPreference = 'Stop'\n"
           "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n"
           "$fw = New-Object -ComObject HNetCfg.FwPolicy2\n"
           "$perfiles = [int]$fw.CurrentProfileTypes\n"
           "$activo = $false\n"
           "foreach ($p in 1, 2, 4) { if (($perfiles -band $p) -and $fw.FirewallEnabled($p)) { $activo = $true } }\n"
           "$reglas = @($fw.Rules | Where-Object { $_.Enabled -and $_.Direction -eq 1 -and -not $_.ServiceName } | "
           "ForEach-Object { [pscustomobject]@{ nombre = [string]$_.Name; programa = [string]$_.ApplicationName; "
           "protocolo = [int]$_.Protocol; puertos = [string]$_.LocalPorts; accion = [int]$_.Action; "
           "perfiles = [int]$_.Profiles } })\n"
           "ConvertTo-Json -Compress -Depth 3 @{ perfiles = $perfiles; activo = $activo; reglas = $reglas }";
}

LecturaFirewall lectura_de_json(const std::string& salida, const std::string& programa) {
    try {
        const nlohmann::json datos = nlohmann::json::parse(salida);
        LecturaFirewall lectura;
        lectura.perfiles_activos = datos.at("perfiles").get<int>();
        lectura.activo = datos.at("activo").get<bool>();
        for (const nlohmann::json& r : datos.at("reglas")) {
            ReglaFirewall regla;
            regla.nombre = r.value("nombre", "");
            regla.programa = r.value("programa", "");
            // A missing field takes its default, so a rule without `accion` counts as not
            // allowing; a field of the wrong type throws and rejects the whole reading.
            regla.protocolo = r.value("protocolo", PROTOCOLO_CUALQUIERA);
            regla.puertos = r.value("puertos", "");
            regla.permite = r.value("accion", 0) == 1;
            regla.perfiles = r.value("perfiles", 0);
            if (regla.programa.empty() || mismo_programa(regla.programa, programa)) lectura.reglas.push_back(regla);
        }
        return lectura;
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("Respuesta ilegible del Firewall: ") + e.what());
    }
}

std::optional<LecturaFirewall> FirewallWindows::leer(const std::string& programa) {
    try {
        const ResultadoPowershell r = ejecutor_.ejecutar(argumentos_powershell(script_leer_firewall()),
                                                         TIEMPO_MAXIMO_LECTURA);
        // Thrown to reach the catch below, so a failing script is logged and answered like one
        // that never started.
        if (r.codigo != 0) throw std::runtime_error("powershell.exe terminó con código " + std::to_string(r.codigo));
        return lectura_de_json(r.salida, programa);
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudo leer el Firewall de Windows");
        return std::nullopt;
    }
}

bool FirewallWindows::permitir_acceso(int puerto, const std::string& programa, bool marcar_red_privada) {
    // Encoded twice: here the inner script for the elevated process, then the wrapper itself in
    // argumentos_powershell.
    const std::string externo =
        script_elevado(comando_codificado(_script_permitir(puerto, programa, marcar_red_privada)));
    int codigo = 0;
    try {
        codigo = ejecutor_.ejecutar(argumentos_powershell(externo), TIEMPO_MAXIMO_PERMISO).codigo;
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudo abrir el puerto de comanda en el Firewall");
        return false;
    }
    // A refused administrator prompt arrives here as code 1, through the catch in script_elevado,
    // and not as an exception.
    if (codigo != 0) {
        log_warning("No se abrió el puerto {} en el Firewall (código {})", puerto, codigo);
        return false;
    }
    log_info("Regla de Firewall «{}» creada para el puerto {}", NOMBRE_REGLA, puerto);
    return true;
}

}  // namespace varnel
