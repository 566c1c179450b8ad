/*
 * Runs ArcaPadronClient over the wire against ArcaFalsa, a scripted stand-alone server, and checks
 * what comes back as DatosPadron. Each lookup first needs a WSAA ticket (loginCms) and then asks
 * the registry (getPersona); the fake serves both and records what it received. The tests cover
 * the mapping of the person's XML, the rule that a failure becomes an empty answer plus a debug
 * line, and the reuse of one ticket when the clients are rebuilt. The fixture must start the fake
 * before any client is used.
 */
#include "infrastructure/padron/arca_padron_client.h"

#include <gtest/gtest.h>

#include "infrastructure/arca/arca_deshabilitada.h"
#include "infrastructure/arca/clientes_arca_segun_config.h"
#include "infrastructure/padron/padron_segun_config.h"
#include "support/arca_falsa.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"
#include "support/reloj_controlable.h"

namespace varnel {
namespace {

using pruebas::ArcaFalsa;
using pruebas::GuionArca;
using Tipo = pruebas::GuionArca::Tipo;

class ArcaPadronTest : public ::testing::Test {
protected:
    void SetUp() override {
        arca.iniciar();
        config = pruebas::facturacion_de_prueba(arca, ca, carpeta.ruta());
    }

    // Copies the configuration into a section of its own and builds a fresh ArcaWsaaClient each
    // time, so a test can alter its copy without touching other clients. The clock is shared by
    // all of them.
    ArcaPadronClient cliente(const FacturacionConfig& c, const std::string& cuit_empresa = "20-12345678-6") {
        auto seccion = std::make_shared<const FacturacionConfig>(c);
        return ArcaPadronClient(seccion, cuit_empresa,
                                std::make_shared<ArcaWsaaClient>(seccion, pruebas::entorno_de_prueba(ca, reloj)));
    }

