/*
 * Prints kitchen orders and test pages on a file printer and compares the decoded rows with
 * complete expected tickets. The fixture fixes the time zone and the clock, because the hour on
 * the paper depends on both. Failures must give false, one warning in the log and a closed job,
 * never an exception, whether they come before or after the job is opened. The last part puts the
 * whole process in Spanish to prove that the weekday on the ticket stays in English.
 */
#include "infrastructure/hardware/escpos_comandera_impresora.h"

#include <QLocale>
#include <QTimeZone>

#include <chrono>
#include <clocale>
#include <ctime>
#include <functional>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "infrastructure/fecha/fecha.h"
#include "support/carpeta_temporal.h"
#include "support/decodificador_escpos.h"
#include "support/impresora_archivo.h"
#include "support/log_capturado.h"
#include "support/reloj_controlable.h"

namespace varnel {
namespace {

using namespace std::chrono;
using Tabla = std::vector<std::string>;

// Only the dashes; each expected row adds its own style in front, since the rule prints at double
// height on an order and at normal size on a test page.
const std::string REGLA = std::string(32, '-');

// Station "Parrilla" on the file printer "Cocina" at cp858, in Buenos Aires time, on a clock
// standing at Friday 2024-03-15 09:00 local.
class EscposComanderaImpresoraTest : public ::testing::Test {
  protected:
    // The zone is shared by the whole process, so the destructor puts an empty one back for the
    // tests that follow.
    EscposComanderaImpresoraTest() {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        parrilla.nombre = "Parrilla";
        parrilla.impresora = "Cocina";
        // Stored in lower case, while every expected ticket selects the page as CP858.
        parrilla.codepage = "cp858";
    }
    ~EscposComanderaImpresoraTest() override { fijar_zona_local(QTimeZone()); }

    Tabla ultimo() const { return pruebas::decodificar_escpos(cola.ultimo_trabajo()).tabla(); }

