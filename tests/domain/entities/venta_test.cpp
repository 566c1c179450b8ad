/*
 * Exercises a sale from its lines up to its totals: rounding of a line, the tax breakdown with a
 * spread discount, state changes, grouping of repeated loads, menus, payments and last activity.
 * Small factories build products, lines and sales, and each test changes only what it studies.
 * Amounts are given as text to stay exact to the cent. Two rules run through the cases: a line
 * included in a menu charges nothing yet keeps a reference value, and a refused operation leaves
 * the state of the sale as it was.
 */
#include "domain/entities/venta.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using test::mensaje_de;

// The name comes from the id, so tests that care about identity only pass a different number.
Producto producto(int64_t id, const char* precio, const char* alicuota = "21") {
    Producto p;
    p.id = id;
    p.nombre = "Producto " + std::to_string(id);
    p.precio_venta = Dinero(precio);
    p.alicuota_iva = Decimal(alicuota);
    return p;
}

// With no ids given the menu is open, accepting products that are not menus; with ids it accepts
// only those.
Producto menu(int64_t id, const char* precio, std::vector<int64_t> incluidos = {}) {
    Producto p = producto(id, precio);
    p.es_menu = true;
    p.menu_productos_ids = std::move(incluidos);
    return p;
}

// Price and rate are copied from the product, so an unmodified line still matches it, as
// indice_agrupable requires in the grouping tests.
VentaDetalle linea(const Producto& p, const char* cantidad = "1") {
    return VentaDetalle{.producto = p,
                        .cantidad = Decimal(cantidad),
                        .precio_unitario = p.precio_venta,
                        .alicuota_iva = p.alicuota_iva};
}

// The state is left at its default, BORRADOR, the one in which lines can be added.
Venta venta(TipoComprobante tipo = TipoComprobante::FACTURA_B) {
    return Venta{.tipo_comprobante = tipo, .punto_venta = 1, .usuario_id = 1};
}

TEST(VentaDetalleTest, SubtotalRoundsTwiceHalfUp) {
    struct Caso {
        const char* precio;
        const char* cantidad;
        const char* descuento;
        const char* subtotal;
        const char* referencia;
    };
    // Price times quantity is rounded to cents first, and the discounted amount is rounded again.
    // The reference value stops after the first step, so a discount never alters it: the second
    // row charges 416.66 but refers to 462.96.
    const Caso casos[] = {
        {"1234.56", "0.375", "0", "462.96", "462.96"},
        {"1234.56", "0.375", "10", "416.66", "462.96"},  // 416.664 from the rounded gross
        {"0.05", "0.5", "0", "0.03", "0.03"},            // ties away from zero
        {"0.10", "0.250", "0", "0.03", "0.03"},          // 0.025 -> 0.03
        {"10.00", "3", "33.33", "20.00", "30.00"},       // 20.001 -> 20.00
        {"100.00", "1", "100", "0.00", "100.00"},
    };
    for (const Caso& c : casos) {
        VentaDetalle d = linea(producto(1, c.precio), c.cantidad);
        d.descuento_pct = Decimal(c.descuento);
        EXPECT_EQ(d.subtotal(), Dinero(c.subtotal)) << c.precio << " x " << c.cantidad;
        EXPECT_EQ(d.subtotal_referencia(), Dinero(c.referencia)) << c.precio;
    }
}

TEST(VentaDetalleTest, MenuIncludedLineChargesNothingButKeepsItsReferenceValue) {
    // The reference is the full 800 x 2 = 1600, untouched by the 10 percent discount, while the
    // menu flag brings the charge to zero.
    VentaDetalle d = linea(producto(1, "800.00"), "2");
    d.incluido_en_menu = true;
    d.descuento_pct = Decimal(10);
    EXPECT_EQ(d.subtotal(), Dinero(0));
    EXPECT_EQ(d.subtotal_referencia(), Dinero("1600.00"));
}

TEST(VentaDetalleTest, PendienteDeEnviarIsNeverNegative) {
    VentaDetalle d = linea(producto(1, "10"), "3");
    d.cantidad_enviada = Decimal("1.5");
    EXPECT_EQ(d.pendiente_de_enviar(), Decimal("1.5"));
    // More was sent than the line now holds; 3 - 4 must give zero, not -1.
    d.cantidad_enviada = Decimal(4);
    EXPECT_EQ(d.pendiente_de_enviar(), Decimal(0));
}

