/*
 * Freezes one sample sale, its customer and the issuer's data into a fiscal snapshot and compares
 * the result field by field, then derives a note's snapshot from an invoice's. The builder
 * functions return a fresh object on each call, so a test can alter its copy before handing it to
 * capturar_instantanea. Amounts are compared as text, which makes the number of decimals part of
 * what is checked. The last tests cover the conversions around the snapshot: issuer data back into
 * the company section, and times and dates to and from text.
 */
#include "domain/arca/instantanea_fiscal.h"
#include "domain/arca/solicitud_cae.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono;
using test::mensaje_de;

// Sets just the product values that reappear in a snapshot item (producto_id, codigo and
// descripcion); the other fields keep their defaults.
Producto producto(int64_t id, const char* codigo, const char* nombre) {
    Producto p;
    p.id = id;
    p.codigo_interno = codigo;
    p.nombre = nombre;
    return p;
}

// The VAT rate belongs to the sale line here, not to the product, and id is the line's own, which
// comes out as detalle_id. Discount and menu flag stay at their defaults until venta() changes
// them.
VentaDetalle linea(const Producto& p, const char* cantidad, const char* precio, const char* tasa,
                   int64_t id) {
    return VentaDetalle{.producto = p,
                        .cantidad = Decimal(cantidad),
                        .precio_unitario = Dinero(precio),
                        .alicuota_iva = Decimal(tasa),
                        .id = id};
}

// Sale 7 of user 4 collected 2026-03-05 17:07:09.25 UTC: yerba at 21 % with a 10 % line
// discount, a drink covered by the menu, bread at 10.5 %; 100.00 of general discount; paid in
// cash (method 1) and by card (method 2, without a name in the context).
Venta venta() {
    // Line ids 71 to 73 differ from product ids 1 to 3, so mixing up the two in a snapshot makes
    // the comparison fail. The payments, 2000 + 1100, match the total: 2700.00 + 500.00 - 100.00 =
    // 3100.00.
    Venta v;
    v.id = 7;
    v.usuario_id = 4;
    v.tipo_comprobante = TipoComprobante::FACTURA_B;
    v.fecha = sys_days{2026y / March / 5} + 17h + 7min + 9s + 250ms;
    v.items = {linea(producto(1, "Y-1", "Yerba"), "2.000", "1500.00", "21", 71),
               linea(producto(2, "G-1", "Gaseosa"), "1.000", "800.00", "21", 72),
               linea(producto(3, "P-1", "Pan"), "1.000", "500.00", "10.5", 73)};
    v.items[0].descuento_pct = Decimal("10.00");
    v.items[1].incluido_en_menu = true;
    v.descuento = Dinero("100.00");
    v.condicion_venta = CondicionVenta::CUENTA_CORRIENTE;
    v.pagos = {Pago{.forma_pago_id = 1, .monto = Dinero("2000")},
               Pago{.forma_pago_id = 2, .monto = Dinero("1100")}};
    return v;
}

Cliente cliente() {
    Cliente c;
    c.razon_social = "Juan Pérez";
    c.condicion_iva = CondicionIva::MONOTRIBUTISTA;
    c.tipo_doc = "CUIT";
    c.nro_doc = "20-12345678-9";
    return c;
}

