/*
 * Prints partial-payment, collection and table-summary receipts through impresora and compares the
 * rows with tables written out by hand. Each test passes its data to a print call, takes the
 * newest job with ultimo() and reads it as rows, a four-character style prefix followed by the
 * text. con_cabecera puts the five shared heading rows before an expected body, so a slice that
 * skips the heading starts at index 5. The fixture's clock and config are shared with the printer
 * and have to be set before printing.
 */
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "escpos_prueba.h"

namespace varnel {
namespace {

using namespace std::chrono;
using Tabla = std::vector<std::string>;

const std::string REGLA = "I   " + std::string(32, '-');
const char* const AVISO = "C   No válido como comprobante fiscal";
const char* const FECHA = "I   Fecha 05/03/2026  Hora 20:31:02";

Tabla con_cabecera(const Tabla& resto) {
    Tabla t = {
        "[página CP850]",
        "CN  Almacén Sur SA",
        "C   CUIT: 20-12345678-9",
        "C   IVA RESPONSABLE INSCRIPTO",
        REGLA,
    };
    t.insert(t.end(), resto.begin(), resto.end());
    return t;
}

Producto producto(int64_t id, const char* nombre,
                  std::optional<std::string> codigo = std::nullopt) {
    Producto p;
    p.id = id;
    p.nombre = nombre;
    p.codigo_barras = std::move(codigo);
    return p;
}

// Prices are whole units, so 4500 prints as $ 4.500,00. The quantity stays text so that Decimal
// keeps its three decimals, which the rows show as 2.000x.
VentaDetalle linea(const Producto& p, const char* cantidad, int precio, bool incluido = false,
                   std::optional<std::string> nota = std::nullopt) {
    return VentaDetalle{.producto = p,
                        .cantidad = Decimal(cantidad),
                        .precio_unitario = Dinero(precio),
                        .alicuota_iva = Decimal(21),
                        .nota = std::move(nota),
                        .incluido_en_menu = incluido};
}

// The time of printing: 2026-03-05 20:31:02 local. The footer is set and never printed here.
class RecibosCuentaTest : public EscposPrueba {
  protected:
    RecibosCuentaTest() {
        // 23:31:02 UTC is 20:31:02 local, three hours behind, and that is the time written in
        // FECHA; a change to one needs the other.
        reloj.fijar(sys_days{2026y / March / 5} + 23h + 31min + 2s);
        // A footer that leaked into a receipt would add a row and break the full-table
        // comparisons.
        config->ticket->pie = "Gracias por su compra";
    }
};

TEST_F(RecibosCuentaTest, PagoParcialDeMostradorYDeMesa) {
    // Table 0 stands for the counter and prints Mostrador in place of a table number. The pending
    // balance is given by the caller.
    impresora.imprimir_recibo_pago_parcial(0, Dinero(1000), Dinero(2500), "Efectivo");
    EXPECT_EQ(ultimo().tabla(), con_cabecera({
                                    "CN  PAGO PARCIAL",
                                    AVISO,
                                    REGLA,
                                    "I   Mostrador",
                                    FECHA,
                                    REGLA,
                                    "I   Efectivo              $ 1.000,00",
                                    "IN  SALDO PENDIENTE       $ 2.500,00",
                                    REGLA,
                                    "[corte]",
                                }));

    impresora.imprimir_recibo_pago_parcial(5, Dinero(500), Dinero(0), "Tarjeta");
    const Tabla tabla = ultimo().tabla();
    // Rows 0 to 7 are the heading, the title, the notice and a rule, so the comparison begins at
    // the table row. The size check leaves the test before begin() + 8 can point outside the
    // vector.
    ASSERT_GE(tabla.size(), 12U);
    EXPECT_EQ(Tabla(tabla.begin() + 8, tabla.end()), (Tabla{
                                                         "I   Mesa 5",
                                                         FECHA,
                                                         REGLA,
                                                         "I   Tarjeta                 $ 500,00",
                                                         "IN  SALDO PENDIENTE           $ 0,00",
                                                         REGLA,
                                                         "[corte]",
                                                     }));
}

TEST_F(RecibosCuentaTest, CobranzaPorCaso) {
    struct Caso {
        const char* nombre;
        int64_t numero;
        std::vector<LineaPagoRecibo> pagos;
        std::vector<AplicacionRecibo> aplicaciones;
        Dinero total;
        Dinero excedente;
        Tabla esperada;
    };
    // The two cases are opposites. In the first, 5000 + 2000 is applied to nothing, so the whole
    // 7000 is credit and the APLICADO A section is absent. In the second, 4000 + 3000 uses up the
    // 7000 and the credit row is absent. The number is padded to six digits (42 gives 000042) and
    // a longer one is printed whole. A missing reference and an empty one both print no Ref row.
    const std::vector<Caso> casos = {
        {"todo a favor: sin aplicaciones, con referencia",
         42,
         {{"Efectivo", Dinero(5000), std::nullopt}, {"Transferencia", Dinero(2000), "OP-123"}},
         {},
         Dinero(7000),
         Dinero(7000),
         con_cabecera({
             "CN  COBRANZA",
             AVISO,
             REGLA,
             "I   Nº 000042",
             "I   Cliente: Juan Gómez",
             FECHA,
             REGLA,
             "I   Efectivo              $ 5.000,00",
             "I   Transferencia         $ 2.000,00",
             "I     Ref: OP-123",
             "IN  TOTAL                 $ 7.000,00",
             REGLA,
             "IN  CRÉDITO A FAVOR       $ 7.000,00",
             REGLA,
             "[corte]",
         })},
        {"aplicada entera: sin crédito, referencia vacía",
         1234567,
         {{"Efectivo", Dinero(7000), ""}},
         {{"Ticket 00003-00000123", Dinero(4000)}, {"Ticket 00003-00000130", Dinero(3000)}},
         Dinero(7000),
         Dinero(0),
         con_cabecera({
             "CN  COBRANZA",
             AVISO,
             REGLA,
             "I   Nº 1234567",
             "I   Cliente: Juan Gómez",
             FECHA,
             REGLA,
             "I   Efectivo              $ 7.000,00",
             "IN  TOTAL                 $ 7.000,00",
             REGLA,
             "CN  APLICADO A",
             "I   Ticket 00003-00000123 $ 4.000,00",
             "I   Ticket 00003-00000130 $ 3.000,00",
             REGLA,
             "[corte]",
         })},
    };
    for (const Caso& c : casos) {
        impresora.imprimir_recibo_cobranza(c.numero, "Juan Gómez", c.pagos, c.aplicaciones, c.total,
                                           c.excedente);
        EXPECT_EQ(ultimo().tabla(), c.esperada) << c.nombre;
    }
}

TEST_F(RecibosCuentaTest, ResumenDeMesaPorCaso) {
    const Producto milanesa = producto(1, "Milanesa");
    const Producto agua = producto(2, "Agua", "7790001000011");
    const Producto menu = producto(3, "Menú del día");
    const Producto flan = producto(4, "Flan");
    const Producto cafe = producto(5, "Café");

    Venta mostrador;
    // The milanesa lines have the same note and become one row, 2 x 4500 = 9.000,00, although agua
    // lies between them; the row keeps the place of the first. With agua at 2 x 800 the total is
    // 10.600,00. The barcode of agua is not printed on a summary.
    mostrador.items = {linea(milanesa, "1.000", 4500, false, "sin sal"), linea(agua, "2.000", 800),
                       linea(milanesa, "1.000", 4500, false, "sin sal")};

    Venta con_menu;
    // The included flan and café have prices, 2800 in all, that must stay out of the sums: 2 x
    // 5000 + 800 = 10800 is charged. The two flan lines still merge into 2.000x, in their own
    // section and without an amount.
    con_menu.items = {linea(menu, "2.000", 5000), linea(flan, "1.000", 800, true),
                      linea(agua, "1.000", 800), linea(cafe, "2.000", 600, true),
                      linea(flan, "1.000", 800, true)};
    // Ten percent of 10800, which leaves 9720. The sale carries the amount; the promotion passed
    // to the printer gives the text of the Promo row.
    con_menu.descuento = Dinero(1080);

    struct Caso {
        const char* nombre;
        Venta venta;
        int mesa;
        std::optional<std::string> promocion;
        std::optional<std::string> mozo;
        std::string texto_cierre;
        Tabla esperada;
    };
    // The closing text wraps at 32 columns: its first row has 27 characters and the word esperamos
    // would take it to 37. Each line wraps by itself, with outer blanks trimmed and the empty line
    // dropped. A text made of blanks alone prints no row.
    const std::vector<Caso> casos = {
        {"mostrador sin mozo, texto de cierre en blanco", mostrador, 0, std::nullopt, std::nullopt,
         "   \n  \t ",
         con_cabecera({
             "CN  RESUMEN DE CUENTA",
             AVISO,
             REGLA,
             "I   Mostrador",
             FECHA,
             REGLA,
             "I   2.000x Milanesa       $ 9.000,00",
             "I     * sin sal",
             "I   2.000x Agua           $ 1.600,00",
             REGLA,
             "C   TOTAL",
             "CN2 $ 10.600,00",
             REGLA,
             "[corte]",
         })},
        {"mesa con mozo, dos párrafos, incluidos en menú y descuento con promoción", con_menu, 7,
         "10% menú", "Carlos",
         "¡Gracias por su visita! Los esperamos pronto\n\n  Seguinos en redes  \n",
         con_cabecera({
             "CN  RESUMEN DE CUENTA",
             "CNH ¡Gracias por su visita! Los",
             "CNH esperamos pronto",
             "CNH Seguinos en redes",
             AVISO,
             REGLA,
             "I   Mesa 7",
             "I   Mozo: Carlos",
             FECHA,
             REGLA,
             "I   2.000x Menú del día  $ 10.000,00",
             "I   1.000x Agua             $ 800,00",
             REGLA,
             "CN  INCLUIDO EN MENU",
             "I   2.000x Flan                     ",
             "I   2.000x Café                     ",
             REGLA,
             "C   Subtotal",
             "CN2 $ 10.800,00",
             "C   Promo 10% menú",
             "C   AHORRAS",
             "CN2 -$ 1.080,00",
             "C   TOTAL",
             "CN2 $ 9.720,00",
             REGLA,
             "[corte]",
         })},
    };
    for (const Caso& c : casos) {
        // The printer reads this text from the shared config when it prints, so it has to be set
        // before the call.
        config->mesas->texto_cierre_mesa = c.texto_cierre;
        impresora.imprimir_resumen_mesa(c.venta, c.mesa, c.promocion, c.mozo);
        EXPECT_EQ(ultimo().tabla(), c.esperada) << c.nombre;
    }
}

TEST_F(RecibosCuentaTest, ElTextoDeCierreSeEnvuelveAlAnchoYCortaLasPalabrasMasLargas) {
    auto ticket = config->copia(&AppConfig::ticket);
    ticket.ancho_caracteres = 12;
    config->reemplazar(&AppConfig::ticket, ticket);
    // At 12 columns, Vuelva and pronto need 13 with one space and go on separate rows; the extra
    // blanks between them vanish. The last word has 19 letters, more than a row holds, so it is
    // cut into 12 and 7.
    config->mesas->texto_cierre_mesa = "Vuelva   pronto Superextraordinario";
    Venta orden;
    orden.items = {linea(producto(1, "Pan"), "1.000", 100)};
    impresora.imprimir_resumen_mesa(orden, 3, std::nullopt, std::nullopt);

    const Tabla tabla = ultimo().tabla();
    ASSERT_GE(tabla.size(), 11U);
    // Six rows after the heading: the title, four rows of closing text and the notice, which stays
    // on one row though it is longer than 12 characters.
    EXPECT_EQ(Tabla(tabla.begin() + 5, tabla.begin() + 11),
              (Tabla{"CN  RESUMEN DE CUENTA", "CNH Vuelva", "CNH pronto", "CNH Superextraor",
                     "CNH dinario", AVISO}));
}

}  // namespace
}  // namespace varnel
