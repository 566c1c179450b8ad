/*
 * Prints register closings, cash movements and closing reports and compares the newest job in the
 * queue, decoded into text rows, with expected tables. The fixture supplies the printer, its
 * settings, a settable clock and the queue; a test changes settings or clock first, prints, then
 * reads ultimo(). Register builders fix the opening and closing times, so the expected dates are
 * constant. The last test breaks printing in three ways and checks that six kinds of receipt each
 * log one error and return.
 */
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "escpos_prueba.h"
#include "support/impresora_grabadora.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

using namespace std::chrono;
using Tabla = std::vector<std::string>;

// Text rows have four columns of codes and then the text, up to 32 characters wide on a full row.
// Amounts are pushed to the right edge: Efectivo (8) + 13 spaces + $ 15.000,00 (11) = 32.
const std::string REGLA = "I   " + std::string(32, '-');

// Starts each expected table in these tests, code page selection included, so a change to the shop
// heading is made here once.
const Tabla CABECERA = {
    "[página CP850]",
    "CN  Almacén Sur SA",
    "C   CUIT: 20-12345678-9",
    "C   IVA RESPONSABLE INSCRIPTO",
    REGLA,
};

// Works on a copy, so CABECERA stays the same for the next table.
Tabla con_cabecera(const Tabla& resto) {
    Tabla t = CABECERA;
    t.insert(t.end(), resto.begin(), resto.end());
    return t;
}

// 2026-03-05 at the given UTC time (local time is three hours earlier).
InstanteUtc el_5_de_marzo(hours h, minutes m = 0min, seconds s = 0s) {
    return sys_days{2026y / March / 5} + h + m + s;
}

// With fecha left out the closing prints the movement without a time, and with concepto empty it
// prints no second row.
MovimientoCaja movimiento(TipoMovimientoCaja tipo, int monto, std::string concepto = "",
                          std::optional<InstanteUtc> fecha = std::nullopt) {
    return MovimientoCaja{.tipo = tipo,
                          .monto = Dinero(monto),
                          .concepto = std::move(concepto),
                          .usuario_id = 1,
                          .fecha = fecha};
}

// Derives only the difference: 3750 declared and 3800 by the system give -50. The caller must pass
// a sistema that agrees with inicial and the movements, as in 1000 + 3000 + 500 - 500 - 200 =
// 3800. On paper the opening is 08:00:00 and the closing 20:30:15.
Caja cerrada(int64_t id, int inicial, std::vector<MovimientoCaja> movimientos, int declarado,
             int sistema) {
    return Caja::reconstruir(id, Dinero(inicial), 1, EstadoCaja::CERRADA, el_5_de_marzo(11h),
                             el_5_de_marzo(23h, 30min, 15s), 1, Dinero(declarado), Dinero(sistema),
                             Dinero(declarado - sistema), std::move(movimientos));
}

// Leaves the closing time and the declared, system and difference amounts empty, which is why
// receipts of such a register show no Cierre or DIFERENCIA row.
Caja abierta(int64_t id, int inicial, std::vector<MovimientoCaja> movimientos) {
    return Caja::reconstruir(id, Dinero(inicial), 1, EstadoCaja::ABIERTA, el_5_de_marzo(11h),
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::move(movimientos));
}

// argumentos reuses the argument record of ImpresoraGrabadora, so a case holds a whole call as
// data and the test unpacks it field by field.
struct CasoCierre {
    const char* nombre;
    pruebas::ImpresoraGrabadora::CierreCaja argumentos;
    Tabla esperada;
};

// GoogleTest builds a new fixture object for each TEST_F, while inside one test a footer, clock
// time or byte limit persists until it is set again.
class RecibosCajaTest : public EscposPrueba {};

