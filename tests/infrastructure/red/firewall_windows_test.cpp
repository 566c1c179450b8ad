/*
 * Checks the PowerShell scripts that read and change the Windows firewall, and how
 * `FirewallWindows` interprets their results. No real PowerShell runs: `EjecutorGrabador` stands
 * in for it, keeping the arguments it receives and returning a chosen exit code and output.
 * Scripts travel as base64 of UTF-16LE text, so the tests decode the last argument to compare it
 * with the expected script. Reading runs one script directly, while opening the port wraps the
 * real script in another that asks for elevation.
 */
#include "infrastructure/red/firewall_windows.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "infrastructure/security/base64.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

// The apostrophe is deliberate: inside a single-quoted PowerShell string it must be doubled, as
// the expected script shows, or the string would end there.
const std::string PROGRAMA = "C:\\Users\\O'Brien\\Varnel\\varnel.exe";

// UTF-16LE bytes back to UTF-8, for the characters the scripts use (up to U+FFFF).
std::string de_utf16le(const std::string& bytes) {
    std::string r;
    // Takes two bytes at a time; a leftover odd byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first. Without the casts to `unsigned char`, a byte of 0x80 or more
        // could be sign-extended and spoil the upper bits.
        const unsigned u = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (u < 0x80) {
            r += static_cast<char>(u);
        } else if (u < 0x800) {
            // For ñ, U+00F1, the bytes F1 00 become C3 B1: 0xF1 >> 6 is 3, and its low six bits
            // are 0x31.
            r += static_cast<char>(0xC0 | (u >> 6));
            r += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Surrogate pairs are not joined, so a character above U+FFFF would come out as two
            // invalid sequences.
            r += static_cast<char>(0xE0 | (u >> 12));
            r += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return r;
}

std::string decodificar(const std::string& comando) { return de_utf16le(de_base64(comando).value()); }

TEST(ScriptsDelFirewall, TextosDeLosScripts) {
    // Order matters in this script: it removes the earlier rule of the same name before creating
    // it, so repeated runs don't pile up copies. It then deletes inbound Block rules for the
    // program, since in Windows a block wins over an allow.
    const std::string base =
        "$ErrorActionPreference = 'Stop'\n"
        "Get-NetFirewallRule -DisplayName 'Varnel Comanda' -ErrorAction SilentlyContinue | Remove-NetFirewallRule\n"
        "New-NetFirewallRule -DisplayName 'Varnel Comanda' -Description 'App de comanda de los mozos (Varnel)' "
        "-Direction Inbound -Action Allow -Protocol TCP -LocalPort 8770 -Profile Private,Domain | Out-Null\n"
        "Get-NetFirewallApplicationFilter -Program 'C:\\Users\\O''Brien\\Varnel\\varnel.exe' -ErrorAction "
        "SilentlyContinue | Get-NetFirewallRule | Where-Object { $_.Direction -eq 'Inbound' -and $_.Action -eq "
        "'Block' } | Remove-NetFirewallRule";
    struct Caso {
        std::string obtenido;
        std::string esperado;
    };
    // With `true`, networks marked Public are switched to Private, because the rule covers just
    // Private and Domain. The elevated script passes on the inner exit code and gives 1 if the
    // process can't start. "AB" is the bytes 41 00 42 00, hence `QQBCAA==`.
    const Caso casos[] = {
        {_script_permitir(8770, PROGRAMA, false), base},
        {_script_permitir(8770, PROGRAMA, true),
         base + "\nGet-NetConnectionProfile | Where-Object { $_.NetworkCategory -eq 'Public' } | "
                "Set-NetConnectionProfile -NetworkCategory Private"},
        {script_elevado("QQBCAA=="),
         "$ErrorActionPreference = 'Stop'\ntry {\n    $p = Start-Process powershell.exe -Verb RunAs -Wait -PassThru "
         "-WindowStyle Hidden -ArgumentList '-NoProfile', '-NonInteractive', '-EncodedCommand', 'QQBCAA=='\n"
         "    exit $p.ExitCode\n} catch { exit 1 }\n"},
        {comando_codificado("AB"), "QQBCAA=="},
        {decodificar(comando_codificado("ñ «»")), "ñ «»"},
    };
    for (const Caso& c : casos) EXPECT_EQ(c.obtenido, c.esperado);
}

// Records the arguments it is run with and answers a fixed code and output, or fails to start.
class EjecutorGrabador final : public IEjecutorPowershell {
public:
    ResultadoPowershell ejecutar(const std::vector<std::string>& argumentos,
                                 std::chrono::seconds tiempo_maximo) override {
        // The parameters hide the members of the same name, so `this->` is what makes these
        // assignments record anything.
        this->argumentos = argumentos;
        this->tiempo_maximo = tiempo_maximo;
        if (!codigo) throw std::runtime_error("powershell.exe no encontrado");
        return {*codigo, salida};
    }
    // Empty means that PowerShell could not be started, and `ejecutar` throws; the arguments have
    // been recorded by then.
    std::optional<int> codigo;
    std::string salida;
    std::vector<std::string> argumentos;
    std::chrono::seconds tiempo_maximo{0};
};

TEST(FirewallWindows, LeeElEstadoYLasReglasDeEsteProgramaSinPrivilegios) {
    pruebas::LogCapturado log;
    EjecutorGrabador ejecutor;
    ejecutor.codigo = 0;
    // Three rules, of which two must survive: the first names no program, and the second matches
    // `PROGRAMA` despite its forward slashes and different case. The third belongs to another
    // program and is dropped. An `accion` of 1 is read as allow and 0 as block.
    ejecutor.salida = R"({"perfiles":2,"activo":true,"reglas":[)"
                      R"({"nombre":"Comanda","programa":"","protocolo":6,"puertos":"8770","accion":1,"perfiles":3},)"
                      R"({"nombre":"varnel.exe","programa":"c:/users/o'brien/varnel/VARNEL.EXE","protocolo":6,)"
                      R"("puertos":"","accion":0,"perfiles":7},)"
                      R"({"nombre":"Otro","programa":"C:\\otro.exe","protocolo":17,"puertos":"53","accion":1,"perfiles":7}]})";
    FirewallWindows firewall(ejecutor);
    const auto lectura = firewall.leer(PROGRAMA);
    ASSERT_TRUE(lectura.has_value());
    EXPECT_EQ(lectura->perfiles_activos, PERFIL_PRIVADO);
    EXPECT_TRUE(lectura->activo);
    EXPECT_EQ(lectura->reglas,
              (std::vector<ReglaFirewall>{{"Comanda", "", 6, "8770", true, 3},
                                          {"varnel.exe", "c:/users/o'brien/varnel/VARNEL.EXE", 6, "", false, 7}}));
    EXPECT_EQ(ejecutor.tiempo_maximo, std::chrono::seconds(15));
    ASSERT_EQ(ejecutor.argumentos.size(), 4u);
    EXPECT_EQ(decodificar(ejecutor.argumentos[3]), script_leer_firewall());
    EXPECT_TRUE(log.lineas().empty());

    // Any failure: logged, and the firewall counts as unreadable.
    struct Caso {
        std::optional<int> codigo;
        std::string salida;
    };
    // A nonzero exit code, output that isn't JSON, JSON lacking fields, and a failed start all
    // lead to the same result.
    for (const Caso& c : {Caso{1, "{}"}, Caso{0, "no es JSON"}, Caso{0, R"({"perfiles":2})"}, Caso{std::nullopt, ""}}) {
        // A new capture for each case, so the count of one line doesn't include earlier failures.
        pruebas::LogCapturado fallas;
        ejecutor.codigo = c.codigo;
        ejecutor.salida = c.salida;
        EXPECT_EQ(firewall.leer(PROGRAMA), std::nullopt) << c.salida;
        ASSERT_EQ(fallas.lineas().size(), 1u);
        // `rfind` with position 0 tests for a prefix; the exception text after it differs between
        // cases.
        EXPECT_EQ(fallas.lineas()[0].rfind("error No se pudo leer el Firewall de Windows [excepción: ", 0), 0u)
            << fallas.lineas()[0];
    }
}

TEST(FirewallWindows, ElCambioElevadoYSusResultados) {
    struct Caso {
        std::optional<int> codigo;
        bool aplicado;
        std::string log;
    };
    // A nonzero exit code is a warning, while a process that never started is an error; both
    // return false.
    const Caso casos[] = {
        {0, true, "info Regla de Firewall «Varnel Comanda» creada para el puerto 8770"},
        {1, false, "warning No se abrió el puerto 8770 en el Firewall (código 1)"},
        {std::nullopt, false,
         "error No se pudo abrir el puerto de comanda en el Firewall [excepción: powershell.exe no encontrado]"},
    };
    for (const Caso& c : casos) {
        pruebas::LogCapturado log;
        EjecutorGrabador ejecutor;
        ejecutor.codigo = c.codigo;
        FirewallWindows firewall(ejecutor);
        EXPECT_EQ(firewall.permitir_acceso(8770, PROGRAMA, true), c.aplicado);
        EXPECT_EQ(log.lineas(), std::vector<std::string>{c.log});
        // Far longer than the 15 seconds for reading: the outer script waits for the elevated
        // process, which may first need someone to accept the Windows prompt.
        EXPECT_EQ(ejecutor.tiempo_maximo, std::chrono::seconds(180));
        ASSERT_EQ(ejecutor.argumentos.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(ejecutor.argumentos.begin(), ejecutor.argumentos.begin() + 3),
                  (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-EncodedCommand"}));
        // The outer script carries the inner one, encoded.
        EXPECT_EQ(decodificar(ejecutor.argumentos[3]),
                  script_elevado(comando_codificado(_script_permitir(8770, PROGRAMA, true))));
    }
}

}  // namespace
}  // namespace varnel
