/*
 * Runs the SOAP client and its TLS session against a fake agency on loopback. The first fixture
 * adds an echo service to the fake, and a value is followed through the call and back; a table of
 * scripted failures then checks which error class reaches the caller. The second part starts fakes
 * with differing TLS settings and compares an invoicing session with a login session. The last
 * test calls no service and just reads the settings a session would apply to a URL.
 */
#include "infrastructure/arca/cliente_soap.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include "infrastructure/arca/arca_tls_adapter.h"
#include "infrastructure/arca/arca_wsaa_client.h"
#include "infrastructure/arca/xml_local.h"
#include "support/arca_falsa.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"
#include "support/reloj_controlable.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using pruebas::ArcaFalsa;
using pruebas::GuionArca;
using Tipo = pruebas::GuionArca::Tipo;

constexpr const char* NS_ECO = "http://eco.prueba/";

// A service of our own on the fake agency: the way another service (invoicing) is added to it.
class ClienteSoapTest : public ::testing::Test {
protected:
    void SetUp() override {
        arca.servicio("/eco", NS_ECO, true, true,
                      {{"Eco", [](const pugi::xml_node& p) {
                            // The answer carries Dato under a foreign namespace, so a client that
                            // matched qualified names would miss it. The text arrives decoded and
                            // has to be escaped again before it goes into the reply.
                            const auto dato = hijo_local(hijo_local(p, "Grupo"), "Dato");
                            return "<EcoResult><a:Dato xmlns:a=\"otro\">" + pruebas::escapar_xml(texto_de(dato)) + "</a:Dato></EcoResult>";
                        }}});
        arca.iniciar();
        sesion = SesionSoap(OpcionesTls{ca.ruta_ca(), "", ""}, &pruebas::solo_loopback);
    }

    // Declaration order matters: the authority is built on the folder and the fake on the
    // authority, and destruction runs the other way round.
    pruebas::CarpetaTemporal carpeta;
    pruebas::AutoridadPrueba ca{carpeta.ruta()};
    ArcaFalsa arca{ca};
    SesionSoap sesion;
};

TEST_F(ClienteSoapTest, LlamaConLaDireccionYLaAccionDelWsdlYLeePorNombreLocal) {
    const ClienteSoap soap(arca.url_base() + "/eco?wsdl", sesion, 5s);
    EXPECT_EQ(soap.direccion(), arca.url_base() + "/eco");  // the SOAP 1.1 port, not the 1.2 one
    // Each parameter is a name, a text and its children. The text holds markup characters, so the
    // comparison below holds only if both directions escape and decode it.
    const RespuestaSoap r = soap.llamar("Eco", {{"Grupo", "", {{"Dato", "<a & b>", {}}}}});
    EXPECT_EQ(nombre_local(r.resultado()), "EcoResponse");
    EXPECT_EQ(texto_de(buscar_local(r.resultado(), "Dato")), "<a & b>");
    EXPECT_EQ(arca.llamadas("Eco"), 1);
}

TEST_F(ClienteSoapTest, CadaCausaDeFallaEsUnErrorDistinto) {
    struct Caso {
        const char* nombre;
        std::optional<GuionArca> guion;
        std::string wsdl;
        std::function<void(const ErrorSoap&)> verificar;
    };
    const std::string wsdl = arca.url_base() + "/eco?wsdl";
    // The null pointer just carries the expected type into decltype. The dynamic_cast gives null
    // when the error thrown is of another class, and the message is then printed.
    const auto es = [](auto* tipo) {
        return [](const ErrorSoap& e) { EXPECT_NE(dynamic_cast<decltype(tipo)>(&e), nullptr) << e.what(); };
    };
    const Caso casos[] = {
        {"falla", GuionArca{Tipo::FALLA, "ns1:algo.mal", "Algo salió mal"}, wsdl,
         [](const ErrorSoap& e) {
             // A fatal assertion in this lambda leaves the lambda alone, so the loop still reaches
             // its clean-up; it also guards the two reads of f below.
             const auto* f = dynamic_cast<const FallaSoap*>(&e);
             ASSERT_NE(f, nullptr);
             EXPECT_EQ(f->codigo(), "ns1:algo.mal");
             EXPECT_EQ(f->mensaje(), "Algo salió mal");
         }},
        {"tiempo agotado", GuionArca{Tipo::RETENER}, wsdl, es(static_cast<const TimeoutSoap*>(nullptr))},
        {"enlace cortado", GuionArca{Tipo::CORTAR}, wsdl, es(static_cast<const ConexionSoap*>(nullptr))},
        {"sin servidor", std::nullopt, "https://127.0.0.1:1/eco?wsdl", es(static_cast<const ConexionSoap*>(nullptr))},
        {"no es XML", GuionArca{Tipo::NO_XML}, wsdl, es(static_cast<const RespuestaSoapIlegible*>(nullptr))},
        {"WSDL inexistente", std::nullopt, arca.url_base() + "/otro?wsdl",
         es(static_cast<const RespuestaSoapIlegible*>(nullptr))},
        // Refused before any connection is tried.
        {"sin HTTPS fuera de loopback", std::nullopt, "http://arca.invalid/eco?wsdl",
         es(static_cast<const RespuestaSoapIlegible*>(nullptr))},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        if (caso.guion) arca.guionar("Eco", *caso.guion);
        pruebas::LogCapturado log;
        try {
            // Both the constructor and the call sit in the try, since a bad address can fail
            // before there is anything to call. The 700 ms limit keeps the withheld reply from
            // stalling the test.
            const ClienteSoap soap(caso.wsdl, sesion, 700ms);
            soap.llamar("Eco", {{"Grupo", "", {{"Dato", "secreto-del-sobre", {}}}}});
            ADD_FAILURE() << "sin error";
        } catch (const ErrorSoap& e) {
            caso.verificar(e);
            // The marker sent as Dato must not surface in the error text; the empty log below
            // covers the other way out.
            EXPECT_EQ(std::string(e.what()).find("secreto-del-sobre"), std::string::npos);
        }
        // The cases share one fake, so a withheld reply is let go and the script removed before
        // the next case starts.
        arca.liberar();
        arca.sin_guion("Eco");
        EXPECT_TRUE(log.lineas().empty());
    }
    // Plain HTTP is accepted on loopback only.
    EXPECT_NO_THROW(sesion.cliente_para("http://127.0.0.1:9/x", 1s));
}

