/*
 * Prints sales as tickets or invoices and compares the rows with tables written out by hand, from
 * the code page row to the cut. The main test builds variants of venta_base(), puts each in a Caso
 * with its optional invoice, customer and promotion, and runs them through imprimir(), which
 * prints and reads back the newest job. Two more tests cover a full company heading and a tax
 * breakdown that fails halfway. Printer, queue and config are shared within a test, so config
 * changes come before the print they should affect.
 */
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "escpos_prueba.h"
#include "infrastructure/hardware/utf8.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

using namespace std::chrono;
using Tabla = std::vector<std::string>;

Producto producto(int64_t id, const char* nombre, std::optional<std::string> codigo = std::nullopt,
                  bool pesable = false) {
    Producto p;
    p.id = id;
    p.nombre = nombre;
    p.codigo_barras = std::move(codigo);
    p.es_pesable = pesable;
    return p;
}

// The price is text here, and the VAT rate can be chosen for each line because the tickets break
// the tax down by rate.
VentaDetalle linea(const Producto& p, const char* cantidad, const char* precio, int alicuota = 21,
                   std::optional<std::string> nota = std::nullopt) {
    return VentaDetalle{.producto = p,
                        .cantidad = Decimal(cantidad),
                        .precio_unitario = Dinero(precio),
                        .alicuota_iva = Decimal(alicuota),
                        .nota = std::move(nota)};
}

// Yerba has a barcode and bread has none, so the extra row with the code appears under yerba
// alone.
const Producto YERBA = producto(1, "Yerba", "7790001000011");
const Producto PAN = producto(3, "Pan");

// Sale 7, number 123 at point of sale 3, collected 2026-03-05 17:07:09 UTC (14:07:09 local):
// two units of yerba at 21 % on two lines and bread at 0 %, paid in cash.
Venta venta_base() {
    Venta venta;
    venta.id = 7;
    venta.numero = 123;
    venta.punto_venta = 3;
    venta.fecha = sys_days{2026y / March / 5} + 17h + 7min + 9s;
    // Prices include VAT. The yerba lines merge into 2.000x for 3000, of which 3000 / 1.21 =
    // 2479,34 is net and 520,66 is tax; bread adds 500 of net at 0 %. That gives Neto 2.979,34 and
    // a total of 3.500,00. Cases that change items or discount have to match their payment to the
    // new total.
    venta.items = {linea(YERBA, "1.000", "1500"), linea(YERBA, "1.000", "1500"),
                   linea(PAN, "1.000", "500", 0)};
    venta.pagos = {Pago{.forma_pago_id = 1, .monto = Dinero(3500)}};
    return venta;
}

const Tabla CABECERA = {
    "[página CP850]",
    "CN  Almacén Sur SA",
    "C   CUIT: 20-12345678-9",
    "C   IVA RESPONSABLE INSCRIPTO",
    "I   --------------------------------",
};

Tabla con_cabecera(const Tabla& resto) {
    Tabla t = CABECERA;
    t.insert(t.end(), resto.begin(), resto.end());
    return t;
}

// The table below fills these members by position, so their order matters to each case. An empty
// optional reaches the printer as absent.
struct Caso {
    const char* nombre;
    Venta venta;
    std::optional<Factura> factura;
    std::optional<Cliente> cliente;
    std::optional<std::string> promocion;
    Tabla esperada;
};

class TicketVentaTest : public EscposPrueba {
protected:
    // The map names payment methods 1 and 2; a payment with another id, such as 9 in the factura C
    // case, prints as Pago. The cashier is the same for each case.
    Tabla imprimir(const Caso& c) {
        impresora.imprimir_ticket(c.venta, c.factura, c.cliente, "Ana Pérez",
                                  std::map<int64_t, std::string>{{1, "Efectivo"}, {2, "Tarjeta"}},
                                  c.promocion);
        return ultimo().tabla();
    }
};