TEST(PagoTest, MontoFinanciadoAppliesTheCoefficient) {
    // The coefficient multiplies the whole amount, 1000 x 1.17 = 1170. When absent, the amount is
    // returned unchanged.
    Pago con{
        .forma_pago_id = 1, .monto = Dinero("1000.00"), .coeficiente_aplicado = Decimal("1.1700")};
    Pago sin{.forma_pago_id = 1, .monto = Dinero("1000.00")};
    EXPECT_EQ(con.monto_financiado(), Dinero("1170.00"));
    EXPECT_EQ(sin.monto_financiado(), Dinero("1000.00"));
}

// --- VAT breakdown -----------------------------------------------------------------------

struct LineaCaso {
    const char* precio;
    const char* alicuota;
    bool incluido = false;
};

// Describes one line of the breakdown. There is one per sale line, in the same order; lines with
// equal rates are not merged.
struct Esperado {
    const char* alicuota;
    const char* neto = "0";
    const char* iva = "0";
    const char* bruto;
};

// The fields after the discount have defaults so that the rejection cases, which produce no
// breakdown, can leave them out.
struct CasoDesglose {
    const char* nombre;
    TipoComprobante tipo;
    std::vector<LineaCaso> lineas;
    const char* descuento;
    std::vector<Esperado> esperado{};
    const char* neto = "0";
    const char* iva = "0";
    const char* total = "0";
};

// Builds the sale with ids from 1 upwards. The discount is written straight to the field, so a
// case can carry one out of range and leave the refusal to the breakdown.
Venta venta_de(const CasoDesglose& c) {
    Venta v = venta(c.tipo);
    int64_t id = 1;
    for (const LineaCaso& l : c.lineas) {
        VentaDetalle d = linea(producto(id++, l.precio, l.alicuota));
        d.incluido_en_menu = l.incluido;
        v.agregar_item(d);
    }
    v.descuento = Dinero(c.descuento);
    return v;
}

class DesgloseImpuestosTest : public ::testing::TestWithParam<CasoDesglose> {};

TEST_P(DesgloseImpuestosTest, SpreadsTheDiscountByCumulativeShare) {
    const CasoDesglose& c = GetParam();
    const Venta v = venta_de(c);

    // Each line absorbs the rounded cumulative discount up to it minus what earlier lines took.
    // For 10.00 over three lines of 10.00 the running totals are 3.33, 6.67 and 10.00, so the
    // lines take 3.33, 3.34 and 3.33. Rounding each share by itself would give 9.99 and lose a
    // cent.
    const std::vector<LineaDesgloseIva> desglose = v.desglose_impuestos();
    // The loop indexes both lists with one counter, so unequal lengths must stop the test here.
    ASSERT_EQ(desglose.size(), c.esperado.size());
    Dinero suma_bruto;
    for (std::size_t i = 0; i < desglose.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(desglose[i].alicuota, Decimal(c.esperado[i].alicuota));
        // The net is the discounted gross divided by one plus the rate, rounded, and the tax is
        // the remainder: 90.00 / 1.21 = 74.38, leaving 15.62. Net and tax therefore add up to the
        // gross exactly.
        EXPECT_EQ(desglose[i].neto, Dinero(c.esperado[i].neto));
        EXPECT_EQ(desglose[i].iva, Dinero(c.esperado[i].iva));
        EXPECT_EQ(desglose[i].bruto, Dinero(c.esperado[i].bruto));
        suma_bruto = suma_bruto + desglose[i].bruto;
    }
    EXPECT_EQ(v.calcular_neto_y_iva(), (NetoIva{Dinero(c.neto), Dinero(c.iva)}));
    EXPECT_EQ(v.calcular_total(), Dinero(c.total));
    // The lines must add up to the total to the cent, the property that the cumulative spread
    // exists to keep.
    EXPECT_EQ(suma_bruto, v.calcular_total());
}

using TC = TipoComprobante;