// Sales are left out of the movement list: the first register has two and still prints Sin
// movimientos. An annulled movement is not netted: in the second case the 500 in and its opposite
// 500 out both appear, so income is 500 and outgoings are 500 + 200 = 700.
TEST_F(RecibosCajaTest, CierreDeCajaPorCaso) {
    using enum TipoMovimientoCaja;
    // Second case: system 1000 + 3000 + 500 - 700 = 3800; counted 3000 + 500 + 250 = 3750; after
    // the withdrawal 3750 - 2000 = 1750. The third register carries no system amount, yet 1000 +
    // 1000 - 300 = 1700 is printed. An empty count drops the whole ARQUEO section, withdrawal
    // included. Zero deleted items print as 0 and 2.500 as 2.5, while an absent value drops the
    // row. An empty list of consumos drops its section just as an absent one does.
    const std::vector<CasoCierre> casos = {
        {"solo ventas, eliminados en cero, sin arqueo",
         {cerrada(12, 5000,
                  {movimiento(VENTA, 10000, "Venta #1", el_5_de_marzo(12h)),
                   movimiento(VENTA, 5000, "Venta #2", el_5_de_marzo(13h))},
                  20000, 20000),
          {{"Efectivo", Dinero(15000)}, {"Tarjeta", Dinero(2500)}},
          {},
          "Ana Pérez",
          std::nullopt,
          Decimal("0.000"),
          Dinero(350),
          std::nullopt},
         con_cabecera({
             "CN  CIERRE DE CAJA",
             REGLA,
             "I   Caja #12",
             "I   Apertura 05/03/2026 08:00:00",
             "I   Cierre   05/03/2026 20:30:15",
             "I   Cajero/a: Ana Pérez",
             REGLA,
             "CN  VENTAS POR MEDIO DE PAGO",
             "IN  Efectivo             $ 15.000,00",
             "IN  Tarjeta               $ 2.500,00",
             "IN  TOTAL VENTAS         $ 17.500,00",
             "I   Productos eliminados           0",
             "I   Total descuentos        $ 350,00",
             REGLA,
             "CN  MOVIMIENTOS DE CAJA",
             "I   Sin movimientos",
             "I   Total ingresos           +$ 0,00",
             "I   Total egresos            -$ 0,00",
             REGLA,
             "CN  EFECTIVO EN CAJA",
             "I   Monto inicial         $ 5.000,00",
             "I   Ventas en efectivo  +$ 15.000,00",
             "I   Ingresos                 +$ 0,00",
             "I   Egresos                  -$ 0,00",
             "IN  TOTAL SISTEMA        $ 20.000,00",
             REGLA,
             "IN  DIFERENCIA                $ 0,00",
             REGLA,
             "C   Gracias por su compra",
             "[corte]",
         })},
        {"movimiento anulado con su opuesto, arqueo con retiro y consumos de menú",
         {cerrada(13, 1000,
                  {movimiento(VENTA, 3000, "Venta #3", el_5_de_marzo(14h)),
                   movimiento(INGRESO, 500, "Cambio para el fondo", el_5_de_marzo(15h, 10min)),
                   movimiento(EGRESO, 500, "Anulación: Cambio para el fondo",
                              el_5_de_marzo(15h, 20min)),
                   movimiento(EGRESO, 200)},
                  3750, 3800),
          {{"Efectivo", Dinero(3000)}},
          {{"$ 1000", 3, Dinero(3000)}, {"$ 500", 1, Dinero(500)}, {"$ 50", 5, Dinero(250)}},
          "",
          Dinero(2000),
          std::nullopt,
          std::nullopt,
          std::vector<ConsumoIncluido>{
              {"Flan", Decimal("2.000"), Dinero(800), Dinero(1600)},
              {"Café con leche", Decimal("1.500"), Dinero(600), Dinero(900)}}},
         con_cabecera({
             "CN  CIERRE DE CAJA",
             REGLA,
             "I   Caja #13",
             "I   Apertura 05/03/2026 08:00:00",
             "I   Cierre   05/03/2026 20:30:15",
             REGLA,
             "CN  VENTAS POR MEDIO DE PAGO",
             "IN  Efectivo              $ 3.000,00",
             "IN  TOTAL VENTAS          $ 3.000,00",
             REGLA,
             "CN  MOVIMIENTOS DE CAJA",
             "I   12:10 Ingreso          +$ 500,00",
             "IN    Cambio para el fondo",
             "I   12:20 Egreso           -$ 500,00",
             "IN    Anulación: Cambio para el fondo",
             "I   Egreso                 -$ 200,00",
             "I   Total ingresos         +$ 500,00",
             "I   Total egresos          -$ 700,00",
             REGLA,
             "CN  EFECTIVO EN CAJA",
             "I   Monto inicial         $ 1.000,00",
             "I   Ventas en efectivo   +$ 3.000,00",
             "I   Ingresos               +$ 500,00",
             "I   Egresos                -$ 700,00",
             "IN  TOTAL SISTEMA         $ 3.800,00",
             REGLA,
             "CN  ARQUEO DE EFECTIVO",
             "I   3x  $ 1000            $ 3.000,00",
             "I   1x  $ 500               $ 500,00",
             "I   5x  $ 50                $ 250,00",
             "IN  TOTAL CONTADO         $ 3.750,00",
             "I   RETIRO AUTOMÁTICO    -$ 2.000,00",
             "IN  SALDO EN CAJA         $ 1.750,00",
             REGLA,
             "IN  DIFERENCIA              $ -50,00",
             REGLA,
             REGLA,
             "CN  CONSUMOS INCLUIDOS EN MENUS",
             "I   2x  Flan              $ 1.600,00",
             "I       ref. $ 800,00 c/u - facturado $ 0,00",
             "I   1.5x Café con leche     $ 900,00",
             "I       ref. $ 600,00 c/u - facturado $ 0,00",
             "IN  TOTAL REFERENCIA      $ 2.500,00",
             "I   Importe facturado         $ 0,00",
             "C   Informativo: no suma a ventas ni a caja",
             REGLA,
             "C   Gracias por su compra",
             "[corte]",
         })},
        {"caja abierta: retiro sin arqueo, sin diferencia ni consumos",
         {abierta(14, 1000,
                  {movimiento(VENTA, 1000, "Venta #4", el_5_de_marzo(12h)),
                   movimiento(EGRESO, 300, "Proveedor de hielo", el_5_de_marzo(12h, 15min))}),
          {{"Efectivo", Dinero(1000)}, {"Tarjeta", Dinero(0)}},
          {},
          "",
          Dinero(500),
          Decimal("2.500"),
          std::nullopt,
          std::vector<ConsumoIncluido>{}},
         con_cabecera({
             "CN  CIERRE DE CAJA",
             REGLA,
             "I   Caja #14",
             "I   Apertura 05/03/2026 08:00:00",
             REGLA,
             "CN  VENTAS POR MEDIO DE PAGO",
             "IN  Efectivo              $ 1.000,00",
             "IN  Tarjeta                   $ 0,00",
             "IN  TOTAL VENTAS          $ 1.000,00",
             "I   Productos eliminados         2.5",
             REGLA,
             "CN  MOVIMIENTOS DE CAJA",
             "I   09:15 Egreso           -$ 300,00",
             "IN    Proveedor de hielo",
             "I   Total ingresos           +$ 0,00",
             "I   Total egresos          -$ 300,00",
             REGLA,
             "CN  EFECTIVO EN CAJA",
             "I   Monto inicial         $ 1.000,00",
             "I   Ventas en efectivo   +$ 1.000,00",
             "I   Ingresos                 +$ 0,00",
             "I   Egresos                -$ 300,00",
             "IN  TOTAL SISTEMA         $ 1.700,00",
             REGLA,
             "C   Gracias por su compra",
             "[corte]",
         })},
    };

    // The three expected tables end in this footer and the cut, so it has to be set before the
    // first print.
    config->ticket->pie = "Gracias por su compra";
    for (const CasoCierre& c : casos) {
        const auto& a = c.argumentos;
        impresora.imprimir_cierre_caja(
            a.caja, a.totales_por_medio_pago, a.arqueo, a.operador_nombre, a.retiro_automatico,
            a.productos_eliminados, a.total_descuentos, a.consumos_incluidos);
        // Read right after printing, while the newest job is still the one of this case.
        EXPECT_EQ(ultimo().tabla(), c.esperada) << c.nombre;
    }
    // One receipt makes one job: three cases, three jobs, none split or repeated.
    EXPECT_EQ(cola.cantidad_trabajos(), casos.size());
}