TEST_F(TicketVentaTest, DisposicionCompletaPorCaso) {
    Venta con_descuento = venta_base();
    // Ten percent of 3500, shared among the lines in proportion: yerba falls to 2700 and bread to
    // 450. Net is 2700 / 1.21 = 2231,40 plus 450, so Neto is 2.681,40 and IVA 21% is 468,60. Two
    // cases use this sale: a promotion name adds the Promo row, and without one the AHORRAS rows
    // stand alone.
    con_descuento.descuento = Dinero(350);
    con_descuento.pagos = {Pago{.forma_pago_id = 1, .monto = Dinero(3150)}};

    Venta factura_c = venta_base();
    // A factura C prints no Neto or IVA rows, just the total.
    factura_c.tipo_comprobante = TipoComprobante::FACTURA_C;
    factura_c.pagos = {Pago{.forma_pago_id = 2, .monto = Dinero(3000)},
                       Pago{.forma_pago_id = 9, .monto = Dinero(500)}};
    Factura autorizada;
    autorizada.tipo_comprobante = TipoComprobante::FACTURA_C;
    // Takes the place of the sale's own number 123, so the P.V. row ends in 00000045.
    autorizada.numero = 45;
    // The code and its expiry date form a section of their own before the footer. sin_cae leaves
    // them unset, and the section is absent together with its rule.
    autorizada.cae = "74123456789012";
    autorizada.cae_vencimiento = 2026y / March / 15;
    Cliente con_documento;
    con_documento.razon_social = "Juan Gómez";
    con_documento.direccion = "Calle 1 234";
    con_documento.tipo_doc = "DNI";
    con_documento.nro_doc = "30111222";

    Venta factura_b = venta_base();
    factura_b.tipo_comprobante = TipoComprobante::FACTURA_B;
    // Without a date the Fecha row is left out, and with no payments their section goes together
    // with one rule. The total is still 3.500,00, so it does not depend on the payments.
    factura_b.fecha.reset();
    factura_b.pagos.clear();
    Factura sin_cae;
    sin_cae.numero = 46;
    Cliente sin_documento;
    // With no document, the row Consumidor Final appears under the name. When the name is itself
    // Consumidor Final, as in consumidor_final below, it is printed once.
    sin_documento.razon_social = "Mostrador";

    const Producto queso = producto(4, "Queso", std::nullopt, true);
    const Producto menu = producto(5, "Menú del día");
    Venta pesada = venta_base();
    // The yerba lines share a note and merge into 3.000x although other lines lie between them.
    // The queso lines are just as equal but stay as two rows because the product is sold by
    // weight, each 0.350 x 10000 = 3500. The total is 4500 + 7000 + 2000 = 13500.
    pesada.items = {linea(YERBA, "1.000", "1500", 21, "frío"), linea(queso, "0.350", "10000"),
                    linea(YERBA, "1.000", "1500", 21, "frío"), linea(queso, "0.350", "10000"),
                    linea(menu, "1.000", "2000"), linea(PAN, "1.000", "500", 0),
                    linea(YERBA, "1.000", "1500", 21, "frío")};
    // Index 5 is the bread, so reordering the list means changing this index. The line prints no
    // row and adds nothing to the total, yet its rate still brings the row IVA 0% with $ 0,00.
    pesada.items[5].incluido_en_menu = true;
    pesada.pagos = {Pago{.forma_pago_id = 1, .monto = Dinero(13500)}};

    // A line discount and card instalments (the line's subtotal and the payment carry them), a
    // name too long for its column and the system's own "Consumidor Final" customer.
    Venta con_cuotas = venta_base();
    // The label takes 22 characters beside a ten-character amount: the quantity and its space use
    // 7, the name is cut to 12 and three dots fill the rest. Both products are at 21 %, so no IVA
    // 0% row appears.
    con_cuotas.items = {linea(YERBA, "2.000", "1500"), linea(producto(6, "Milanesa napolitana con papas fritas"), "1.000", "4500")};
    // 2 x 1500 less 10 % is printed as 2.700,00 in the row itself. A line discount brings no
    // Subtotal or AHORRAS rows; those belong to a discount on the whole sale. With the 4500 of the
    // other line the total is 7200.
    con_cuotas.items[0].descuento_pct = Decimal("10.00");
    // The amount is printed as given: the coefficient does not multiply the 7200 again, and the
    // instalments add no row. The second payment is zero and still gets its row.
    con_cuotas.pagos = {Pago{.forma_pago_id = 2, .monto = Dinero(7200), .cuotas = 3,
                             .coeficiente_aplicado = Decimal("1.1700")},
                        Pago{.forma_pago_id = 2, .monto = Dinero(0), .cuotas = 1}};
    Cliente consumidor_final;
    consumidor_final.razon_social = "Consumidor Final";

    // Whole tables are compared, so the order of the sections, their rules and the blank rows
    // count as much as the text. A row that appears or vanishes in one section shifts those after
    // it.
    const std::vector<Caso> casos = {
        {"ticket sin cliente ni descuento",
         venta_base(),
         std::nullopt,
         std::nullopt,
         std::nullopt,
         con_cabecera({
             "CN  TICKET",
             "I   --------------------------------",
             "I   P.V. 00003-00000123",
             "I   Fecha 05/03/2026  Hora 14:07:09",
             "I   Cajero/a: Ana Pérez",
             "I   --------------------------------",
             "I   2.000x Yerba          $ 3.000,00",
             "I   7790001000011",
             "I   1.000x Pan              $ 500,00",
             "I   --------------------------------",
             "I   Neto                  $ 2.979,34",
             "I   IVA 0%                    $ 0,00",
             "I   IVA 21%                 $ 520,66",
             "C   TOTAL",
             "CN2 $ 3.500,00",
             "I   --------------------------------",
             "I   Efectivo              $ 3.500,00",
             "I   --------------------------------",
             "C   Gracias por su compra",
             "C   ",
             "C   Vuelva pronto",
             "C   ",
             "C   ",
             "[corte]",
         })},
        {"descuento con promoción",
         con_descuento,
         std::nullopt,
         std::nullopt,
         "10% en almacén",
         con_cabecera({
             "CN  TICKET",
             "I   --------------------------------",
             "I   P.V. 00003-00000123",
             "I   Fecha 05/03/2026  Hora 14:07:09",
             "I   Cajero/a: Ana Pérez",
             "I   --------------------------------",
             "I   2.000x Yerba          $ 3.000,00",
             "I   7790001000011",
             "I   1.000x Pan              $ 500,00",
             "I   --------------------------------",
             "C   Subtotal",
             "CN2 $ 3.500,00",
             "C   Promo 10% en almacén",
             "C   AHORRAS",
             "CN2 -$ 350,00",
             "I   Neto                  $ 2.681,40",
             "I   IVA 0%                    $ 0,00",
             "I   IVA 21%                 $ 468,60",
             "C   TOTAL",
             "CN2 $ 3.150,00",
             "I   --------------------------------",
             "I   Efectivo              $ 3.150,00",
             "I   --------------------------------",
             "C   Gracias por su compra",
             "C   ",
             "C   Vuelva pronto",
             "C   ",
             "C   ",
             "[corte]",
         })},
        {"descuento manual sin promoción",
         con_descuento,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         con_cabecera({
             "CN  TICKET",
             "I   --------------------------------",
             "I   P.V. 00003-00000123",
             "I   Fecha 05/03/2026  Hora 14:07:09",
             "I   Cajero/a: Ana Pérez",
             "I   --------------------------------",
             "I   2.000x Yerba          $ 3.000,00",
             "I   7790001000011",
             "I   1.000x Pan              $ 500,00",
             "I   --------------------------------",
             "C   Subtotal",
             "CN2 $ 3.500,00",
             "C   AHORRAS",
             "CN2 -$ 350,00",
             "I   Neto                  $ 2.681,40",
             "I   IVA 0%                    $ 0,00",
             "I   IVA 21%                 $ 468,60",
             "C   TOTAL",
             "CN2 $ 3.150,00",
             "I   --------------------------------",
             "I   Efectivo              $ 3.150,00",
             "I   --------------------------------",
             "C   Gracias por su compra",
             "C   ",
             "C   Vuelva pronto",
             "C   ",
             "C   ",
             "[corte]",
         })},
        {"factura C con CAE, cliente con documento y un pago sin nombre",
         factura_c,
         autorizada,
         con_documento,
         std::nullopt,
         con_cabecera({
             "CN  FACTURA C",
             "I   --------------------------------",
             "I   P.V. 00003-00000045",
             "I   Fecha 05/03/2026  Hora 14:07:09",
             "I   Cajero/a: Ana Pérez",
             "I   --------------------------------",
             "I   Juan Gómez",
             "I   Calle 1 234",
             "I   DNI: 30111222",
             "I   --------------------------------",
             "I   2.000x Yerba          $ 3.000,00",
             "I   7790001000011",
             "I   1.000x Pan              $ 500,00",
             "I   --------------------------------",
             "C   TOTAL",
             "CN2 $ 3.500,00",
             "I   --------------------------------",
             "I   Tarjeta               $ 3.000,00",
             "I   Pago                    $ 500,00",
             "I   --------------------------------",
             "I   CAE: 74123456789012",
             "I   Vto CAE: 15/03/2026",
             "I   --------------------------------",
             "C   Gracias por su compra",
             "C   ",
             "C   Vuelva pronto",
             "C   ",
             "C   ",
             "[corte]",
         })},
        {"factura B sin CAE ni fecha ni pagos, cliente sin documento",
         factura_b,
         sin_cae,
         sin_documento,
         std::nullopt,
         con_cabecera({
             "CN  FACTURA B",
             "I   --------------------------------",
             "I   P.V. 00003-00000046",
             "I   Cajero/a: Ana Pérez",
             "I   --------------------------------",
             "I   Mostrador",
             "I   Consumidor Final",
             "I   --------------------------------",
             "I   2.000x Yerba          $ 3.000,00",
             "I   7790001000011",
             "I   1.000x Pan              $ 500,00",
             "I   --------------------------------",
             "I   Neto                  $ 2.979,34",
             "I   IVA 0%                    $ 0,00",
             "I   IVA 21%                 $ 520,66",
             "C   TOTAL",
             "CN2 $ 3.500,00",
             "I   --------------------------------",
             "C   Gracias por su compra",
             "C   ",
             "C   Vuelva pronto",
             "C   ",
             "C   ",
             "[corte]",
         })},
        {"líneas agrupadas, pesadas y consumos de menú",
         pesada,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         con_cabecera({
             "CN  TICKET",
             "I   --------------------------------",
             "I   P.V. 00003-00000123",
             "I   Fecha 05/03/2026  Hora 14:07:09",
             "I   Cajero/a: Ana Pérez",
             "I   --------------------------------",
             "I   3.000x Yerba          $ 4.500,00",
             "I   7790001000011",
             "I     * frío",
             "I   0.350x Queso          $ 3.500,00",
             "I   0.350x Queso          $ 3.500,00",
             "I   1.000x Menú del día   $ 2.000,00",
             "I   --------------------------------",
             "I   Neto                 $ 11.157,02",
             "I   IVA 0%                    $ 0,00",
             "I   IVA 21%               $ 2.342,98",
             "C   TOTAL",
             "CN2 $ 13.500,00",
             "I   --------------------------------",
             "I   Efectivo             $ 13.500,00",
             "I   --------------------------------",
             "C   Gracias por su compra",
             "C   ",
             "C   Vuelva pronto",
             "C   ",
             "C   ",
             "[corte]",
         })},
        {"descuento de línea, nombre cortado, cuotas y Consumidor Final una vez",
         con_cuotas,
         std::nullopt,
         consumidor_final,
         std::nullopt,
         con_cabecera({
             "CN  TICKET",
             "I   --------------------------------",
             "I   P.V. 00003-00000123",
             "I   Fecha 05/03/2026  Hora 14:07:09",
             "I   Cajero/a: Ana Pérez",
             "I   --------------------------------",
             "I   Consumidor Final",
             "I   --------------------------------",
             "I   2.000x Yerba          $ 2.700,00",
             "I   7790001000011",
             "I   1.000x Milanesa nap...$ 4.500,00",
             "I   --------------------------------",
             "I   Neto                  $ 5.950,41",
             "I   IVA 21%               $ 1.249,59",
             "C   TOTAL",
             "CN2 $ 7.200,00",
             "I   --------------------------------",
             "I   Tarjeta               $ 7.200,00",
             "I   Tarjeta                   $ 0,00",
             "I   --------------------------------",
             "C   Gracias por su compra",
             "C   ",
             "C   Vuelva pronto",
             "C   ",
             "C   ",
             "[corte]",
         })},
    };

    // The empty line inside the footer prints as a blank row. The two feed lines set next add two
    // more blank rows between the footer and the cut.
    config->ticket->pie = "Gracias por su compra\n\nVuelva pronto";
    config->ticket->lineas_avance_corte = 2;
    for (const Caso& c : casos) {
        const Tabla obtenida = imprimir(c);
        EXPECT_EQ(obtenida, c.esperada) << c.nombre;
        for (const std::string& fila : obtenida) {
            // rfind from position 0 is a prefix test. The limit of 36 is the four-character prefix
            // plus 32 columns. utf8::largo counts characters; size() would count two bytes for
            // each accented letter and reject a full row such as the one with "Menú del día".
            if (fila.rfind("I   ", 0) == 0) {
                EXPECT_LE(utf8::largo(fila), 36U) << fila;
            }
        }
    }
    // Each print makes exactly one job: no case is left without one or split in two.
    EXPECT_EQ(cola.cantidad_trabajos(), casos.size());
}