// FACTURA_C reports rate 0 and the whole amount as net, whatever the product's rate. A discount
// equal to the subtotal is allowed and leaves lines of zero. An included line has no charge to
// take a share with, so the 20.00 splits as 10, 0 and 10 over the other two. A sale without lines
// gives an empty breakdown and zero totals instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Ejemplos, DesgloseImpuestosTest,
    ::testing::Values(CasoDesglose{"dos_alicuotas",
                                   TC::FACTURA_B,
                                   {{"100.00", "21"}, {"50.00", "10.5"}},
                                   "15.00",
                                   {{"21", "74.38", "15.62", "90.00"},
                                    {"10.5", "40.72", "4.28", "45.00"}},
                                   "115.10",
                                   "19.90",
                                   "135.00"},
                      CasoDesglose{"tres_lineas_iguales",
                                   TC::FACTURA_B,
                                   {{"10.00", "21"}, {"10.00", "21"}, {"10.00", "21"}},
                                   "10.00",
                                   {{"21", "5.51", "1.16", "6.67"},
                                    {"21", "5.50", "1.16", "6.66"},
                                    {"21", "5.51", "1.16", "6.67"}},
                                   "16.52",
                                   "3.48",
                                   "20.00"},
                      CasoDesglose{"factura_c_sin_iva",
                                   TC::FACTURA_C,
                                   {{"100.00", "21"}, {"50.00", "10.5"}},
                                   "15.00",
                                   {{"0", "90.00", "0", "90.00"}, {"0", "45.00", "0", "45.00"}},
                                   "135.00",
                                   "0",
                                   "135.00"},
                      CasoDesglose{"descuento_igual_al_subtotal",
                                   TC::FACTURA_B,
                                   {{"100.00", "21"}, {"50.00", "27"}},
                                   "150.00",
                                   {{"21", "0", "0", "0"}, {"27", "0", "0", "0"}},
                                   "0",
                                   "0",
                                   "0"},
                      CasoDesglose{"todo_incluido_en_menu",
                                   TC::TICKET,
                                   {{"100.00", "21", true}, {"50.00", "10.5", true}},
                                   "0",
                                   {{"21", "0", "0", "0"}, {"10.5", "0", "0", "0"}},
                                   "0",
                                   "0",
                                   "0"},
                      CasoDesglose{"linea_incluida_no_absorbe_descuento",
                                   TC::FACTURA_B,
                                   {{"100.00", "21"}, {"60.00", "21", true}, {"100.00", "2.5"}},
                                   "20.00",
                                   {{"21", "74.38", "15.62", "90.00"},
                                    {"21", "0", "0", "0"},
                                    {"2.5", "87.80", "2.20", "90.00"}},
                                   "162.18",
                                   "17.82",
                                   "180.00"},
                      CasoDesglose{"sin_lineas", TC::TICKET, {}, "0", {}, "0", "0", "0"}),
    [](const auto& info) { return std::string(info.param.nombre); });

// The accepted discounts run from zero to the subtotal, both ends included, as the previous suite
// shows; these cases step one cent outside.
TEST(DesgloseImpuestosTest, RefusesDiscountsOutsideTheSubtotalAndUnsupportedRates) {
    struct Caso {
        const char* nombre;
        CasoDesglose venta;
        const char* mensaje;
    };
    const char* FUERA = "El descuento debe estar entre cero y el subtotal.";
    const char* ALICUOTA = "La alícuota IVA del producto no está soportada.";
    // Included lines add nothing to the subtotal, so there even 0.01 is too much. The rate is
    // checked on every line, including one that charges nothing and one on a FACTURA_C, where the
    // breakdown would otherwise report rate 0.
    const Caso casos[] = {
        {"un_centavo_de_mas",
         {"", TC::FACTURA_B, {{"100.00", "21"}, {"50.00", "21"}}, "150.01"},
         FUERA},
        {"negativo", {"", TC::FACTURA_B, {{"100.00", "21"}}, "-0.01"}, FUERA},
        {"todo_incluido_con_descuento", {"", TC::TICKET, {{"100.00", "21", true}}, "0.01"}, FUERA},
        {"alicuota_19", {"", TC::FACTURA_B, {{"100.00", "21"}, {"50.00", "19"}}, "0"}, ALICUOTA},
        {"alicuota_19_factura_c", {"", TC::FACTURA_C, {{"100.00", "19"}}, "0"}, ALICUOTA},
        {"alicuota_19_incluida", {"", TC::TICKET, {{"100.00", "19", true}}, "0"}, ALICUOTA},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Built outside the lambdas, so the expected error has to come from the calculation and
        // not from adding the lines.
        const Venta v = venta_de(c.venta);
        EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { v.desglose_impuestos(); }), c.mensaje);
        // The net and tax totals must refuse the same input with the same message, not return
        // partial sums.
        EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { v.calcular_neto_y_iva(); }), c.mensaje);
    }
}

