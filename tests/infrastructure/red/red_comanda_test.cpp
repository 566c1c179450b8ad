/*
 * Checks the Comanda network helpers against sockets on this machine: a listener from the test
 * support gives a port that really answers until it is closed. The diagnosis joins two independent
 * measurements, whether that port answers and what a firewall reports for a program, so the tests
 * vary one while holding the other known. The LAN address tests steer the route through an
 * explicit target or a temporary environment variable, which keeps the expected address at
 * loopback.
 */
#include "infrastructure/red/red_comanda.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "infrastructure/red/firewall_linux.h"
#include "support/escucha_tcp.h"

namespace varnel {
namespace {

using pruebas::Escucha;
using pruebas::VariableTemporal;

// A firewall that shows a fixed reading and records which program it was asked about.
class FirewallFijo final : public IFirewall {
public:
    explicit FirewallFijo(std::optional<LecturaFirewall> lectura) : lectura_(std::move(lectura)) {}
    std::optional<LecturaFirewall> leer(const std::string& programa) override {
        leidos.push_back(programa);
        return lectura_;
    }
    // Each request is kept as one string, so a single comparison covers all three arguments: port
    // 8770 with marcar true gives "8770|<program>|privada".
    bool permitir_acceso(int puerto, const std::string& programa, bool marcar) override {
        pedidos.push_back(std::to_string(puerto) + "|" + programa + "|" + (marcar ? "privada" : "-"));
        return true;
    }
    std::vector<std::string> leidos, pedidos;

private:
    std::optional<LecturaFirewall> lectura_;
};

TEST(ServidorEscuchando, LosHostsDeTodasLasInterfacesSeProbanEnLoopback) {
    Escucha escucha;
    for (const char* host : {"", "0.0.0.0", "::", "127.0.0.1", "localhost"}) {
        EXPECT_TRUE(_servidor_escuchando(host, escucha.puerto())) << "'" << host << "'";
    }
    // The number is kept before closing, so the last check asks about the same port once nobody
    // listens on it.
    const int puerto = escucha.puerto();
    escucha.cerrar();
    EXPECT_FALSE(_servidor_escuchando("", puerto));
}

TEST(Diagnosticar, ElFirewallDeLinuxNoSeLeePeroElServidorSeMide) {
    Escucha escucha;
    FirewallLinux linux_fw;
    DiagnosticoComanda d = diagnosticar(linux_fw, "::", escucha.puerto(), "/opt/varnel/varnel");
    // The fields not named keep their defaults, so equality also proves that nothing was reported
    // from the firewall.
    EXPECT_EQ(d, (DiagnosticoComanda{.servidor_escuchando = true}));
    EXPECT_FALSE(d.requiere_permiso());
    EXPECT_FALSE(permitir_acceso(linux_fw, escucha.puerto()));

    // A readable firewall is evaluated for the given program, by default the running one.
    const std::string programa = ruta_programa_actual();
    ASSERT_FALSE(programa.empty());
    FirewallFijo fijo(LecturaFirewall{PERFIL_PRIVADO | PERFIL_PUBLICO, true,
                                      {{"Bloqueo", programa, PROTOCOLO_TCP, "", false, PERFIL_PRIVADO}}});
    const int puerto = escucha.puerto();
    escucha.cerrar();
    // No program is passed here, so the path recorded in `leidos` shows which default was used,
    // and that the firewall was read once.
    d = diagnosticar(fijo, "127.0.0.1", puerto);
    EXPECT_EQ(d, (DiagnosticoComanda{false, true, true, true, false, {"Bloqueo"}}));
    EXPECT_TRUE(d.requiere_permiso());
    EXPECT_EQ(fijo.leidos, std::vector<std::string>{programa});
    EXPECT_TRUE(permitir_acceso(fijo, 8770, std::nullopt, true));
    EXPECT_EQ(fijo.pedidos, std::vector<std::string>{"8770|" + programa + "|privada"});
}

TEST(DireccionIpLan, LaDireccionLocalDeLaRutaOLoopback) {
    // Aimed at loopback, the route's own address is loopback too.
    EXPECT_EQ(direccion_ip_lan(DestinoSonda{"127.0.0.1", 80}), "127.0.0.1");
    EXPECT_EQ(direccion_ip_lan(DestinoSonda{"::1", 80}).substr(0, 3), "::1");
    // A target that no socket can use falls back to loopback.
    EXPECT_EQ(direccion_ip_lan(DestinoSonda{"", 80}), "127.0.0.1");
    // By default, the internet check's host.
    VariableTemporal local(VARIABLE_SONDA_INTERNET, "127.0.0.1:9");
    EXPECT_EQ(direccion_ip_lan(), "127.0.0.1");
    // Replaces the value set by `local`, which is still alive; being declared later, this one is
    // destroyed first.
    VariableTemporal mala(VARIABLE_SONDA_INTERNET, "sin-puerto");
    EXPECT_EQ(direccion_ip_lan(), "127.0.0.1");
}

TEST(ComandoManual, LaLineaDePowerShell) {
    EXPECT_EQ(comando_manual(8770),
              "New-NetFirewallRule -DisplayName \"Varnel Comanda\" -Direction Inbound -Protocol TCP -LocalPort 8770 "
              "-Action Allow -Profile Private,Domain");
}

}  // namespace
}  // namespace varnel