TEST_F(TicketVentaTest, EncabezadoCompletoYSinPieNiAvance) {
    // A reference into the live config, so the assignments below reach the printer; a copy would
    // leave the heading as it was.
    auto& empresa = *config->empresa;
    empresa.nombre_fantasia = "El Sur";
    empresa.domicilio = "Av. Siempre Viva 742";
    empresa.cuit = "20-12345678-9";
    empresa.ingresos_brutos = "901-123456-7";
    empresa.inicio_actividades = "01/02/2020";
    // Given in lower case and printed in capitals, as MONOTRIBUTISTA.
    empresa.condicion_iva = "monotributista";
    config->ticket->encabezado = "Lunes a sábado\n\nde 8 a 20 hs";
    Venta venta = venta_base();
    // Keeps one unit of yerba: 1500 / 1.21 = 1239,67 net and 260,33 tax.
    venta.items.resize(1);
    venta.pagos.clear();
    // The empty cashier name leaves out the Cajero/a row. With no payments, footer or feed lines,
    // the cut follows the total directly, without a closing rule.
    impresora.imprimir_ticket(venta, std::nullopt, std::nullopt, "", std::nullopt, std::nullopt);
    EXPECT_EQ(ultimo().tabla(), (Tabla{
                                    "[página CP850]",
                                    "CN  Almacén Sur SA",
                                    "C   El Sur",
                                    "C   Av. Siempre Viva 742",
                                    "C   CUIT: 20-12345678-9",
                                    "C   IIBB: 901-123456-7",
                                    "C   Inicio de actividades: 01/02/2020",
                                    "C   MONOTRIBUTISTA",
                                    "C   Lunes a sábado",
                                    "C   ",
                                    "C   de 8 a 20 hs",
                                    "I   --------------------------------",
                                    "CN  TICKET",
                                    "I   --------------------------------",
                                    "I   P.V. 00003-00000123",
                                    "I   Fecha 05/03/2026  Hora 14:07:09",
                                    "I   --------------------------------",
                                    "I   1.000x Yerba          $ 1.500,00",
                                    "I   7790001000011",
                                    "I   --------------------------------",
                                    "I   Neto                  $ 1.239,67",
                                    "I   IVA 21%                 $ 260,33",
                                    "C   TOTAL",
                                    "CN2 $ 1.500,00",
                                    "[corte]",
                                }));
}

