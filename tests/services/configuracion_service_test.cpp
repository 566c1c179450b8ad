/*
 * Exercises the fiscal entry points of the settings service: who may use them, what they say when
 * the client cannot do the job, and what reaches the client when it can. Listing and fetching a
 * document act at once, while the `preparar_` methods check everything first and return a function
 * that does the work when called. The tests pair the service with a fake client that records its
 * calls, or with the disabled client. No file or device takes part.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/arca/arca_deshabilitada.h"
#include "services/autorizacion.h"
#include "services/configuracion_service.h"
#include "support/arca_capacidades_falsa.h"
#include "support/base_usuarios.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using pruebas::ArcaCapacidadesFalsa;
using test::mensaje_de;

// The base class provides the users and the authorization. One user holds the four permissions
// that these entry points ask for, and the other holds none.
class ConfiguracionServiceTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    ConfiguracionServiceTest() {
        const Rol todo = agregar_rol("Fiscal", {permisos::CONFIGURACION_FACTURACION, permisos::FISCAL_NOTA_CREDITO,
                                                permisos::FISCAL_NOTA_DEBITO, permisos::FISCAL_RESOLVER_RECHAZO});
        const Rol nada = agregar_rol("Cajero");
        fiscal = agregar_usuario("fiscal", todo.id);
        cajero = agregar_usuario("caja", nada.id);
    }

    // Only the configuration, the client and the authorizer are filled in, so an entry point
    // tested here must not need another dependency. The authorizer is passed as a plain pointer
    // and has to outlive the service.
    ConfiguracionService servicio_con(std::shared_ptr<IArcaClient> arca) {
        return ConfiguracionService(DependenciasConfiguracion{
            .config = std::make_shared<AppConfig>(), .arca_client = std::move(arca), .autorizador = &autorizador});
    }

    // The order of these members matters: they are built from top to bottom, and `servicio` needs
    // the authorizer and the client before it. They are destroyed in reverse, so the service goes
    // first.
    Autorizador autorizador{autorizacion};
    // The test keeps its own pointer to the fake, through which it sets the answers and reads the
    // recorded calls.
    std::shared_ptr<ArcaCapacidadesFalsa> arca = std::make_shared<ArcaCapacidadesFalsa>();
    ConfiguracionService servicio = servicio_con(arca);
    Usuario fiscal;
    Usuario cajero;
};

// Every entry point refuses a user without its permission, before the client is touched.
TEST_F(ConfiguracionServiceTest, CadaEntradaPideSuPermiso) {
    struct Caso {
        const char* permiso;
        std::function<void(const Usuario&)> entrada;
    };
    // The kind of adjustment decides the permission: a credit note and a debit note go through the
    // same method but ask for different ones.
    const std::vector<Caso> casos = {
        {permisos::CONFIGURACION_FACTURACION, [&](const Usuario& u) { servicio.listar_operaciones_fiscales(u); }},
        {permisos::CONFIGURACION_FACTURACION, [&](const Usuario& u) { servicio.obtener_documento_fiscal(u, "k"); }},
        {permisos::CONFIGURACION_FACTURACION, [&](const Usuario& u) { servicio.preparar_consulta_fiscal(u); }},
        {permisos::FISCAL_NOTA_CREDITO, [&](const Usuario& u) { servicio.preparar_ajuste_fiscal(u, "credito"); }},
        {permisos::FISCAL_NOTA_DEBITO, [&](const Usuario& u) { servicio.preparar_ajuste_fiscal(u, "debito"); }},
        {permisos::FISCAL_RESOLVER_RECHAZO, [&](const Usuario& u) { servicio.preparar_resolucion_rechazo(u); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.permiso);
        EXPECT_EQ(mensaje_de<PermisoDenegadoError>([&] { c.entrada(cajero); }), Autorizador::mensaje_rechazo(c.permiso));
        EXPECT_NO_THROW(c.entrada(fiscal));
    }
    // Each entry ran once refused and once allowed, so a single listing and a single document show
    // that the refused calls never got to the client. The three empty records show that preparing
    // a function does not run it.
    EXPECT_EQ(arca->listados(), 1);
    EXPECT_EQ(arca->documentos(), std::vector<std::string>{"k"});
    EXPECT_TRUE(arca->recuperadas().empty());
    EXPECT_TRUE(arca->ajustes().empty());
    EXPECT_TRUE(arca->resoluciones().empty());
}

// The kind selects which permission to ask for, so it has to be valid before there is one to
// check. The cashier has neither permission; checking in the other order would give a permission
// refusal instead. The match is exact: "Credito" is not "credito".
TEST_F(ConfiguracionServiceTest, UnTipoDeAjusteDesconocidoSeRechazaAntesDelPermiso) {
    for (const char* clase : {"", "Credito", "anulacion"}) {
        EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { servicio.preparar_ajuste_fiscal(cajero, clase); }),
                  "Tipo de ajuste fiscal inválido");
    }
}

// The disabled client offers none of the optional operations.
TEST_F(ConfiguracionServiceTest, SinLasOperacionesDelClienteCadaEntradaDiceQueNoEstaDisponible) {
    // Uses the user with full permissions, so each message comes from the missing operation and
    // not from a refusal.
    ConfiguracionService apagado = servicio_con(std::make_shared<ArcaDeshabilitada>());
    // Listing is the exception: with nothing to list it returns an empty result, while the others
    // throw as soon as they are asked.
    EXPECT_TRUE(apagado.listar_operaciones_fiscales(fiscal).empty());
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { apagado.obtener_documento_fiscal(fiscal, "k"); }),
              "No hay registro fiscal disponible");
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { apagado.preparar_consulta_fiscal(fiscal); }),
              "La facturación ARCA no está habilitada");
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { apagado.preparar_ajuste_fiscal(fiscal, "credito"); }),
              "La emisión de notas no está disponible");
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { apagado.preparar_resolucion_rechazo(fiscal); }),
              "No hay resolución de rechazos disponible");
}

TEST_F(ConfiguracionServiceTest, LasFuncionesConUsuarioPidenUnUsuarioGuardado) {
    // A copy that loses only its id. The client does offer both operations, yet the service
    // answers as if it did not, because the id has to travel with each adjustment and resolution.
    Usuario sin_id = fiscal;
    sin_id.id.reset();
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { servicio.preparar_ajuste_fiscal(sin_id, "debito"); }),
              "La emisión de notas no está disponible");
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { servicio.preparar_resolucion_rechazo(sin_id); }),
              "No hay resolución de rechazos disponible");
}

TEST_F(ConfiguracionServiceTest, LasFuncionesPreparadasLlamanAlClienteConSusDatos) {
    FilaOperacionFiscal fila;
    fila.clave = "clave-1";
    fila.estado = "autorizado";
    arca->filas = {fila};
    // Stops the test on an empty list, since the next line reads its first element.
    ASSERT_EQ(servicio.listar_operaciones_fiscales(fiscal).size(), 1u);
    EXPECT_EQ(servicio.listar_operaciones_fiscales(fiscal)[0].clave, "clave-1");

    // The answer is made from the key received, so "cae de clave-1" can only come back if the
    // service passed the key on unchanged.
    arca->al_documento = [](const std::string& clave) {
        DocumentoFiscal d;
        d.autorizacion.cae = "cae de " + clave;
        return d;
    };
    EXPECT_EQ(servicio.obtener_documento_fiscal(fiscal, "clave-1").autorizacion.cae, "cae de clave-1");

    const ConsultaFiscal consultar = servicio.preparar_consulta_fiscal(fiscal);
    EXPECT_EQ(consultar("clave-2").cae, "70000000000001");
    EXPECT_EQ(arca->recuperadas(), std::vector<std::string>{"clave-2"});

    // Both functions are prepared before either is called, which shows that each keeps its own
    // kind. The caller gives the key, the amount as text, the reason and the identifier; the
    // service adds the kind and the id of the user who prepared it.
    const EjecutorAjusteFiscal credito = servicio.preparar_ajuste_fiscal(fiscal, "credito");
    const EjecutorAjusteFiscal debito = servicio.preparar_ajuste_fiscal(fiscal, "debito");
    credito("clave-1", "1250.50", "Bonificación", "uuid-1");
    debito("clave-1", "10", "Cargo", "uuid-2");
    const std::vector<ArcaCapacidadesFalsa::Ajuste> esperados = {
        {"clave-1", "credito", "1250.50", "Bonificación", "uuid-1", fiscal.id, false},
        {"clave-1", "debito", "10", "Cargo", "uuid-2", fiscal.id, false},
    };
    EXPECT_EQ(arca->ajustes(), esperados);

    arca->al_resolver = [](const std::string& clave) { return "liberada " + clave; };
    const ResolucionRechazo resolver = servicio.preparar_resolucion_rechazo(fiscal);
    EXPECT_EQ(resolver("clave-3"), "liberada clave-3");
    // The caller passed just the key, so the user id recorded here was kept from the preparation.
    const std::vector<ArcaCapacidadesFalsa::Resolucion> resoluciones = {{"clave-3", fiscal.id}};
    EXPECT_EQ(arca->resoluciones(), resoluciones);
}

}  // namespace
}  // namespace varnel