    // Declaration order matters: the authority writes under this folder and the fake server is
    // built from the authority, so each must exist before the next and is destroyed after it.
    pruebas::CarpetaTemporal carpeta;
    pruebas::AutoridadPrueba ca{carpeta.ruta()};
    ArcaFalsa arca{ca};
    std::shared_ptr<pruebas::RelojControlable> reloj = std::make_shared<pruebas::RelojControlable>();
    FacturacionConfig config;
};

TEST_F(ArcaPadronTest, MapeaLaPersonaDelPadron) {
    struct Caso {
        const char* nombre;
        std::string persona;
        std::optional<DatosPadron> esperado;
    };
    const auto datos = [](std::string razon, std::optional<CondicionIva> iva) {
        // The tax id stays empty here because each case gets its own in the loop below, which
        // fills it in.
        return DatosPadron{.cuit = "", .razon_social = std::move(razon), .condicion_iva = iva};
    };
    auto completo = datos("Comercio SA", CondicionIva::RESPONSABLE_INSCRIPTO);
    completo.domicilio = "San Martín 100";
    completo.localidad = "Resistencia";
    completo.provincia = "CHACO";
    completo.codigo_postal = "3500";
    // A person with no usable name gives no data at all, even with an active tax. Tax 20 gives
    // MONOTRIBUTISTA, 30 RESPONSABLE_INSCRIPTO and 32 EXENTO. An entry in BAJA is ignored, one
    // without estado still counts, and 20 wins over 30 when both hold. A categoriasMonotributo
    // element is enough by itself, while an empty datosMonotributo leaves the condition unset.
    const Caso casos[] = {
        {"domicilio fiscal aunque venga segundo",
         "<razonSocial> Comercio SA </razonSocial>"
         "<domicilio><tipoDomicilio>LEGAL/REAL</tipoDomicilio><direccion>Otra 1</direccion></domicilio>"
         "<domicilio><tipoDomicilio>FISCAL</tipoDomicilio><direccion>San Martín 100</direccion>"
         "<localidad>Resistencia</localidad><descripcionProvincia>CHACO</descripcionProvincia>"
         "<codPostal>3500</codPostal></domicilio>"
         "<impuesto><idImpuesto>30</idImpuesto><estado>ACTIVO</estado></impuesto>",
         completo},
        {"sin razón social: apellido y nombre",
         "<apellido> Pérez </apellido><nombre>Ana </nombre><domicilio><direccion>Calle 1</direccion>"
         "<localidad> </localidad></domicilio>",
         [&] {
             // Surname and name are trimmed and joined with one space: " Pérez " and "Ana " give
             // "Pérez Ana". An address without tipoDomicilio is accepted, and a blank localidad
             // leaves that field as if it were absent.
             auto d = datos("Pérez Ana", std::nullopt);
             d.domicilio = "Calle 1";
             return d;
         }()},
        {"sin ningún nombre", "<razonSocial> </razonSocial><impuesto><idImpuesto>30</idImpuesto></impuesto>",
         std::nullopt},
        {"IVA activo y monotributo en otro estado",
         "<razonSocial>A</razonSocial><impuesto><idImpuesto>20</idImpuesto><estado>BAJA</estado></impuesto>"
         "<impuesto><idImpuesto>30</idImpuesto><estado>ACTIVO</estado></impuesto>",
         datos("A", CondicionIva::RESPONSABLE_INSCRIPTO)},
        {"monotributo activo también",
         "<razonSocial>A</razonSocial><impuesto><idImpuesto>30</idImpuesto><estado>ACTIVO</estado></impuesto>"
         "<impuesto><idImpuesto>20</idImpuesto></impuesto>",
         datos("A", CondicionIva::MONOTRIBUTISTA)},
        {"categoría de monotributo", "<razonSocial>A</razonSocial><categoriasMonotributo><id>1</id></categoriasMonotributo>",
         datos("A", CondicionIva::MONOTRIBUTISTA)},
        {"exento", "<razonSocial>A</razonSocial><impuesto><idImpuesto>32</idImpuesto><estado>ACTIVO</estado></impuesto>",
         datos("A", CondicionIva::EXENTO)},
        {"sin impuestos", "<razonSocial>A</razonSocial><datosMonotributo/>", datos("A", std::nullopt)},
    };
    ArcaPadronClient padron = cliente(config);
    int n = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A distinct person per case, from 20000000000 to 20000000007. The single appended digit
        // keeps the id at eleven digits for up to ten cases.
        const std::string cuit = "2000000000" + std::to_string(n++);
        arca.agregar_persona(cuit, caso.persona);
        auto esperado = caso.esperado;
        if (esperado) esperado->cuit = cuit;
        EXPECT_EQ(padron.consultar(cuit), esperado);
    }
    // One login of the registry's own service serves every lookup; the business's tax id goes
    // as its digits.
    const auto logins = arca.logins();
    // Asserted rather than expected, because the next line indexes the first login.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].servicio, "ws_sr_padron_a5");
    const auto consultas = arca.consultas_padron();
    ASSERT_EQ(consultas.size(), std::size(casos));
    EXPECT_EQ(consultas[0].at("cuitRepresentada"), "20123456786");
    EXPECT_EQ(consultas[0].at("idPersona"), "20000000000");
    EXPECT_EQ(consultas[0].at("token"), "TOKEN-ws_sr_padron_a5-1");
    EXPECT_EQ(consultas[0].at("sign"), "SIGN-1");
}

TEST_F(ArcaPadronTest, CualquierFallaEsUnaRespuestaVaciaAnotadaEnDebug) {
    arca.agregar_persona("30111111118", "<razonSocial>A</razonSocial>");
    // The defaults make a case a lookup of a person who exists with an unchanged configuration, so
    // each row states only what goes wrong.
    struct Caso {
        const char* nombre;
        std::string operacion;
        std::optional<GuionArca> guion;
        std::string cuit = "30111111118";
        std::function<void(FacturacionConfig&)> cambiar = [](FacturacionConfig&) {};
    };
    const Caso casos[] = {
        // First, before a ticket is cached.
        {"sin acceso de WSAA", "loginCms", GuionArca{Tipo::FALLA, "ns1:coe.notAuthorized", "no"}},
        {"no existe", "", std::nullopt, "20123456786"},
        {"falla del padrón", "getPersona", GuionArca{Tipo::FALLA, "soap:Server", "Servicio no habilitado"}},
        {"respuesta que no es XML", "getPersona", GuionArca{Tipo::NO_XML}},
        {"enlace cortado", "getPersona", GuionArca{Tipo::CORTAR}},
        {"sin certificado", "", std::nullopt, "30111111118",
         [](FacturacionConfig& c) { c.certificado_path += ".no"; }},
        // Accepts the connection and never answers: nothing after timeout_segundos.
        {"sin respuesta", "getPersona", GuionArca{Tipo::RETENER}, "30111111118",
         [](FacturacionConfig& c) { c.timeout_segundos = 1; }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The script applies to one operation of the shared server, so it has to be removed after
        // the lookup or it would spoil the following cases.
        if (caso.guion) arca.guionar(caso.operacion, *caso.guion);
        FacturacionConfig c = config;
        caso.cambiar(c);
        // A new capture per case, so a debug line from an earlier case cannot satisfy this one.
        pruebas::LogCapturado log;
        EXPECT_EQ(cliente(c).consultar(caso.cuit), std::nullopt);
        // Lets go of the request that RETENER left unanswered; the other cases pass through here
        // too.
        arca.liberar();
        if (caso.guion) arca.sin_guion(caso.operacion);
        bool anotado = false;
        for (const auto& linea : log.lineas()) {
            // Only the start of the line is compared, since the text in parentheses depends on the
            // failure.
            anotado = anotado || linea.starts_with("debug Padrón: no se pudo consultar el CUIT " + caso.cuit + " (");
            // Checked on every captured line: the access ticket must not reach the log, whatever
            // went wrong.
            EXPECT_EQ(linea.find("TOKEN-"), std::string::npos) << linea;
        }
        EXPECT_TRUE(anotado);
    }
    // The same person is found once the scripts are gone, so none of the failures leaves a lasting
    // effect.
    EXPECT_EQ(cliente(config).consultar("30111111118")->razon_social, "A");
}

TEST_F(ArcaPadronTest, ReconstruirLosClientesConservaElTicket) {
    auto app = std::make_shared<AppConfig>();
    app->reemplazar(&AppConfig::facturacion, config);
    app->empresa->cuit = "20-12345678-6";
    int construidos = 0;
    // The factory reads the current section on every call and counts its runs. A new
    // ArcaWsaaClient is made each time, so the ticket has to survive outside that object.
    auto clientes = std::make_shared<ClientesArcaSegunConfig>(app, [&] {
        ++construidos;
        const auto seccion = app->seccion(&AppConfig::facturacion);
        auto wsaa = std::make_shared<ArcaWsaaClient>(seccion, pruebas::entorno_de_prueba(ca, reloj));
        return ClientesArca{std::make_shared<ArcaDeshabilitada>(),
                            std::make_shared<ArcaPadronClient>(seccion, app->empresa->cuit, wsaa)};
    });
    PadronSegunConfig padron(clientes);
    arca.agregar_persona("30111111118", "<razonSocial>A</razonSocial>");
    EXPECT_TRUE(padron.consultar("30111111118"));
    // Puts in a section with equal values. The replacement alone makes the next lookup rebuild the
    // clients, which is why the count below reaches 2 while loginCms stays at 1.
    app->reemplazar(&AppConfig::facturacion, *app->facturacion);
    EXPECT_TRUE(padron.consultar("30111111118"));
    EXPECT_EQ(construidos, 2);
    EXPECT_EQ(arca.llamadas("loginCms"), 1);
}

}  // namespace
}  // namespace varnel
