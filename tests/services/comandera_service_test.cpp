/*
 * Exercises the station service through its public calls, from the permission check down to the
 * job that lands in the print queue. Stations are created through `servicio` and read back as one
 * flat string each by `estaciones`, so a whole row is compared at once. Refused calls go through
 * `rechazo`, which hands the shared helper a reader of the committed `comanderas` rows and gives
 * back the text to compare. The tests take station ids from what `crear` returns, and `cola` is
 * the state shared between printing and the checks on it.
 */
#include "services/comandera_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/hardware/escpos_comandera_impresora.h"
#include "support/base_comanderas.h"
#include "support/rechazo_sin_cambios.h"
#include "support/tablas_confirmadas.h"

namespace varnel {
namespace {

// The stations' service on a migrated data base, with the real kitchen printer driver and
// printer list over a file spooler that knows "Cocina 1" and "Barra".
class ComanderaServiceTest : public ::testing::Test, public pruebas::BaseComanderas {
protected:
    // "codigo|nombre|impresora|descripcion|codepage|general|activa" of every station, by name.
    std::vector<std::string> estaciones() {
        // Keeps the order in which `listar` returns the stations, so the expected vectors check
        // the ordering too. A missing description shows as "-", which keeps it apart from an empty
        // one.
        std::vector<std::string> r;
        for (const Comandera& c : servicio.listar(admin))
            r.push_back(c.codigo + "|" + c.nombre + "|" + c.impresora + "|" + c.descripcion.value_or("-") + "|" +
                        c.codepage + "|" + (c.es_general ? "general" : "") + "|" + (c.activo ? "activa" : "inactiva"));
        return r;
    }

    // The caller names the expected error type, and the result is compared with the message. The
    // first argument reads the committed `comanderas` rows, so the check concerns what is stored
    // and not what the service holds in memory.
    template <class Error>
    std::string rechazo(const std::function<void()>& operacion) {
        return pruebas::rechazo_sin_cambios<Error>(
            [this] { return pruebas::tablas_confirmadas(base, {"comanderas"}); }, *ctx, operacion);
    }

    // Members are built in declaration order, after the base classes. The driver needs `cola`, and
    // `dependencias` needs the driver, so `impresora` must stay above `servicio`.
    EscposComanderaImpresora impresora{cola};
    ComanderaService servicio{dependencias(impresora)};
};

// The station is created first so that the cashier's calls carry an id that exists. The refusal
// then comes from the permission and not from a missing station.
TEST_F(ComanderaServiceTest, TodoMenosLaListaDeImpresorasPideElPermisoDeConfigurarLasMesas) {
    const Comandera cocina = servicio.crear(admin, {.codigo = "1", .nombre = "Cocina", .impresora = "Cocina 1"});
    const std::vector<std::function<void()>> operaciones{
        [&] { servicio.listar(cajero); },
        [&] { servicio.proximo_codigo(cajero); },
        [&] { servicio.crear(cajero, {.codigo = "2", .nombre = "Barra", .impresora = "Barra"}); },
        [&] { servicio.actualizar(cajero, *cocina.id, {.codigo = "1", .nombre = "C", .impresora = "Cocina 1"}); },
        [&] { servicio.dar_de_baja(cajero, *cocina.id); },
        [&] { servicio.reactivar(cajero, *cocina.id); },
        [&] { servicio.probar(cajero, *cocina.id); },
    };
    for (const auto& operacion : operaciones) {
        EXPECT_EQ(rechazo<PermisoDenegadoError>(operacion),
                  "Tu usuario no tiene permiso para configurar el modo salón (mesas) y administrar mozos.");
    }
    // The refused `probar` must also leave the spooler untouched, which the table check inside
    // `rechazo` cannot show.
    EXPECT_EQ(cola.cantidad_trabajos(), 0u);
    EXPECT_EQ(servicio.listar_impresoras_windows(), (std::vector<std::string>{"Barra", "Cocina 1"}));
    // A spooler that fails to list gives an empty list instead of an exception.
    cola.fallar_al_listar(true);
    EXPECT_TRUE(servicio.listar_impresoras_windows().empty());
}

TEST_F(ComanderaServiceTest, CrearValidaYNormalizaLosDatos) {
    struct Caso {
        DatosComandera datos;
        const char* mensaje;
    };
    // The checks run in the order code, name, printer. The second case has both a blank name and
    // an empty printer, and the name's message is the one expected. Tabs count as blank, just like
    // spaces.
    const Caso casos[] = {
        {{.codigo = " ", .nombre = "Cocina", .impresora = "Cocina 1"}, "La comandera necesita un código."},
        {{.codigo = "1", .nombre = "\t", .impresora = ""}, "La comandera necesita un nombre."},
        {{.codigo = "1", .nombre = "Cocina", .impresora = "  "}, "Elegí la impresora de la comandera."},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.crear(admin, c.datos); }), c.mensaje);