// TLS of the invoicing hosts against fakes that offer one kind of connection each.
struct CasoTls {
    const char* nombre;
    pruebas::TlsArcaFalsa tls;
    bool restringida_conecta;
    bool por_defecto_conecta;
};

class TlsWsfeTest : public ::testing::TestWithParam<CasoTls> {};

TEST_P(TlsWsfeTest, SoloLosHostsDeFacturacionLlevanLaRestriccion) {
    pruebas::CarpetaTemporal carpeta;
    pruebas::AutoridadPrueba ca(carpeta.ruta());
    ArcaFalsa arca(ca, GetParam().tls);
    arca.iniciar();
    auto entorno = pruebas::entorno_de_prueba(ca, std::make_shared<pruebas::RelojControlable>());
    entorno.hosts_wsfe = {"127.0.0.1"};
    const ArcaWsaaClient wsaa(std::make_shared<const FacturacionConfig>(), entorno);
    // Constructing the client is enough to force a connection. A ConexionSoap counts as a refusal;
    // another exception escapes and fails the test.
    const auto conecta = [&](const SesionSoap& sesion, const std::string& wsdl) {
        try {
            ClienteSoap(wsdl, sesion, 5s);
            return true;
        } catch (const ConexionSoap&) {
            return false;
        }
    };
    EXPECT_EQ(conecta(wsaa.crear_sesion_wsfe(), arca.wsdl_wsaa()), GetParam().restringida_conecta);
    // Another host through the same session, and WSAA's own session, keep the default settings.
    const std::string otro_host = "https://localhost:" + std::to_string(arca.servidor.puerto()) +
                                  ArcaFalsa::RUTA_WSAA + "?wsdl";
    EXPECT_EQ(conecta(wsaa.crear_sesion_wsfe(), otro_host), GetParam().por_defecto_conecta);
    EXPECT_EQ(conecta(wsaa.crear_sesion(), arca.wsdl_wsaa()), GetParam().por_defecto_conecta);
}

// Capping the server at TLS 1.2 makes the named cipher decisive, as TLS 1.3 negotiates its suites
// separately. The DHE row is the one that tells the sessions apart: restricted fails, default
// connects. The last row lowers the server's security level so that it can offer TLS 1.1 at all,
// which leaves the refusal to the client.
INSTANTIATE_TEST_SUITE_P(
    Casos, TlsWsfeTest,
    ::testing::Values(CasoTls{"ecdhe", {0, TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", -1}, true, true},
                      CasoTls{"solo_dhe", {0, TLS1_2_VERSION, "DHE-RSA-AES128-GCM-SHA256", -1}, false, true},
                      CasoTls{"tls_1_1", {TLS1_1_VERSION, TLS1_1_VERSION, "DEFAULT:@SECLEVEL=0", 0}, false, false}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(SesionWsfe, LosHostsDeFacturacionPorDefectoSonLosDeLaAgencia) {
    const ArcaWsaaClient wsaa(std::make_shared<const FacturacionConfig>());
    const SesionSoap sesion = wsaa.crear_sesion_wsfe();
    for (const char* url : {"https://wswhomo.afip.gov.ar/wsfev1/service.asmx?WSDL",
                            "https://servicios1.afip.gov.ar/wsfev1/service.asmx?WSDL"}) {
        EXPECT_EQ(sesion.tls_para(url).cifrados, ArcaTLSAdapter::CIFRADOS);
        EXPECT_EQ(sesion.tls_para(url).version_minima, "1.2");
    }
    EXPECT_EQ(sesion.tls_para("https://wsaahomo.afip.gov.ar/ws/services/LoginCms?wsdl").cifrados, "");
}

}  // namespace
}  // namespace varnel