    // The order of these members counts: the queue needs the folder's path, and the comandera is
    // built with the queue and the clock, so it comes after them and is destroyed before them.
    pruebas::CarpetaTemporal carpeta;
    pruebas::ImpresoraArchivo cola{carpeta.ruta(), {"Cocina", "Barra"}};
    pruebas::RelojControlable reloj;
    EscposComanderaImpresora comandera{cola, &reloj};
    Comandera parrilla;
};

// Table 7's order, ticket 5 of sale 31, made Friday 01:30 UTC: Thursday 22:30 local.
Comanda pedido() {
    Comanda c;
    c.venta_id = 31;
    c.numero = 5;
    c.mesa_numero = 7;
    c.creada_en = sys_days{2026y / March / 6} + 1h + 30min;
    c.items = {
        {.producto_nombre = "Bife de chorizo", .cantidad = Decimal("2.000"), .nota = "jugoso"},
        {.producto_nombre = "Papas fritas", .cantidad = Decimal("0.5"), .nota = ""}};
    return c;
}

TEST_F(EscposComanderaImpresoraTest, ComandaPorTipoMesaMozoYHora) {
    Comanda anulacion = pedido();
    anulacion.tipo = TipoComanda::ANULACION;
    anulacion.numero = 12;
    // Table 0 stands for a sale at the counter and prints as "MOSTRADOR".
    anulacion.mesa_numero = 0;
    // With no creation time the ticket takes the hour of the clock, Friday 09:00.
    anulacion.creada_en.reset();
    anulacion.items = {{.producto_nombre = "Flan", .cantidad = Decimal("1.000")}};

    Comanda reimpresion = pedido();
    reimpresion.tipo = TipoComanda::REIMPRESION;
    // Numbers are padded to three digits, so 5 prints as 005, but a longer one is not cut.
    reimpresion.numero = 1234;
    reimpresion.items.resize(1);

    Comandera cafe = parrilla;
    // The name prints in capitals, accent included: "CAFÉ BAR".
    cafe.nombre = "Café bar";

    struct Caso {
        const char* nombre;
        Comanda comanda;
        Comandera estacion;
        std::optional<std::string> mozo;
        Tabla esperada;
    };
    // Quantities keep the digits they came with, so 2.000 and 0.5 stay as they are. A note takes a
    // row of its own under its item, and an empty note takes none. A waiter with an empty name is
    // treated like no waiter: the "MOZO" row disappears.
    const std::vector<Caso> casos = {
        {"pedido de mesa con mozo y hora de creación",
         pedido(),
         parrilla,
         "Carlos",
         {
             "[página CP858]",
             "CN  PARRILLA",
             "CN  COMANDA N 005",
             "CN2 MESA 7",
             "C H Venta 31",
             "C H MOZO: Carlos",
             "C H Thu 22:30",
             "I H " + REGLA,
             "INH 2.000 x BIFE DE CHORIZO",
             "I H      jugoso",
             "INH 0.5 x PAPAS FRITAS",
             "I H " + REGLA,
             "[corte]",
         }},
        {"anulación de mostrador sin mozo ni hora: la de impresión",
         anulacion,
         parrilla,
         std::nullopt,
         {
             "[página CP858]",
             "CN  *** ANULACION ***",
             "CN  PARRILLA",
             "CN  COMANDA N 012",
             "CN2 MOSTRADOR",
             "C H Venta 31",
             "C H Fri 09:00",
             "I H " + REGLA,
             "INH 1.000 x FLAN",
             "I H " + REGLA,
             "[corte]",
         }},
        {"reimpresión con mozo vacío y número de cuatro cifras",
         reimpresion,
         cafe,
         "",
         {
             "[página CP858]",
             "CN  *** REIMPRESION ***",
             "CN  CAFÉ BAR",
             "CN  COMANDA N 1234",
             "CN2 MESA 7",
             "C H Venta 31",
             "C H Thu 22:30",
             "I H " + REGLA,
             "INH 2.000 x BIFE DE CHORIZO",
             "I H      jugoso",
             "I H " + REGLA,
             "[corte]",
         }},
    };
    for (const Caso& c : casos) {
        EXPECT_TRUE(comandera.imprimir(c.comanda, c.estacion, c.mozo)) << c.nombre;
        EXPECT_EQ(ultimo(), c.esperada) << c.nombre;
        // A job left open would not count as finished, even with the right bytes in it.
        EXPECT_TRUE(cola.trabajos().back().cerrado) << c.nombre;
        EXPECT_EQ(cola.trabajos().back().impresora, "Cocina") << c.nombre;
    }
}

TEST_F(EscposComanderaImpresoraTest, LaPaginaDePruebaLlevaElNombreComoSeGuardo) {
    EXPECT_TRUE(comandera.probar(parrilla));
    // Unlike an order, this page writes the station's name as stored, without capitals. Its date
    // and hour are those of the clock.
    EXPECT_EQ(ultimo(), (Tabla{
                            "[página CP858]",
                            "CN  PRUEBA DE COMANDERA",
                            "C   Parrilla",
                            "C   " + REGLA,
                            "I   Impresora: Cocina",
                            "I   15/03/2024 09:00",
                            "I   " + REGLA,
                            "[corte]",
                        }));
}

TEST_F(EscposComanderaImpresoraTest, CadaFallaAdvierteYRespondeFalsoConElTrabajoCerrado) {
    struct Caso {
        const char* nombre;
        std::function<void(Comandera&)> preparar;
        // How many jobs the failure leaves: 0 when the printer could not be opened, 1 when the
        // error came after that.
        std::size_t trabajos;
    };
    // Some cases spoil the station and others the queue. The unknown page fails with the job
    // already open, because the page is selected inside it.
    const std::vector<Caso> casos = {
        {"impresora de la estación no instalada", [](Comandera& e) { e.impresora = "Salón"; }, 0},
        {"sin impresora", [](Comandera& e) { e.impresora = ""; }, 0},
        {"la cola no abre", [&](Comandera&) { cola.fallar_al_abrir(true); }, 0},
        {"página de códigos desconocida", [](Comandera& e) { e.codepage = "cp999"; }, 1},
        {"el trabajo falla a mitad", [&](Comandera&) { cola.fallar_tras_bytes(40); }, 1},
    };
    for (const Caso& c : casos) {
        struct Trabajo {
            const char* que;
            std::function<bool(const Comandera&)> imprimir;
        };
        // Each failure is tried with both an order and a test page; "que" is the name that the
        // warning must give to the work.
        for (const Trabajo& t : {Trabajo{"comanda #5",
                                         [&](const Comandera& e) {
                                             return comandera.imprimir(pedido(), e, "Carlos");
                                         }},
                                 Trabajo{"impresión de prueba", [&](const Comandera& e) {
                                             return comandera.probar(e);
                                         }}}) {
            // The queue is shared by all the runs, so the faults set by an earlier case are
            // cleared before preparing this one.
            cola.fallar_al_abrir(false);
            cola.fallar_tras_bytes(std::nullopt);
            Comandera estacion = parrilla;
            c.preparar(estacion);
            // Jobs pile up from run to run, so what counts is the difference with this number.
            const std::size_t antes = cola.cantidad_trabajos();

            pruebas::LogCapturado log;
            EXPECT_FALSE(t.imprimir(estacion)) << c.nombre;
            // Exactly one warning per failure. As an ASSERT it also protects the reading of the
            // first line below.
            ASSERT_EQ(log.lineas().size(), 1U) << c.nombre;
            const std::string inicio = std::string("warning EscposComanderaImpresora: falló ") +
                                       t.que + " en 'Parrilla' — ";
            EXPECT_EQ(log.lineas()[0].rfind(inicio, 0), 0U) << log.lineas()[0];
            // Something must follow the dash: the reason for the failure.
            EXPECT_GT(log.lineas()[0].size(), inicio.size()) << c.nombre;
            ASSERT_EQ(cola.cantidad_trabajos() - antes, c.trabajos) << c.nombre;
            // When no job was opened, the last one would belong to an earlier run, or there would
            // be none at all.
            if (c.trabajos == 1) {
                EXPECT_TRUE(cola.trabajos().back().cerrado) << c.nombre;
            }
        }
    }
}

// Spanish weekday names for any code that asks the C++ locale for "%a".
class TiempoEnCastellano : public std::time_put<char> {
  protected:
    iter_type do_put(iter_type salida, std::ios_base& flujo, char_type relleno, const std::tm* t,
                     char formato, char modificador) const override {
        // Only the abbreviated weekday is replaced; every other format goes to the standard facet.
        if (formato != 'a')
            return std::time_put<char>::do_put(salida, flujo, relleno, t, formato, modificador);
        static constexpr const char* DIAS[] = {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
        // tm_wday counts from 0 for Sunday, the order of the table. The names are copied byte by
        // byte, so accented letters go out as UTF-8.
        for (const char* c = DIAS[t->tm_wday]; *c; ++c) *salida++ = *c;
        return salida;
    }
};

// The process in Spanish: the C runtime (where such a locale is installed), the C++ global
// locale and Qt's default locale.
class ProcesoEnCastellano {
  public:
    ProcesoEnCastellano() : cpp_(std::locale()), qt_(QLocale()) {
        // Called with null, setlocale only reports the current locale. The text is copied at once,
        // because the calls below may overwrite it.
        if (const char* actual = std::setlocale(LC_ALL, nullptr)) c_ = actual;
        // The first locale installed wins. If there is none, the C runtime stays as it was and the
        // test relies on the other two.
        for (const char* nombre : {"es_AR.UTF-8", "es_ES.UTF-8", "es_AR", "es_ES"}) {
            if (std::setlocale(LC_ALL, nombre)) break;
        }
        // The locale takes ownership of the facet, so nothing here deletes it. A locale built this
        // way has no name, and for that reason installing it does not touch the C runtime's
        // setting made above.
        std::locale::global(std::locale(std::locale::classic(), new TiempoEnCastellano));
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    ~ProcesoEnCastellano() {
        std::setlocale(LC_ALL, c_.c_str());
        std::locale::global(cpp_);
        QLocale::setDefault(qt_);
    }

  private:
    std::string c_ = "C";
    std::locale cpp_;
    QLocale qt_;
};

TEST_F(EscposComanderaImpresoraTest, ElDiaDeLaSemanaNoDependeDelIdiomaDelProceso) {
    // The object lives for the whole test, so all seven orders print under the Spanish settings.
    const ProcesoEnCastellano castellano;
    // Sunday to Saturday, 2026-03-01 to 2026-03-07 at 15:00 UTC (12:00 local).
    const Tabla dias = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int i = 0; i < 7; ++i) {
        Comanda c = pedido();
        c.creada_en = sys_days{2026y / March / 1} + days{i} + 15h;
        ASSERT_TRUE(comandera.imprimir(c, parrilla, std::nullopt));
        // Row 5 holds the hour because there is no waiter: before it come the page, the station,
        // the number, the table and the sale. For i = 0 it reads "C H Sun 12:00".
        EXPECT_EQ(ultimo()[5], "C H " + dias[static_cast<std::size_t>(i)] + " 12:00");
    }
}

}  // namespace
}  // namespace varnel