    // Text is stored without its outer spaces. A description of only spaces becomes absent, and a
    // blank codepage falls back to cp850, as the listing below shows.
    const Comandera cocina = servicio.crear(
        admin, {.codigo = " 1 ", .nombre = " Cocina ", .impresora = " Cocina 1 ", .descripcion = "   ", .codepage = " "});
    EXPECT_TRUE(cocina.activo);
    servicio.crear(admin, {.codigo = "2", .nombre = "Barra", .impresora = "Barra", .descripcion = " Tragos ",
                           .codepage = " cp1252 "});
    EXPECT_EQ(estaciones(), (std::vector<std::string>{"2|Barra|Barra|Tragos|cp1252||activa",
                                                      "1|Cocina|Cocina 1|-|cp850||activa"}));
    // Only the code is repeated here. The name is new, and the printer "Barra" already serves
    // another station, so sharing a printer is not what gets refused.
    EXPECT_EQ(rechazo<RegistroDuplicadoError>(
                  [&] { servicio.crear(admin, {.codigo = "1", .nombre = "Parrilla", .impresora = "Barra"}); }),
              "Ya existe una comandera con el código '1'");
}

TEST_F(ComanderaServiceTest, HayUnaSolaGeneralYUnaInactivaNuncaLoEs) {
    const Comandera a = servicio.crear(admin, {.codigo = "1", .nombre = "A", .impresora = "Barra", .es_general = true});
    const Comandera b = servicio.crear(admin, {.codigo = "2", .nombre = "B", .impresora = "Barra"});
    // Making B general takes the flag away from A in the same call, although A is not named in it.
    servicio.actualizar(admin, *b.id, {.codigo = "2", .nombre = "B", .impresora = "Barra", .es_general = true});
    EXPECT_EQ(estaciones(), (std::vector<std::string>{"1|A|Barra|-|cp850||activa", "2|B|Barra|-|cp850|general|activa"}));

    // Deactivating the general station leaves none; reactivating does not give the flag back,
    // and an inactive station cannot be made general.
    EXPECT_FALSE(servicio.dar_de_baja(admin, *b.id).es_general);
    EXPECT_FALSE(comanderas.obtener_general());
    // B is still inactive here. The edit goes through without an error, but the requested flag is
    // dropped.
    EXPECT_FALSE(
        servicio.actualizar(admin, *b.id, {.codigo = "2", .nombre = "B", .impresora = "Barra", .es_general = true})
            .es_general);
    const Comandera reactivada = servicio.reactivar(admin, *b.id);
    EXPECT_TRUE(reactivada.activo);
    EXPECT_FALSE(reactivada.es_general);
    EXPECT_EQ(estaciones(), (std::vector<std::string>{"1|A|Barra|-|cp850||activa", "2|B|Barra|-|cp850||activa"}));
    EXPECT_EQ(servicio.actualizar(admin, *a.id, {.codigo = "1", .nombre = "A", .impresora = "Barra"}).activo, true);
}