TEST_F(RecibosCajaTest, MovimientoDeCajaConTituloPorTipoMontoSinSignoYSinPie) {
    // With a footer configured, the two tables below show that this receipt leaves it out.
    config->ticket->pie = "Gracias por su compra";
    // The receipt takes its date and time from the clock, as the movements here have no fecha:
    // 23:31:02 UTC prints as 20:31:02.
    reloj.fijar(el_5_de_marzo(23h, 31min, 2s));
    const Caja caja = cerrada(13, 1000, {}, 1000, 1000);

    // EGRESO turns the title into RETIRO DE EFECTIVO, and the amount carries no minus: the title
    // alone tells the direction.
    impresora.imprimir_movimiento_caja(
        caja, movimiento(TipoMovimientoCaja::EGRESO, 2000, "Retiro automático de cierre de caja"),
        "Ana Pérez");
    EXPECT_EQ(ultimo().tabla(), con_cabecera({
                                    "CN  RETIRO DE EFECTIVO",
                                    "C   No válido como comprobante fiscal",
                                    REGLA,
                                    "I   Caja #13",
                                    "I   Fecha 05/03/2026  Hora 20:31:02",
                                    "I   Cajero/a: Ana Pérez",
                                    REGLA,
                                    "I   Retiro automático de cierre de caja",
                                    "IN  MONTO                 $ 2.000,00",
                                    REGLA,
                                    "[corte]",
                                }));

    // The empty operator drops the Cajero/a row, while the rules around that block stay.
    impresora.imprimir_movimiento_caja(caja, movimiento(TipoMovimientoCaja::INGRESO, 150, "Cambio"),
                                       "");
    EXPECT_EQ(ultimo().tabla(), con_cabecera({
                                    "CN  INGRESO DE EFECTIVO",
                                    "C   No válido como comprobante fiscal",
                                    REGLA,
                                    "I   Caja #13",
                                    "I   Fecha 05/03/2026  Hora 20:31:02",
                                    REGLA,
                                    "I   Cambio",
                                    "IN  MONTO                   $ 150,00",
                                    REGLA,
                                    "[corte]",
                                }));
}

