/*
 * Follows the diagnosis of access to the comanda server from the raw firewall data to the text
 * shown to the user. Port lists are matched first, then whole rules are reduced to a permission
 * flag and a list of blocking names, then that result is joined with the state of the server and
 * the network, and last the whole is written out as lines. Each stage has its own table of cases,
 * and the later ones reuse the port, the program path and the rule builder of the earlier ones.
 */
#include "domain/red/diagnostico_comanda.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnel {
namespace {

constexpr int PUERTO = 8770;
const std::string PROGRAMA = "C:\\Users\\Caja\\AppData\\Local\\Varnel\\varnel.exe";

TEST(PuertoIncluido, TodosLosPuertosListasRangosYPalabras) {
    struct Caso {
        const char* puertos;
        bool incluido;
    };
    // A blank list or an asterisk covers every port, and both ends of a range belong to it. 877
    // and 87700 make sure that numbers are compared whole and not as pieces of text. Words such as
    // RPC match nothing but do not spoil the rest of the list, and a range with no lower end is
    // not accepted as one.
    const Caso casos[] = {
        {"", true},
        {"  ", true},
        {"*", true},
        {" * ", true},
        {"8770", true},
        {" 8770 ", true},
        {"80,443", false},
        {"80, 8770 ,443", true},
        {"8000-8769", false},
        {"8771-9000", false},
        {"8770-8770", true},
        {"8000 - 9000", true},
        {"RPC,8770", true},
        {"RPC-EPMap,IPHTTPS", false},
        {"877", false},
        {"87700", false},
        {"-8770", false},
    };
    for (const Caso& c : casos) EXPECT_EQ(_puerto_incluido(c.puertos, PUERTO), c.incluido) << "'" << c.puertos << "'";
}

// The defaults describe a TCP rule for port 8770 on a private network with no program named, so
// each case spells out only what makes it different.
ReglaFirewall regla(std::string nombre, bool permite, std::string puertos = "8770", std::string programa = "",
                    int perfiles = PERFIL_PRIVADO, int protocolo = PROTOCOLO_TCP) {
    return {std::move(nombre), std::move(programa), protocolo, std::move(puertos), permite, perfiles};
}

TEST(EvaluarReglas, SoloCuentanLasReglasDeEstePuertoProgramaYPerfil) {
    struct Caso {
        const char* que;
        std::vector<ReglaFirewall> reglas;
        EvaluacionReglas esperado;
    };
    // Same path as PROGRAMA with other slashes and other capitals; it has to count as the same
    // program.
    const std::string otra_forma = "c:/users/caja/appdata/local/VARNEL/Varnel.exe";
    // To count, a rule has to name either the port or the program. One that leaves both open is
    // ignored even though it allows everything, while a rule for the program with an empty or
    // asterisk port list does count. Blocking names keep the order in which they first appear:
    // Bloqueo, Cierre, Bloqueo would give Bloqueo, Cierre.
    const Caso casos[] = {
        {"sin reglas", {}, {false, {}}},
        {"el puerto de todo programa", {regla("Comanda", true)}, {true, {}}},
        {"de todo programa y todo puerto", {regla("Todo", true, "*"), regla("Vacia", true, "")}, {false, {}}},
        {"del programa en cualquier puerto", {regla("Varnel", true, "", PROGRAMA)}, {true, {}}},
        {"del programa escrito distinto", {regla("Varnel", true, "*", otra_forma)}, {true, {}}},
        {"de otro programa", {regla("Otro", true, "8770", "C:\\otro.exe")}, {false, {}}},
        {"solo en red publica", {regla("Publica", true, "8770", "", PERFIL_PUBLICO)}, {false, {}}},
        {"UDP", {regla("Udp", true, "8770", "", PERFIL_PRIVADO, 17)}, {false, {}}},
        {"cualquier protocolo", {regla("Any", true, "8770", "", PERFIL_PRIVADO, PROTOCOLO_CUALQUIERA)}, {true, {}}},
        {"otro puerto", {regla("Web", true, "80,443")}, {false, {}}},
        {"permiso y bloqueos, cada nombre una vez",
         {regla("Bloqueo", false, "", PROGRAMA), regla("Comanda", true), regla("Bloqueo", false, "*", PROGRAMA),
          regla("Cierre", false, "8000-9000")},
         {true, {"Bloqueo", "Cierre"}}},
    };
    for (const Caso& c : casos) {
        // The profiles are bit flags, so this asks about private and domain networks together. A
        // rule for just one of them is enough, and one that is limited to public networks shares
        // no bit and drops out.
        EXPECT_EQ(evaluar_reglas(c.reglas, PUERTO, PROGRAMA, PERFIL_PRIVADO | PERFIL_DOMINIO), c.esperado) << c.que;
    }
}

TEST(DiagnosticoDe, ElPermisoHaceFaltaSoloConElFirewallLegibleYPrendido) {
    struct Caso {
        const char* que;
        std::optional<LecturaFirewall> lectura;
        DiagnosticoComanda esperado;
        bool requiere_permiso;
    };
    // The positional values are, in order: server listening, firewall readable, firewall on,
    // public network, allowed, blocking names. An allowing rule does not settle the matter if a
    // blocking one exists, so that case still needs permission. On a public network the private
    // rule does not apply, which leaves the permitted flag false.
    const Caso casos[] = {
        {"ilegible", std::nullopt, {.servidor_escuchando = true}, false},
        {"apagado sin reglas", LecturaFirewall{PERFIL_PRIVADO, false, {}}, {true, true, false, false, false, {}}, false},
        {"prendido sin permiso", LecturaFirewall{PERFIL_PRIVADO, true, {}}, {true, true, true, false, false, {}}, true},
        {"prendido con permiso", LecturaFirewall{PERFIL_PRIVADO, true, {regla("Comanda", true)}},
         {true, true, true, false, true, {}}, false},
        {"permiso y bloqueo", LecturaFirewall{PERFIL_PRIVADO, true, {regla("Comanda", true), regla("No", false)}},
         {true, true, true, false, true, {"No"}}, true},
        {"red publica", LecturaFirewall{PERFIL_PUBLICO, true, {regla("Comanda", true)}},
         {true, true, true, true, false, {}}, true},
    };
    for (const Caso& c : casos) {
        const DiagnosticoComanda d = diagnostico_de(true, c.lectura, PUERTO, PROGRAMA);
        EXPECT_EQ(d, c.esperado) << c.que;
        EXPECT_EQ(d.requiere_permiso(), c.requiere_permiso) << c.que;
    }
}

// One line per finding, in order: the server, the firewall, a public network while it is on, and
// the hint about the Wi-Fi only when nothing here explains the failure.
TEST(DescribirDiagnostico, UnaLineaPorHallazgo) {
    const std::string escucha = "✔ El servidor de comanda está funcionando en esta PC.";
    const std::string no_escucha =
        "✖ El servidor de comanda no está funcionando: cerrá y volvé a abrir Varnel (arranca después de ingresar "
        "con tu usuario).";
    const std::string ilegible = "• No se pudo revisar el Firewall de Windows.";
    const std::string apagado = "✔ El Firewall de Windows está desactivado: no bloquea el acceso.";
    const std::string cerrado = "✖ El Firewall de Windows no deja entrar a otros dispositivos al puerto 8770.";
    const std::string abierto = "✔ El Firewall de Windows permite el acceso al puerto 8770.";
    const std::string publica =
        "⚠ La red de esta PC figura como Pública: Windows la trata como no confiable. Para el local tiene que ser "
        "Privada.";
    const std::string wifi =
        "Si igual no abre en un dispositivo: revisá que esté en el mismo Wi-Fi del local (no en la red de "
        "invitados) y que el router no tenga activado el aislamiento de clientes.";
    struct Caso {
        const char* nombre;
        DiagnosticoComanda diagnostico;
        std::vector<std::string> lineas;
    };
    // A public network is mentioned only if the firewall is on, so the case with it off goes
    // straight to the hint. Blocking rules win over an allowing one and are quoted by name on a
    // single line. A stopped server already explains the failure, so its cases carry no Wi-Fi
    // hint.
    const Caso casos[] = {
        {"firewall ilegible", {.servidor_escuchando = true}, {escucha, ilegible, wifi}},
        {"servidor caído", {.servidor_escuchando = false}, {no_escucha, ilegible}},
        {"firewall apagado en red pública",
         {.servidor_escuchando = true, .disponible = true, .red_publica = true},
         {escucha, apagado, wifi}},
        {"sin regla en red pública",
         {.servidor_escuchando = true, .disponible = true, .firewall_activo = true, .red_publica = true},
         {escucha, cerrado, publica}},
        {"regla que permite",
         {.servidor_escuchando = true, .disponible = true, .firewall_activo = true, .permitido = true},
         {escucha, abierto, wifi}},
        {"dos bloqueos sobre una regla que permite",
         {.servidor_escuchando = false,
          .disponible = true,
          .firewall_activo = true,
          .permitido = true,
          .bloqueos = {"varnel.exe", "Bloqueo viejo"}},
         {no_escucha, "✖ El Firewall de Windows bloquea el acceso (regla «varnel.exe», «Bloqueo viejo»)."}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::string esperado;
        // The line break goes before each line except the first, so the expected text has none at
        // the end.
        for (const std::string& linea : c.lineas) esperado += (esperado.empty() ? "" : "\n") + linea;
        EXPECT_EQ(describir_diagnostico_comanda(c.diagnostico, PUERTO), esperado);
    }
}

}  // namespace
}  // namespace varnel