TEST_F(ComanderaServiceTest, EditarConservaElEstadoYRechazaElCodigoDeOtraOUnaQueNoExiste) {
    const Comandera cocina = servicio.crear(admin, {.codigo = "1", .nombre = "Cocina", .impresora = "Cocina 1"});
    servicio.crear(admin, {.codigo = "2", .nombre = "Barra", .impresora = "Barra"});
    servicio.dar_de_baja(admin, *cocina.id);
    // The edit keeps the station's own code "1", which must not count as a duplicate of itself.
    // The data passed in says nothing about the active state, so the station stays inactive.
    const Comandera editada =
        servicio.actualizar(admin, *cocina.id, {.codigo = "1", .nombre = "Cocina caliente", .impresora = "Cocina 1"});
    EXPECT_EQ(editada.nombre, "Cocina caliente");
    EXPECT_FALSE(editada.activo);
    // Being inactive does not exempt a station from the check: moving it to "2" collides with
    // Barra's code.
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] {
                  servicio.actualizar(admin, *cocina.id, {.codigo = "2", .nombre = "Cocina", .impresora = "Cocina 1"});
              }),
              "Ya existe una comandera con el código '2'");
    // Only two stations were created, so id 99 matches none. The four calls that take an id must
    // answer with the same error and text.
    for (const auto& operacion : std::vector<std::function<void()>>{
             [&] { servicio.actualizar(admin, 99, {.codigo = "9", .nombre = "X", .impresora = "Barra"}); },
             [&] { servicio.dar_de_baja(admin, 99); },
             [&] { servicio.reactivar(admin, 99); },
             [&] { servicio.probar(admin, 99); },
         }) {
        EXPECT_EQ(rechazo<RegistroNoEncontradoError>(operacion), "La comandera 99 no existe");
    }
    // A blank edit is refused before anything is written.
    EXPECT_EQ(rechazo<DatosInvalidosError>(
                  [&] { servicio.actualizar(admin, *cocina.id, {.codigo = "1", .nombre = "Cocina", .impresora = ""}); }),
              "Elegí la impresora de la comandera.");
}

TEST_F(ComanderaServiceTest, ElCodigoSugeridoLlenaElPrimerHuecoEntreLosNumericos) {
    EXPECT_EQ(servicio.proximo_codigo(admin), "1");
    // With 1, 2 and 4 taken, the first free number is 3, not 5. "B1" is not numeric and plays no
    // part in the search.
    for (const char* codigo : {"1", "2", "4", "B1"})
        servicio.crear(admin, {.codigo = codigo, .nombre = std::string("C") + codigo, .impresora = "Barra"});
    EXPECT_EQ(servicio.proximo_codigo(admin), "3");
}

TEST_F(ComanderaServiceTest, LaPruebaImprimeEnLaImpresoraDeLaComanderaYUnaDesconocidaContestaQueNo) {
    const Comandera barra = servicio.crear(admin, {.codigo = "1", .nombre = "Barra", .impresora = "Barra"});
    // A printer name that the spooler does not know is accepted on creation. It only shows up when
    // a test page is sent, where the answer is false and not an exception.
    const Comandera perdida = servicio.crear(admin, {.codigo = "2", .nombre = "Patio", .impresora = "No instalada"});
    EXPECT_TRUE(servicio.probar(admin, *barra.id));
    // This has to be an ASSERT, because the next line reads the first job and an empty queue would
    // make that access invalid.
    ASSERT_EQ(cola.cantidad_trabajos(), 1u);
    EXPECT_EQ(cola.trabajos()[0].impresora, "Barra");
    EXPECT_NE(cola.ultimo_trabajo().find("PRUEBA DE COMANDERA"), std::string::npos);
    EXPECT_FALSE(servicio.probar(admin, *perdida.id));
}

}  // namespace
}  // namespace varnel
