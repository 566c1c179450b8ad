/*
 * Drives the customer service with different users and then reads the customers back through the
 * fixture, so the assertions check what was stored as well as what was returned. Rejected calls
 * pass through one helper that takes the expected error type, gives it a snapshot of the customers
 * to compare, and hands back the message for an exact match. The service shares its taxpayer
 * registry double with the tests, which program its answer first and inspect the queries it
 * received afterwards. Accepted calls in one test build on the state left by earlier ones, so the
 * order of statements inside a test matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "services/autorizacion.h"
#include "services/cliente_service.h"
#include "support/base_clientes.h"
#include "support/mensaje_de.h"
#include "support/padron_falso.h"
#include "support/rechazo_sin_cambios.h"

namespace varnel {
namespace {

using test::mensaje_de;

// Sets the name and leaves the other fields at their defaults, so a case shows just the values it
// is about.
DatosCliente datos_de(const std::string& razon_social) {
    DatosCliente d;
    d.razon_social = razon_social;
    return d;
}

class ClienteServiceTest : public ::testing::Test, public pruebas::BaseClientes {
protected:
    // Error is the exception type the operation must throw; the returned text is compared in full
    // by the caller. The snapshot is passed as a callable rather than a string so that it can be
    // taken again once the operation has run.
    template <class Error>
    std::string rechazo(const std::function<void()>& operacion) {
        return pruebas::rechazo_sin_cambios<Error>([this] { return clientes_confirmados(); }, *ctx, operacion);
    }

    int64_t consumidor_final() const { return id_de("Consumidor Final"); }

    // Members are initialised in declaration order, so autorizador and padron must stay above
    // servicio, whose constructor receives both.
    Autorizador autorizador{autorizacion};
    // The test keeps its own shared pointer to the same object the service holds; that is how it
    // changes answers and reads queries after the service has been built.
    std::shared_ptr<pruebas::PadronFalso> padron = std::make_shared<pruebas::PadronFalso>();
    ClienteService servicio{clientes, uow, padron, autorizador};
};

TEST_F(ClienteServiceTest, ValidacionEnSuOrdenYNormalizacion) {
    using CI = CondicionIva;
    // One row of the table: preparar alters data that would otherwise be accepted. The two
    // document fields are read just for accepted rows, and their defaults let rejected rows end at
    // the error text.
    struct Caso {
        const char* nombre;
        std::function<void(DatosCliente&)> preparar;
        std::string error;  // empty: accepted
        std::string tipo_doc{};
        std::optional<std::string> nro_doc{};
    };
    // Rows that break two rules at once pin the order of the checks, because the expected message
    // belongs to the rule that must run first. Reordering the validation in the service changes
    // which message the user sees and fails here.
    const Caso casos[] = {
        {"código reservado antes que todo",
         [](DatosCliente& d) {
             // The surrounding blanks show that the reserved code is recognised after trimming.
             // The negative limit below would also be rejected, but the code has to win.
             d.codigo = " __CONSUMIDOR_FINAL__ ";
             d.limite_credito = Decimal(-1);
         },
         "El código de Consumidor Final está reservado al sistema."},
        {"límite negativo antes que el tope",
         [](DatosCliente& d) {
             // One cent below the lowest accepted limit; a later row stores exactly 0.
             d.limite_credito = Decimal("-0.01");
             d.tope_descuento = Decimal(101);
         },
         "El límite de crédito no puede ser negativo"},
        {"tope sobre 100 antes que el documento",
         [](DatosCliente& d) {
             // Just over the upper bound, together with a three-digit document that is also
             // invalid; the cap is reported first.
             d.tope_descuento = Decimal("100.01");
             d.nro_doc = "123";
         },
         "El tope de descuento debe estar entre 0 y 100"},
        {"tope negativo", [](DatosCliente& d) { d.tope_descuento = Decimal("-0.01"); },
         "El tope de descuento debe estar entre 0 y 100"},
        {"CUIT con guiones y dígito errado",
         [](DatosCliente& d) { d.nro_doc = "20-12345678-5"; },
         "CUIT inválido: CUIT con dígito verificador inválido: '20123456785'"},
        {"6 dígitos", [](DatosCliente& d) { d.nro_doc = "123456"; },
         "El documento debe ser un CUIT de 11 dígitos o un DNI de 7 u 8 dígitos"},
        {"9 dígitos", [](DatosCliente& d) { d.nro_doc = "123456789"; },
         "El documento debe ser un CUIT de 11 dígitos o un DNI de 7 u 8 dígitos"},
        {"10 dígitos antes que la condición",
         [](DatosCliente& d) {
             // Ten digits lie between the 8 of a long DNI and the 11 of a CUIT. The length is
             // reported even though the tax condition would demand a CUIT as well.
             d.nro_doc = "1234567890";
             d.condicion_iva = CI::RESPONSABLE_INSCRIPTO;
         },
         "El documento debe ser un CUIT de 11 dígitos o un DNI de 7 u 8 dígitos"},
        {"Monotributista con DNI",
         [](DatosCliente& d) {
             // A well-formed DNI, so the length check passes and the rejection can come only from
             // the tax condition.
             d.nro_doc = "30111222";
             d.condicion_iva = CI::MONOTRIBUTISTA;
         },
         "Un cliente Responsable Inscripto o Monotributista requiere CUIT"},
        {"Responsable Inscripto sin documento", [](DatosCliente& d) { d.condicion_iva = CI::RESPONSABLE_INSCRIPTO; },
         "Un cliente Responsable Inscripto o Monotributista requiere CUIT"},
        {"CUIT válido con guiones",
         [](DatosCliente& d) {
             // Blanks and hyphens are dropped before checking. For 2012345678 the weights
             // 5,4,3,2,7,6,5,4,3,2 add up to 148; 148 mod 11 is 5, and 11 - 5 gives the check
             // digit 6. The rejected row with the same digits ends in 5.
             d.nro_doc = " 20-12345678-6 ";
             d.condicion_iva = CI::RESPONSABLE_INSCRIPTO;
             // Both bounds are inclusive at this end: a cap of exactly 100 and a limit of exactly
             // 0 are accepted.
             d.tope_descuento = Decimal(100);
             d.limite_credito = Decimal(0);
         },
         "", "CUIT", "20123456786"},
        {"DNI de 8 con puntos",
         [](DatosCliente& d) {
             d.nro_doc = "12.345.678";
             // Contradicts the number on purpose: eight digits are stored as DNI, so the type
             // comes from the length and not from what the caller sent.
             d.tipo_doc = "CUIT";
         },
         "", "DNI", "12345678"},
        {"DNI de 7 exento",
         [](DatosCliente& d) {
             d.nro_doc = "1234567";
             d.condicion_iva = CI::EXENTO;
         },
         "", "DNI", "1234567"},
        {"Consumidor Final sin documento", [](DatosCliente& d) { d.nro_doc = " - "; }, "", "DNI", std::nullopt},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        DatosCliente d = datos_de(std::string("Cliente ") + std::to_string(++n));
        c.preparar(d);
        if (!c.error.empty()) {
            EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.crear(encargado, d); }), c.error);
            // A rejected row leaves no customer to read back.
            continue;
        }
        const Cliente creado = servicio.crear(encargado, d);
        // The service must have closed its own transaction by the time it returns.
        EXPECT_FALSE(ctx->en_transaccion());
        const Cliente guardado = confirmado_cliente(*creado.id);
        EXPECT_EQ(guardado.tipo_doc, c.tipo_doc);
        // In the last row " - " holds no digits, so the number is stored as null rather than as an
        // empty string, while the type is still DNI.
        EXPECT_EQ(guardado.nro_doc, c.nro_doc);
        EXPECT_TRUE(guardado.activo);
        EXPECT_FALSE(guardado.es_predeterminado);
        EXPECT_FALSE(guardado.consumidor_final_sistema);
    }
}

TEST_F(ClienteServiceTest, TextosRecortadosYCodigoLibre) {
    // With "1", "2" and "4" taken, the next code is the first gap, 3, and not the highest plus
    // one. "A7" is there to show that a code with letters does not disturb the numbering.
    agregar_cliente("Dos", "2");
    agregar_cliente("Cuatro", "4");
    agregar_cliente("Letras", "A7");
    DatosCliente d = datos_de("  Nombre con blancos ");
    // A blank code counts as not given, which triggers the automatic one.
    d.codigo = "   ";
    d.email = "  ana@ejemplo.com ";
    d.telefono = " \t ";
    d.localidad = " Corrientes ";
    const Cliente c = servicio.crear(encargado, d);
    const Cliente guardado = confirmado_cliente(*c.id);
    EXPECT_EQ(guardado.codigo, "3");  // "1" is the system final consumer
    // The name is the exception to trimming: it is stored with its blanks, unlike the email and
    // the town.
    EXPECT_EQ(guardado.razon_social, "  Nombre con blancos ");
    EXPECT_EQ(guardado.email, "ana@ejemplo.com");
    EXPECT_EQ(guardado.telefono, std::nullopt);
    EXPECT_EQ(guardado.localidad, "Corrientes");

    DatosCliente cambio = datos_de("Otro nombre");
    // On an update a blank code means keep the current one, so the customer stays at 3 instead of
    // receiving a new number.
    cambio.codigo = " ";
    cambio.limite_credito = std::nullopt;
    servicio.actualizar(encargado, *c.id, cambio);
    EXPECT_EQ(confirmado_cliente(*c.id).codigo, "3");
    EXPECT_EQ(confirmado_cliente(*c.id).razon_social, "Otro nombre");
}

TEST_F(ClienteServiceTest, DuplicadosYAusentesNoEscribenNada) {
    DatosCliente d = datos_de("Con DNI");
    d.nro_doc = "30111222";
    servicio.crear(encargado, d);

    DatosCliente mismo_codigo = datos_de("Otro");
    // Already held by the system final consumer, so no other customer has to be created for the
    // clash.
    mismo_codigo.codigo = "1";
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] { servicio.crear(encargado, mismo_codigo); }),
              "Ya existe un cliente con el código '1'");
    DatosCliente mismo_doc = datos_de("Otro");
    // Differs from the stored text only in its dots. Duplicates are looked for after normalising,
    // and the message shows the normalised form.
    mismo_doc.nro_doc = "30.111.222";
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] { servicio.crear(encargado, mismo_doc); }),
              "Ya existe un cliente con el documento 'DNI 30111222'");
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { servicio.actualizar(encargado, 999, datos_de("X")); }),
              "El cliente 999 no existe");
    // The three operations share one signature, which is what lets their member pointers sit in a
    // single list.
    for (auto op : {&ClienteService::dar_de_baja, &ClienteService::reactivar, &ClienteService::marcar_predeterminado}) {
        EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { (servicio.*op)(encargado, 999); }),
                  "El cliente 999 no existe");
    }
}

TEST_F(ClienteServiceTest, ConsumidorFinalDelSistemaSoloCambiaSuTope) {
    const int64_t cf = consumidor_final();
    const Cliente antes = confirmado_cliente(cf);
    DatosCliente d = datos_de("Nuevo nombre");
    // These values would be acceptable for an ordinary customer. The update succeeds without
    // storing them, so the caller gets no error for the ignored fields.
    d.nro_doc = "20-12345678-6";
    d.condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO;
    d.limite_credito = Decimal(500);
    d.codigo = "__CONSUMIDOR_FINAL__";  // ignored with the rest
    d.tope_descuento = Decimal("12.5");
    servicio.actualizar(encargado, cf, d);
    Cliente esperado = antes;
    esperado.tope_descuento = Decimal("12.50");
    EXPECT_EQ(confirmado_cliente(cf).razon_social, esperado.razon_social);
    EXPECT_EQ(confirmado_cliente(cf).nro_doc, std::nullopt);
    EXPECT_EQ(confirmado_cliente(cf).limite_credito, antes.limite_credito);
    EXPECT_EQ(confirmado_cliente(cf).codigo, antes.codigo);
    EXPECT_EQ(confirmado_cliente(cf).tope_descuento, Decimal("12.5"));

    // The one editable field still goes through its range check.
    d.tope_descuento = Decimal(101);
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.actualizar(encargado, cf, d); }),
              "El tope de descuento debe estar entre 0 y 100");
    const std::string protegido = "Consumidor Final es un cliente del sistema y no se puede dar de baja.";
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.dar_de_baja(encargado, cf); }), protegido);
    // Reactivating is refused with the same text as deactivating, although this customer is
    // active.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.reactivar(encargado, cf); }), protegido);
    EXPECT_TRUE(confirmado_cliente(cf).activo);
}

TEST_F(ClienteServiceTest, PredeterminadoInactivoNoLlegaALaVentaYSeDesmarcaAlMarcarOtro) {
    const int64_t a = agregar_cliente("Alfa", "10").id.value();
    const int64_t b = agregar_cliente("Beta", "11").id.value();
    ASSERT_EQ(servicio.obtener_predeterminado()->id, consumidor_final());

    servicio.marcar_predeterminado(encargado, a);
    // Marking one customer takes the flag away from the previous holder.
    EXPECT_FALSE(confirmado_cliente(consumidor_final()).es_predeterminado);
    servicio.dar_de_baja(encargado, a);
    EXPECT_TRUE(confirmado_cliente(a).es_predeterminado);
    // Deactivating keeps the flag, but the lookup returns nothing for an inactive holder and does
    // not fall back to the final consumer.
    EXPECT_EQ(servicio.obtener_predeterminado(), std::nullopt);

    const Cliente marcado = servicio.marcar_predeterminado(encargado, b);
    EXPECT_TRUE(marcado.es_predeterminado);
    // The flag has to be cleared on inactive customers too; otherwise reactivating Alfa would
    // leave two defaults.
    EXPECT_FALSE(confirmado_cliente(a).es_predeterminado);
    EXPECT_FALSE(confirmado_cliente(a).activo);
    EXPECT_EQ(servicio.obtener_predeterminado()->id, b);

    // Marking the current default again must leave the stored customers exactly as they were.
    const std::string antes = clientes_confirmados();
    servicio.marcar_predeterminado(encargado, b);
    EXPECT_EQ(clientes_confirmados(), antes);

    // An inactive customer may be marked; it never reaches a sale.
    servicio.marcar_predeterminado(encargado, a);
    EXPECT_TRUE(confirmado_cliente(a).es_predeterminado);
    EXPECT_EQ(servicio.obtener_predeterminado(), std::nullopt);
    servicio.reactivar(encargado, a);
    EXPECT_EQ(servicio.obtener_predeterminado()->id, a);
}

TEST_F(ClienteServiceTest, PermisosDeCadaOperacion) {
    const int64_t a = agregar_cliente("Alfa", "10").id.value();
    // One permission governs both deactivating and reactivating.
    const std::string sin_baja = Autorizador::mensaje_rechazo(permisos::CLIENTES_DAR_BAJA);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.dar_de_baja(cajero, a); }), sin_baja);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.reactivar(cajero, a); }), sin_baja);
    // The cashier can edit and list, so the two refusals above concern that permission and not
    // customers in general.
    servicio.actualizar(cajero, a, datos_de("Alfa editado"));
    EXPECT_EQ(servicio.listar(cajero, "editado").size(), 1u);

    const Usuario ajeno = agregar_usuario("ajeno", agregar_rol("Sin clientes", {permisos::VENTAS_COBRAR}).id);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.listar(ajeno); }),
              Autorizador::mensaje_rechazo(permisos::CLIENTES_VER));
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.crear(ajeno, datos_de("X")); }),
              Autorizador::mensaje_rechazo(permisos::CLIENTES_CREAR));
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.actualizar(ajeno, a, datos_de("X")); }),
              Autorizador::mensaje_rechazo(permisos::CLIENTES_EDITAR));
    // Choosing the default counts as editing and has no permission of its own.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.marcar_predeterminado(ajeno, a); }),
              Autorizador::mensaje_rechazo(permisos::CLIENTES_EDITAR));
}

TEST_F(ClienteServiceTest, ListarTodosOPorPalabras) {
    agregar_cliente("Ferretería López", "10", false, "30111222");
    EXPECT_EQ(servicio.listar(encargado).size(), 3u);
    // A filter made of blanks behaves like no filter.
    EXPECT_EQ(servicio.listar(encargado, "  ").size(), 3u);
    // The words may match different fields, here part of the name and the start of the document,
    // and letter case is ignored even on the accented letter.
    const auto por_palabras = servicio.listar(encargado, "lópez 3011");
    ASSERT_EQ(por_palabras.size(), 1u);
    EXPECT_FALSE(por_palabras[0].activo);
}

TEST_F(ClienteServiceTest, ConsultaAlPadronSoloConCuitValido) {
    DatosPadron respuesta{.cuit = "20123456786", .razon_social = "PÉREZ JUAN"};
    // The answer is loaded before the invalid queries, so their empty results cannot be explained
    // by a registry with nothing to say.
    padron->responder(respuesta);
    // Ten digits, a wrong check digit and twelve digits: each must stop before the registry is
    // asked.
    EXPECT_EQ(servicio.consultar_padron("2012345678"), std::nullopt);
    EXPECT_EQ(servicio.consultar_padron("20-12345678-5"), std::nullopt);
    EXPECT_EQ(servicio.consultar_padron("201234567861"), std::nullopt);
    EXPECT_TRUE(padron->consultas().empty());
    EXPECT_EQ(servicio.consultar_padron(" 20-12345678-6 "), respuesta);
    // Exactly one query arrived, already reduced to plain digits.
    EXPECT_EQ(padron->consultas(), std::vector<std::string>{"20123456786"});
    padron->responder(std::nullopt);
    EXPECT_EQ(servicio.consultar_padron("20123456786"), std::nullopt);
}

}  // namespace
}  // namespace varnel