TEST_F(RecibosCajaTest, InformeDeCierreConTituloEnMayusculasYPieBajoLaRegla) {
    reloj.fijar(el_5_de_marzo(23h, 31min, 2s));
    const std::vector<FilaInforme> filas = {
        {"Flan", "2", "$ 1.600,00"},
        {"Total", "", "$ 1.600,00"},
    };
    // Shared by both reports below. A quantity gains an x; an empty one leaves blanks of the same
    // width, so Flan and Total start in the same column.
    const Tabla rodeo_filas = {
        REGLA,
        "I   2x  Flan              $ 1.600,00",
        "I       Total             $ 1.600,00",
        REGLA,
    };

    config->ticket->pie = "Gracias por su compra";
    // Upper-casing the title must cover accented letters too: menús becomes MENÚS. Opening and
    // closing are cut to minutes here (08:00, 20:30), unlike in the closing receipt, while the
    // print time keeps its seconds.
    impresora.imprimir_informe_cierre(cerrada(13, 1000, {}, 1000, 1000), "Consumos de menús", filas,
                                      "Ana Pérez");
    Tabla esperada = con_cabecera({
        "CN  CONSUMOS DE MENÚS",
        REGLA,
        "I   Caja #13",
        "I   Apertura 05/03/2026 08:00",
        "I   Cierre   05/03/2026 20:30",
        "I   Fecha 05/03/2026 20:31:02",
        "I   Cajero/a: Ana Pérez",
    });
    // The rows bring their own rules above and below, so the footer comes directly after the lower
    // one.
    esperada.insert(esperada.end(), rodeo_filas.begin(), rodeo_filas.end());
    esperada.insert(esperada.end(), {"C   Gracias por su compra", "[corte]"});
    EXPECT_EQ(ultimo().tabla(), esperada);

    // The open register has no closing line; without a footer the cut follows the rule.
    config->ticket->pie = "";
    // The same printer object must pick up the footer emptied just before, so the setting has to
    // be read at print time.
    impresora.imprimir_informe_cierre(abierta(14, 1000, {}), "Menús", filas, "");
    esperada = con_cabecera({
        "CN  MENÚS",
        REGLA,
        "I   Caja #14",
        "I   Apertura 05/03/2026 08:00",
        "I   Fecha 05/03/2026 20:31:02",
    });
    esperada.insert(esperada.end(), rodeo_filas.begin(), rodeo_filas.end());
    esperada.push_back("[corte]");
    EXPECT_EQ(ultimo().tabla(), esperada);
}