TEST(InstantaneaFiscalTest, CapturaCadaClaveConImportesEnTexto) {
    EmpresaConfig empresa;
    empresa.razon_social = "Almacén Sur SA";
    empresa.punto_venta_default = 3;
    DatosEmisor emisor = datos_emisor(empresa);
    // Replaces a key that datos_emisor already put there, so the count of 14 keys checked below
    // does not grow.
    emisor["cuit"] = std::string("20123456789");

    const InstantaneaFiscal i = capturar_instantanea(
        venta(), cliente(), emisor, ContextoInstantanea{"Ana Gómez", {{1, "Efectivo"}}});

    EXPECT_EQ(i.version, 1);
    EXPECT_EQ(i.emisor, emisor);
    EXPECT_EQ(i.emisor.at("punto_venta_default"), ValorEmisor(int64_t{3}));
    EXPECT_EQ(i.emisor.size(), 14U);
    // The four values set by cliente() come through, the document number with its dashes; the
    // remaining field stays empty.
    EXPECT_EQ(i.receptor, (ReceptorInstantanea{"Juan Pérez", std::nullopt, "monotributista", "CUIT",
                                               "20-12345678-9"}));
    EXPECT_EQ(i.venta_id, 7);
    EXPECT_EQ(i.usuario_id, 4);
    // The time stays in UTC with no zone suffix, and the 250 ms are written as six fractional
    // digits.
    EXPECT_EQ(i.fecha_venta, "2026-03-05T17:07:09.250000");
    EXPECT_EQ(i.cajero_nombre, "Ana Gómez");
    // Method 2 has no entry in the context's names and falls back to "Pago". The amounts gain two
    // decimals although the sale gave them as "2000" and "1100".
    EXPECT_EQ(i.pagos, (std::vector<PagoInstantanea>{{"Efectivo", "2000.00"}, {"Pago", "1100.00"}}));
    EXPECT_EQ(i.condicion_venta, "cuenta_corriente");
    EXPECT_EQ(i.descuento, "100.00");
    EXPECT_FALSE(i.motivo);
    EXPECT_FALSE(i.original_clave);

    // Subtotals 2700.00 and 500.00 (3200.00); the menu-covered drink is left out, keeping the
    // bread's position 2. The discount spread: 84.38 and 15.62.
    const std::vector<ItemInstantaneaFiscal> esperados = {
        {.producto_id = 1, .descripcion = "Yerba", .cantidad = "2.000", .precio_unitario = "1500.00",
         .descuento_pct = "10.00", .tasa_iva = "21", .total = "2615.62", .renglon = 0,
         .detalle_id = 71, .codigo = "Y-1", .neto = "2161.67", .iva = "453.95"},
        {.producto_id = 3, .descripcion = "Pan", .cantidad = "1.000", .precio_unitario = "500.00",
         .descuento_pct = "0", .tasa_iva = "10.5", .total = "484.38", .renglon = 2,
         .detalle_id = 73, .codigo = "P-1", .neto = "438.35", .iva = "46.03"},
    };
    // Net and VAT come out of the discounted total: 2615.62 / 1.21 gives 2161.67 and leaves
    // 453.95, and 484.38 / 1.105 gives 438.35 and leaves 46.03.
    EXPECT_EQ(i.items, esperados);
    // The rounded item totals must still add up to what the sale charges: 2615.62 + 484.38 =
    // 3100.00.
    Decimal suma(0);
    for (const auto& item : i.items) suma += Decimal(item.total);
    EXPECT_EQ(Dinero(suma), venta().calcular_total());
}

TEST(InstantaneaFiscalTest, SinContextoNiFechaYEnFacturaC) {
    // Same sale without a date, as an invoice C, and captured without a context argument.
    Venta v = venta();
    v.fecha.reset();
    v.tipo_comprobante = TipoComprobante::FACTURA_C;
    const InstantaneaFiscal i = capturar_instantanea(v, cliente(), {{"cuit", std::string("1")}});
    EXPECT_EQ(i.emisor, (DatosEmisor{{"cuit", std::string("1")}}));
    EXPECT_EQ(i.fecha_venta, std::nullopt);
    EXPECT_EQ(i.cajero_nombre, "");
    // With no context even method 1 loses its name.
    EXPECT_EQ(i.pagos[0].nombre, "Pago");
    // In an invoice C the line's 21 % is ignored: the snapshot shows rate 0 and no VAT.
    EXPECT_EQ(i.items[0].tasa_iva, "0");
    EXPECT_EQ(i.items[0].iva, "0.00");
}

TEST(InstantaneaFiscalTest, FallaComoElDesgloseDeLaVenta) {
    Venta v = venta();
    // More than the subtotal of 3200.00.
    v.descuento = Dinero("5000");
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { capturar_instantanea(v, cliente(), {}); }),
              "El descuento debe estar entre cero y el subtotal.");
    // Starts again from a fresh sale; otherwise the excessive discount would still be there and
    // the rate error could not be told apart.
    v = venta();
    v.items[0].alicuota_iva = Decimal(19);
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { capturar_instantanea(v, cliente(), {}); }),
              "La alícuota IVA del producto no está soportada.");
}