TEST(DesgloseImpuestosTest, RatesCompareAsNumbers) {
    Venta v = venta();
    // Trailing zeros must not make a supported rate unknown: 21.00 is taken as 21 and 2.50 as 2.5.
    // Both prices are chosen to give a net of exactly 100.
    v.agregar_item(linea(producto(1, "121.00", "21.00")));
    v.agregar_item(linea(producto(2, "102.50", "2.50")));
    const auto desglose = v.desglose_impuestos();
    EXPECT_EQ(desglose[0].neto, Dinero("100.00"));
    EXPECT_EQ(desglose[1].neto, Dinero("100.00"));
}

// --- states ----------------------------------------------------------------------------

TEST(VentaTest, LinesChangeOnlyInBorradorAndStateIsTestedBeforeValue) {
    const char* AGREGAR = "No se pueden agregar ítems a una venta que ya fue confirmada";
    const char* MODIFICAR = "No se puede modificar un ítem de una venta que ya fue confirmada";
    const Producto p = producto(1, "10.00");
    for (EstadoVenta estado : {EstadoVenta::A_PAGAR, EstadoVenta::PARCIALMENTE_PAGADA,
                               EstadoVenta::CONFIRMADA, EstadoVenta::ANULADA}) {
        SCOPED_TRACE(to_string(estado));
        Venta v = venta();
        // Added while the sale is still BORRADOR, because the states assigned next would refuse
        // it.
        v.agregar_item(linea(p));
        v.estado = estado;
        EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { v.agregar_item(linea(p)); }), AGREGAR);
        // The new quantity, and the price below, are invalid as well. Getting the state message
        // shows that the state is tested first, so the user is not asked to correct a value that
        // could not be applied anyway.
        EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>(
                      [&] { v.actualizar_cantidad_item(0, Decimal(0)); }),
                  MODIFICAR);
        EXPECT_EQ(
            mensaje_de<ComprobanteInvalidoError>([&] { v.actualizar_precio_item(0, Dinero(-1)); }),
            MODIFICAR);
        // The refusals must leave both the number of lines and the original quantity in place.
        EXPECT_EQ(v.items.size(), 1u);
        EXPECT_EQ(v.items[0].cantidad, Decimal(1));
    }

    Venta v = venta();
    v.agregar_item(linea(p));
    // In BORRADOR the same zero quantity now reaches the value check and fails with a different
    // exception type. Zero is refused for the price too, not only negatives.
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { v.actualizar_cantidad_item(0, Decimal(0)); }),
              "La cantidad debe ser mayor a cero");
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { v.actualizar_precio_item(0, Dinero(0)); }),
              "El precio debe ser mayor a cero");
    v.actualizar_cantidad_item(0, Decimal("2.5"));
    v.actualizar_precio_item(0, Dinero("12.00"));
    EXPECT_EQ(v.items[0].cantidad, Decimal("2.5"));
    // The total follows the edited line, 2.5 x 12.00 = 30.00.
    EXPECT_EQ(v.calcular_total(), Dinero("30.00"));
}

TEST(VentaTest, ConfirmarNeedsLinesButNoParticularOpenState) {
    Venta vacia = venta();
    EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { vacia.confirmar(); }),
              "No se puede confirmar una venta sin ítems");
    // A failed confirmation must not leave the sale half advanced.
    EXPECT_EQ(vacia.estado, EstadoVenta::BORRADOR);

    Venta v = venta();
    v.agregar_item(linea(producto(1, "10.00")));
    // Confirmation does not demand BORRADOR; a partly paid sale goes straight to CONFIRMADA.
    v.estado = EstadoVenta::PARCIALMENTE_PAGADA;
    v.confirmar();
    EXPECT_EQ(v.estado, EstadoVenta::CONFIRMADA);
}