TEST_F(TicketVentaTest, UnDesgloseRechazadoCortaElTicketLoRegistraYCierraElTrabajo) {
    // Has to exist before the print, or the error line would not be captured.
    pruebas::LogCapturado log;
    Venta venta = venta_base();
    venta.items[2].alicuota_iva = Decimal(7);  // not a supported rate
    // The call must return normally: the failure is logged inside and does not reach the caller.
    // By then the heading, the title and the items are already in the job.
    impresora.imprimir_ticket(venta, std::nullopt, std::nullopt, "", std::nullopt, std::nullopt);

    const auto impreso = ultimo();
    EXPECT_EQ(impreso.cortes(), 0);
    // The last text is the rule after the items, just where Neto would follow, so the totals, the
    // payments and the cut are absent.
    EXPECT_EQ(impreso.textos().back(), std::string(32, '-'));
    ASSERT_EQ(cola.cantidad_trabajos(), 1U);
    // The failure path has to close the job too, so the queue is not left with an open one.
    EXPECT_TRUE(cola.trabajos()[0].cerrado);
    ASSERT_FALSE(log.lineas().empty());
    // Checks the start of the newest log line, up to the bracket; what follows it is left open.
    // The ASSERT above is needed because back() on an empty vector is undefined.
    EXPECT_EQ(log.lineas().back().rfind("error No se pudo imprimir el ticket de la venta 7 [", 0), 0U)
        << log.lineas().back();
}

}  // namespace
}  // namespace varnel