TEST(InstantaneaFiscalTest, FormaDeNota) {
    const InstantaneaFiscal factura = capturar_instantanea(
        venta(), cliente(), {{"cuit", std::string("20123456789")}}, ContextoInstantanea{"Ana", {}});
    const InstantaneaFiscal nota =
        instantanea_de_nota(factura, "  Devolución parcial ", Decimal("100.00"), 9, "FAC-1");

    // Starting from a copy of the invoice's snapshot means that fields not overwritten below, such
    // as issuer, receiver and sale id, must be inherited by the note unchanged.
    InstantaneaFiscal esperada = factura;
    esperada.items = {ItemInstantaneaFiscal{.descripcion = "  Devolución parcial ",
                                            .cantidad = "1",
                                            .precio_unitario = "100.00",
                                            .total = "100.00"}};
    esperada.descuento = "0";
    esperada.condicion_venta = "Ajuste fiscal monetario";
    esperada.pagos = {};
    esperada.cajero_nombre = "";
    esperada.fecha_venta = std::nullopt;
    esperada.usuario_id = 9;
    // The reason is trimmed here, while the item's description above keeps the spaces as typed.
    esperada.motivo = "Devolución parcial";
    esperada.original_clave = "FAC-1";
    EXPECT_EQ(nota, esperada);
    EXPECT_EQ(nota.version, 1);
}

TEST(InstantaneaFiscalTest, EmisorComoSeccion) {
    EmpresaConfig empresa;
    empresa.razon_social = "Sur";
    empresa.punto_venta_default = 4;
    empresa.exigir_codigo_admin_eliminar_item = true;
    // Three fields are moved off their defaults, a text, an integer and a flag, so the round trip
    // is tried with each of those kinds.
    EXPECT_EQ(empresa_de_emisor(datos_emisor(empresa)), empresa);

    // Missing or mistyped keys keep the section's defaults.
    const EmpresaConfig parcial =
        empresa_de_emisor({{"razon_social", std::string("Sur")}, {"punto_venta_default", std::string("x")}});
    EXPECT_EQ(parcial.razon_social, "Sur");
    EXPECT_EQ(parcial.punto_venta_default, EmpresaConfig{}.punto_venta_default);
    EXPECT_EQ(parcial.pais, "Argentina");
    // An integer value is rendered as text, and an absent key gives an empty string.
    EXPECT_EQ(texto_emisor({{"n", int64_t{5}}}, "n"), "5");
    EXPECT_EQ(texto_emisor({}, "n"), "");
}

TEST(InstantaneaFiscalTest, HoraIsoDeIdaYVuelta) {
    const InstanteUtc con_fraccion = sys_days{2026y / March / 5} + 17h + 7min + 9s + 250ms;
    const InstanteUtc sin_fraccion = sys_days{2026y / December / 31} + 23h + 59min + 59s;
    // A whole second is written without any fractional part.
    EXPECT_EQ(iso_sin_zona(sin_fraccion), "2026-12-31T23:59:59");
    EXPECT_EQ(instante_de_iso(iso_sin_zona(con_fraccion)), con_fraccion);
    EXPECT_EQ(instante_de_iso(iso_sin_zona(sin_fraccion)), sin_fraccion);
    EXPECT_EQ(instante_de_iso("2026-03-05T17:07:09.5"), sys_days{2026y / March / 5} + 17h + 7min + 9s + 500ms);
    // Rejected in turn: empty text, a date alone, a space instead of T, 30 February, hour 24, a
    // point without digits, seven fractional digits, and a zone suffix. One digit is accepted
    // above and six in the round trip.
    for (const char* malo : {"", "2026-03-05", "2026-03-05 17:07:09", "2026-02-30T10:00:00", "2026-03-05T24:00:00",
                             "2026-03-05T17:07:09.", "2026-03-05T17:07:09.1234567", "2026-03-05T17:07:09Z"}) {
        SCOPED_TRACE(malo);
        EXPECT_EQ(instante_de_iso(malo), std::nullopt);
    }
    // 2024 is a leap year and 2023 is not, so the same day and month is valid in one and refused
    // in the other.
    EXPECT_EQ(leer_aaaammdd("20240229"), 2024y / February / 29);
    EXPECT_EQ(leer_aaaammdd("20230229"), std::nullopt);
    EXPECT_EQ(leer_fecha_iso("2026-03-15"), 2026y / March / 15);
    // Month and day need two digits.
    EXPECT_EQ(leer_fecha_iso("2026-3-15"), std::nullopt);
    EXPECT_EQ(fecha_aaaammdd(2026y / March / 5), "20260305");
}

}  // namespace
}  // namespace varnel