TEST(VentaTest, AnularOnlyFromConfirmadaWithATrimmedReason) {
    Venta v = venta();
    v.agregar_item(linea(producto(1, "10.00")));
    v.estado = EstadoVenta::A_PAGAR;
    // The reason given is valid, so only the state can cause this refusal.
    EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { v.anular("error"); }),
              "Solo se puede anular una venta confirmada");
    EXPECT_EQ(v.estado, EstadoVenta::A_PAGAR);

    v.confirmar();
    // Tabs and line breaks count as blank, so a reason made of them is no reason. Both the state
    // and the stored reason must stay as they were.
    EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { v.anular(" \t\n "); }),
              "La anulación de una venta requiere un motivo");
    EXPECT_EQ(v.estado, EstadoVenta::CONFIRMADA);
    EXPECT_FALSE(v.motivo_anulacion);

    v.anular("  cliente se arrepintió \n");
    EXPECT_EQ(v.estado, EstadoVenta::ANULADA);
    // What is stored is the trimmed text, not what was typed.
    EXPECT_EQ(v.motivo_anulacion, "cliente se arrepintió");
}

// --- grouping ---------------------------------------------------------------------------

TEST(VentaTest, IndiceAgrupableFindsTheLastPlainLineOfTheProduct) {
    const Producto p = producto(7, "10.00");
    struct Caso {
        const char* nombre;
        // Alters a plain line in one respect, so that a line which no longer groups can only be
        // due to that change.
        std::function<void(VentaDetalle&)> cambiar;
        bool agrupa;
    };
    // An empty note counts as no note. Any difference that affects the charge or the origin of the
    // line blocks grouping, however small: a discount of 0.01 is enough, and so is the same figure
    // in another currency.
    const Caso casos[] = {
        {"igual", [](VentaDetalle&) {}, true},
        {"nota_vacia", [](VentaDetalle& d) { d.nota = ""; }, true},
        {"precio_cambiado", [](VentaDetalle& d) { d.precio_unitario = Dinero("9.99"); }, false},
        {"otra_moneda", [](VentaDetalle& d) { d.precio_unitario = Dinero("10.00", "USD"); }, false},
        {"con_descuento", [](VentaDetalle& d) { d.descuento_pct = Decimal("0.01"); }, false},
        {"con_nota", [](VentaDetalle& d) { d.nota = "sin sal"; }, false},
        {"de_otra_mesa", [](VentaDetalle& d) { d.mesa_origen = 4; }, false},
        {"incluida_en_menu", [](VentaDetalle& d) { d.incluido_en_menu = true; }, false},
        {"otro_producto",
         [](VentaDetalle& d) {
             // Only the id is changed on the copy, which shows that the id identifies the product
             // and equal name and price do not.
             Producto otro = *d.producto;
             otro.id = 8;
             d.producto = otro;
         },
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Venta v = venta();
        VentaDetalle d = linea(p);
        c.cambiar(d);
        v.agregar_item(d);
        EXPECT_EQ(v.indice_agrupable(p).has_value(), c.agrupa);
    }

    // Scanned from the last line; a menu-included load only joins a menu-included line.
    Venta v = venta();
    // The lines end up as 0 plain, 1 included, 2 another product, 3 plain, 4 another product.
    // Searching back from 4 finds 3 before 0 for a plain load, and 1 for an included one.
    v.agregar_item(linea(p));
    VentaDetalle incluida = linea(p);
    incluida.incluido_en_menu = true;
    v.agregar_item(incluida);
    v.agregar_item(linea(producto(9, "1.00")));
    v.agregar_item(linea(p));
    v.agregar_item(linea(producto(9, "1.00")));
    EXPECT_EQ(v.indice_agrupable(p), 3u);
    EXPECT_EQ(v.indice_agrupable(p, true), 1u);
}

TEST(VentaTest, WeighableProductsNeverGroup) {
    Producto queso = producto(3, "5000.00");
    // The line is plain in all other respects, so the weighable flag alone keeps each weighing on
    // its own line.
    queso.es_pesable = true;
    Venta v = venta();
    v.agregar_item(linea(queso, "0.350"));
    EXPECT_EQ(v.indice_agrupable(queso), std::nullopt);
}

// --- menus and totals -------------------------------------------------------------------

TEST(VentaTest, MenusIncludeProductsAndChargeOnlyTheMenu) {
    const Producto menu_libre = menu(1, "5000.00");
    const Producto menu_lista = menu(2, "3000.00", {7});
    const Producto gaseosa = producto(7, "800.00");
    const Producto postre = producto(8, "1200.00");

    Venta v = venta();
    // With no menu sold there is nothing to include the product in.
    EXPECT_FALSE(v.corresponde_incluir(gaseosa));
    v.agregar_item(linea(menu_lista));
    EXPECT_TRUE(v.corresponde_incluir(gaseosa));
    EXPECT_FALSE(v.corresponde_incluir(postre));
    EXPECT_FALSE(v.corresponde_incluir(menu_libre));  // a menu never includes a menu

    VentaDetalle incluida = linea(gaseosa, "2");
    incluida.incluido_en_menu = true;
    v.agregar_item(incluida);
    // This menu has no list and would accept the dessert if it were sold on its own. Marking it as
    // included must take that effect away.
    VentaDetalle menu_incluido = linea(menu_libre);  // consumed inside another menu
    menu_incluido.incluido_en_menu = true;
    v.agregar_item(menu_incluido);
    EXPECT_FALSE(v.corresponde_incluir(postre));  // the included menu brings no inclusion
    // Added as a normal charged line, so it counts in the total but in neither the menus nor the
    // inclusions.
    v.agregar_item(linea(postre));

    // Only the menu that is charged counts as sold; the one consumed inside it is listed among the
    // inclusions.
    ASSERT_EQ(v.menus_vendidos().size(), 1u);
    EXPECT_EQ(v.menus_vendidos()[0].producto->id, 2);
    ASSERT_EQ(v.consumos_incluidos().size(), 2u);
    EXPECT_EQ(v.consumos_incluidos()[0].producto->id, 7);
    EXPECT_EQ(v.total_menus(), Dinero("3000.00"));
    // The included lines refer to 2 x 800 + 5000 = 6600, none of which is charged. The total is
    // the sold menu plus the dessert, 3000 + 1200 = 4200.
    EXPECT_EQ(v.total_referencia_incluidos(), Dinero("6600.00"));
    EXPECT_EQ(v.calcular_total(), Dinero("4200.00"));
}

TEST(VentaTest, SaldoPendienteIsNeverNegative) {
    Venta v = venta();
    v.agregar_item(linea(producto(1, "100.00")));
    v.pagos.push_back(Pago{.forma_pago_id = 1, .monto = Dinero("30.00")});
    EXPECT_EQ(v.total_pagado(), Dinero("30.00"));
    EXPECT_EQ(v.saldo_pendiente(), Dinero("70.00"));
    // Payments now add up to 120 against a total of 100. The amount paid is reported in full, and
    // only the balance is held at zero.
    v.pagos.push_back(Pago{.forma_pago_id = 2, .monto = Dinero("90.00")});
    EXPECT_EQ(v.total_pagado(), Dinero("120.00"));
    EXPECT_EQ(v.saldo_pendiente(), Dinero(0));
}

TEST(VentaTest, UltimaActividadIsTheLatestLoadOrTheOpening) {
    const InstanteUtc abierta{std::chrono::sys_days{2024y / 5 / 31} + 20h};
    Venta v = venta();
    v.abierta_en = abierta;
    // Without lines, the opening time is the only activity there is.
    EXPECT_EQ(v.ultima_actividad(), abierta);
    v.agregar_item(linea(producto(1, "1.00")));
    // A line with no load time of its own must not disturb the result, which stays at the opening.
    EXPECT_EQ(v.ultima_actividad(), abierta);
    VentaDetalle tarde = linea(producto(2, "1.00"));
    tarde.agregado_en = abierta + 90min;
    VentaDetalle antes = linea(producto(3, "1.00"));
    antes.agregado_en = abierta + 10min;
    // The later load is added before the earlier one, so the answer has to be the maximum of the
    // times and not that of the last line.
    v.agregar_item(tarde);
    v.agregar_item(antes);
    EXPECT_EQ(v.ultima_actividad(), abierta + 90min);
}

}  // namespace
}  // namespace varnel