// Every receipt logs its own message and returns; the job it opened is closed.
TEST_F(RecibosCajaTest, CadaReciboRegistraSuPropioMensajeYCierraElTrabajo) {
    const Caja caja = cerrada(13, 1000, {}, 1000, 1000);
    // Used by the table summary alone, the one receipt here that takes a sale.
    Venta orden;
    orden.items = {VentaDetalle{.producto = Producto{},
                                .cantidad = Decimal("1.000"),
                                .precio_unitario = Dinero(100),
                                .alicuota_iva = Decimal(21)}};
    // mensaje is the fixed part of the log line, without the level before it or the bracketed
    // detail after it. imprimir runs once per failure, so it must not use up what it captures.
    struct Caso {
        const char* mensaje;
        std::function<void()> imprimir;
    };
    // The lambdas capture by reference and run under each of the three failures, 6 * 3 = 18 prints
    // in all.
    const std::vector<Caso> casos = {
        {"No se pudo imprimir el cierre de la caja 13",
         [&] {
             impresora.imprimir_cierre_caja(caja, {{"Efectivo", Dinero(0)}}, {}, "", std::nullopt,
                                            std::nullopt, std::nullopt, std::nullopt);
         }},
        {"No se pudo imprimir el movimiento de caja 13",
         [&] {
             impresora.imprimir_movimiento_caja(caja, movimiento(TipoMovimientoCaja::INGRESO, 1),
                                                "");
         }},
        {"No se pudo imprimir el informe de cierre 'Ventas' (caja 13)",
         [&] { impresora.imprimir_informe_cierre(caja, "Ventas", {}, ""); }},
        {"No se pudo imprimir el recibo de pago parcial (mesa 4)",
         [&] { impresora.imprimir_recibo_pago_parcial(4, Dinero(1), Dinero(2), "Efectivo"); }},
        {"No se pudo imprimir el recibo de cobranza (Nº 42)",
         [&] { impresora.imprimir_recibo_cobranza(42, "Juan", {}, {}, Dinero(0), Dinero(0)); }},
        {"No se pudo imprimir el resumen de la mesa 4",
         [&] { impresora.imprimir_resumen_mesa(orden, 4, std::nullopt, std::nullopt); }},
    };
    // trabajos is the number of jobs a failed print adds to the queue: 0 when it fails before one
    // is opened, 1 when it fails afterwards.
    struct Falla {
        const char* nombre;
        std::function<void()> preparar;
        std::size_t trabajos;
    };
    // The unknown printer stops the receipt before a job exists. The unknown code page and the
    // 90-byte limit strike with the job already open, which is where closing it matters.
    const std::vector<Falla> fallas = {
        {"impresora desconocida", [&] { config->hardware->impresora.puerto = "Otra"; }, 0},
        {"página de códigos desconocida", [&] { config->hardware->impresora.codepage = "cp999"; },
         1},
        {"el trabajo falla a mitad", [&] { cola.fallar_tras_bytes(90); }, 1},
    };
    for (const Falla& f : fallas) {
        for (const Caso& c : casos) {
            // Undoes the previous failure before the next is set up. Without this the port Otra
            // would still be in place in the code page rounds, no job would open and the expected
            // count of 1 would not be met.
            config->hardware->impresora = ImpresoraConfig{};
            config->hardware->impresora.puerto = "Ticket";
            // An empty limit lifts the 90 bytes set by an earlier round, so preparar introduces
            // just one fault.
            cola.fallar_tras_bytes(std::nullopt);
            f.preparar();
            // Jobs pile up in the queue over the rounds, so the growth is measured, not the total.
            const std::size_t antes = cola.cantidad_trabajos();

            pruebas::LogCapturado log;
            // An exception escaping from here would fail the test, so the receipt has to handle
            // its own error.
            c.imprimir();
            // Ends the test on a wrong count, because the next check reads element 0.
            ASSERT_EQ(log.lineas().size(), 1U) << f.nombre << ": " << c.mensaje;
            // rfind with position 0 can match at the start only, which makes this a prefix test:
            // error, the message, then the opening bracket. The detail inside the brackets is not
            // compared.
            EXPECT_EQ(log.lineas()[0].rfind(std::string("error ") + c.mensaje + " [", 0), 0U)
                << log.lineas()[0];
            // Fatal as well: the checks below take back() to be the job of this round.
            ASSERT_EQ(cola.cantidad_trabajos() - antes, f.trabajos)
                << f.nombre << ": " << c.mensaje;
            // With 0 jobs there is nothing new to inspect: during the unknown printer rounds the
            // queue is still empty and back() would have no element to return.
            if (f.trabajos == 1) {
                EXPECT_TRUE(cola.trabajos().back().cerrado) << f.nombre << ": " << c.mensaje;
                // The cut is the last row of a finished receipt, so one that broke off must hold
                // none.
                EXPECT_EQ(ultimo().cortes(), 0) << f.nombre << ": " << c.mensaje;
            }
        }
    }
}

}  // namespace
}  // namespace varnel
