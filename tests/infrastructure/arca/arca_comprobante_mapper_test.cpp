/*
 * Builds sales and customers with small factories, passes them to
 * ArcaComprobanteMapper::a_solicitud_cae and compares the request it returns, field by field. One
 * sale is worked through to the cent, a table covers the document, VAT and voucher codes, and two
 * tests pin the fallback date and the refusals. The last test feeds 400 generated sales through
 * the same call to show that net plus VAT equals the total whatever the rounding. The fixture
 * fixes the local time zone, because the voucher date is a local day derived from a UTC instant.
 */
#include "infrastructure/arca/arca_comprobante_mapper.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/fecha/fecha.h"
#include "support/mensaje_de.h"
#include "support/reloj_controlable.h"

namespace varnel {

// GoogleTest finds this printer by argument-dependent lookup, which does not see into the
// anonymous namespace below, so it has to stay out here. Without it a failed comparison of VAT
// groups would not show these three values.
void PrintTo(const AlicIva& g, std::ostream* os) {
    *os << "{" << g.Id << ", " << g.BaseImp << ", " << g.Importe << "}";
}

namespace {

using namespace std::chrono;
using test::mensaje_de;

Producto producto(int64_t id) {
    Producto p;
    p.id = id;
    p.nombre = "Producto " + std::to_string(id);
    return p;
}

VentaDetalle linea(const char* precio, const char* tasa, const char* cantidad = "1.000") {
    return VentaDetalle{.producto = producto(1),
                        .cantidad = Decimal(cantidad),
                        .precio_unitario = Dinero(precio),
                        .alicuota_iva = Decimal(tasa)};
}

// The number 55 and point of sale 2 are what the first test expects back in CbteDesde, CbteHasta
// and PtoVta.
Venta venta(TipoComprobante tipo, std::vector<VentaDetalle> items, const char* descuento = "0") {
    Venta v;
    v.id = 1;
    v.numero = 55;
    v.punto_venta = 2;
    v.tipo_comprobante = tipo;
    v.items = std::move(items);
    v.descuento = Dinero(descuento);
    // 02:30 UTC is still the day before in Buenos Aires.
    v.fecha = sys_days{2026y / March / 6} + 2h + 30min;
    return v;
}

Cliente cliente(const char* tipo_doc, std::optional<std::string> nro_doc,
                CondicionIva condicion = CondicionIva::CONSUMIDOR_FINAL) {
    Cliente c;
    c.razon_social = "Cliente";
    c.tipo_doc = tipo_doc;
    c.nro_doc = std::move(nro_doc);
    c.condicion_iva = condicion;
    return c;
}

// The local zone is process-wide state: the constructor sets it before each test body and the
// destructor puts a default-constructed zone back, so that other tests do not inherit it.
class ArcaComprobanteMapperTest : public ::testing::Test {
protected:
    ArcaComprobanteMapperTest() { fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires")); }
    ~ArcaComprobanteMapperTest() override { fijar_zona_local(QTimeZone()); }
};

TEST_F(ArcaComprobanteMapperTest, SolicitudCompletaDeUnaFacturaA) {
    // The rates "21" and "21.00" differ in text but not in value, and the expectations below need
    // them to land in one VAT group.
    const Venta v = venta(TipoComprobante::FACTURA_A,
                          {linea("1210.00", "21"), linea("221.00", "10.5"), linea("121.00", "21.00")}, "52.00");
    const SolicitudCae s = ArcaComprobanteMapper::a_solicitud_cae(
        v, cliente("cuit", "20-12345678-9", CondicionIva::RESPONSABLE_INSCRIPTO));

    EXPECT_EQ(s.FeCabReq, (CabeceraCae{.CantReg = 1, .PtoVta = 2, .CbteTipo = 1}));
    ASSERT_EQ(s.FeDetReq.size(), 1U);
    const FECAEDetRequest& d = s.FeDetReq[0];
    EXPECT_EQ(d.Concepto, 1);
    EXPECT_EQ(d.DocTipo, 80);
    // The hyphens of the CUIT are dropped and its digits become one integer; the lower-case "cuit"
    // still selects code 80.
    EXPECT_EQ(d.DocNro, 20123456789);
    EXPECT_EQ(d.CbteDesde, 55);
    EXPECT_EQ(d.CbteHasta, 55);
    EXPECT_EQ(d.CbteFch, "20260305");
    EXPECT_EQ(d.CondicionIVAReceptorId, 1);
    EXPECT_EQ(d.MonId, "PES");
    // One fixed form: money with two decimals, zeros as "0.00", the rate as the integer 1.
    const std::vector<std::string> importes = {
        d.ImpTotal.to_string(), d.ImpNeto.to_string(),     d.ImpIVA.to_string(),
        d.ImpTotConc->to_string(), d.ImpOpEx->to_string(), d.ImpTrib->to_string(),
        d.MonCotiz.to_string()};
    // Subtotal 1552.00, discount 52.00: grosses 1169.46, 213.59 and 116.95.
    EXPECT_EQ(importes, (std::vector<std::string>{"1500.00", "1256.44", "243.56", "0.00", "0.00",
                                                  "0.00", "1"}));
    // VAT is taken out of each group's gross, not line by line. At 21 %: 1169.46 + 116.95 =
    // 1286.41, and 1286.41 / 1.21 rounds to 1063.15, leaving 223.26. At 10.5 %: 213.59 / 1.105
    // rounds to 193.29, leaving 20.30. The VAT is the remainder, so each group adds up to its
    // gross.
    EXPECT_EQ(d.Iva, (std::vector<AlicIva>{{5, Decimal("1063.15"), Decimal("223.26")},
                                           {4, Decimal("193.29"), Decimal("20.30")}}));
    EXPECT_EQ(d.ImpNeto + d.ImpIVA, d.ImpTotal);
}

// Each row carries its own check as a lambda, so a row compares just the fields it is about.
// SCOPED_TRACE names the row when one of them fails.
TEST_F(ArcaComprobanteMapperTest, TablasDeCodigosYCasosBorde) {
    struct Caso {
        const char* nombre;
        Venta venta;
        Cliente cliente;
        std::function<void(const FECAEDetRequest&, const CabeceraCae&)> comprobar;
    };
    const auto b = [](std::vector<VentaDetalle> items) { return venta(TipoComprobante::FACTURA_B, std::move(items)); };
    const std::vector<Caso> casos = {
        {"consumidor final sin documento", b({linea("100", "21")}), cliente("DNI", std::nullopt),
         [](const FECAEDetRequest& d, const CabeceraCae& c) {
             EXPECT_EQ(c.CbteTipo, 6);
             // A missing number decides the code before the type does: the customer says "DNI" and
             // still gets 99 with number 0.
             EXPECT_EQ(d.DocTipo, 99);
             EXPECT_EQ(d.DocNro, 0);
             EXPECT_EQ(d.CondicionIVAReceptorId, 5);
         }},
        {"documento vacio", b({linea("100", "21")}), cliente("CUIT", ""),
         [](const FECAEDetRequest& d, const CabeceraCae&) { EXPECT_EQ(d.DocTipo, 99); }},
        {"cuil", b({linea("100", "21")}), cliente("Cuil", "27.111.222-3", CondicionIva::EXENTO),
         [](const FECAEDetRequest& d, const CabeceraCae&) {
             // The type is matched whatever its case, and dots and hyphens both go: 27.111.222-3
             // becomes 271112223.
             EXPECT_EQ(d.DocTipo, 86);
             EXPECT_EQ(d.DocNro, 271112223);
             EXPECT_EQ(d.CondicionIVAReceptorId, 4);
         }},
        {"dni", b({linea("100", "21")}), cliente("dni", "30.123.456", CondicionIva::MONOTRIBUTISTA),
         [](const FECAEDetRequest& d, const CabeceraCae&) {
             EXPECT_EQ(d.DocTipo, 96);
             EXPECT_EQ(d.DocNro, 30123456);
             EXPECT_EQ(d.CondicionIVAReceptorId, 6);
         }},
        {"otro tipo y sin digitos", b({linea("100", "21")}), cliente("Pasaporte", "AB-x"),
         [](const FECAEDetRequest& d, const CabeceraCae&) {
             // An unknown type falls back to 96, the code DNI has. The number is present but has
             // no digits, so it becomes 0 while the code does not turn into 99.
             EXPECT_EQ(d.DocTipo, 96);
             EXPECT_EQ(d.DocNro, 0);
         }},
        {"grupos en orden de aparicion y el 0 %",
         b({linea("100", "0"), linea("105", "5"), linea("102.5", "2.5"), linea("127", "27"), linea("50", "0")}),
         cliente("DNI", std::nullopt),
         [](const FECAEDetRequest& d, const CabeceraCae&) {
             // Groups follow the first line with their rate, so the last line joins the first
             // group: 100 + 50 = 150 at 0 %. The other prices are chosen to give a base of 100
             // each, such as 102.5 / 1.025.
             EXPECT_EQ(d.Iva, (std::vector<AlicIva>{{3, Decimal("150.00"), Decimal("0.00")},
                                                    {8, Decimal("100.00"), Decimal("5.00")},
                                                    {9, Decimal("100.00"), Decimal("2.50")},
                                                    {6, Decimal("100.00"), Decimal("27.00")}}));
             // The 0 % base counts as net (150 + 3 x 100 = 450) and goes neither to ImpTotConc nor
             // to ImpOpEx.
             EXPECT_EQ(d.ImpNeto, Decimal("450.00"));
             EXPECT_EQ(d.ImpTotConc, Decimal(0));
             EXPECT_EQ(d.ImpOpEx, Decimal(0));
         }},
        {"factura C sin Iva", venta(TipoComprobante::FACTURA_C, {linea("121", "21"), linea("110.5", "10.5")}),
         cliente("DNI", std::nullopt),
         [](const FECAEDetRequest& d, const CabeceraCae& c) {
             EXPECT_EQ(c.CbteTipo, 11);
             // A type C voucher carries no VAT breakdown: the full 121 + 110.50 = 231.50 is its
             // net, even though the lines have rates.
             EXPECT_TRUE(d.Iva.empty());
             EXPECT_EQ(d.ImpNeto.to_string(), "231.50");
             EXPECT_EQ(d.ImpIVA.to_string(), "0.00");
             EXPECT_EQ(d.ImpTotal.to_string(), "231.50");
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const SolicitudCae s = ArcaComprobanteMapper::a_solicitud_cae(c.venta, c.cliente);
        c.comprobar(s.FeDetReq.at(0), s.FeCabReq);
    }
}

TEST_F(ArcaComprobanteMapperTest, SinFechaTomaElDiaLocalDeHoy) {
    Venta v = venta(TipoComprobante::FACTURA_B, {linea("100", "21")});
    // Without a date of its own the sale takes the clock's. 01:00 UTC on 1 July is 22:00 on 30
    // June in Buenos Aires, so the local day, month included, differs from the UTC one.
    v.fecha.reset();
    const pruebas::RelojControlable reloj(sys_days{2026y / July / 1} + 1h);
    EXPECT_EQ(ArcaComprobanteMapper::a_solicitud_cae(v, cliente("DNI", std::nullopt), reloj).FeDetReq[0].CbteFch,
              "20260630");
}

TEST_F(ArcaComprobanteMapperTest, Rechazos) {
    for (const TipoComprobante tipo :
         {TipoComprobante::TICKET, TipoComprobante::NOTA_CREDITO, TipoComprobante::NOTA_DEBITO}) {
        // Refused before the breakdown, which would fail on this rate.
        const Venta v = venta(tipo, {linea("100", "19")});
        EXPECT_EQ(test::mensaje_de_error_llano([&] {
                      ArcaComprobanteMapper::a_solicitud_cae(v, cliente("DNI", std::nullopt));
                  }),
                  "Tipo de comprobante no soportado para ARCA: " + to_string(tipo));
    }
    // Type B is supported, so this sale gets as far as the breakdown and fails there on the rate
    // of 19.
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] {
                  ArcaComprobanteMapper::a_solicitud_cae(
                      venta(TipoComprobante::FACTURA_B, {linea("100", "19")}), cliente("DNI", std::nullopt));
              }),
              "La alícuota IVA del producto no está soportada.");
    // One cent over the subtotal of 100.00 is enough to be refused.
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] {
                  ArcaComprobanteMapper::a_solicitud_cae(
                      venta(TipoComprobante::FACTURA_A, {linea("100", "21")}, "100.01"), cliente("DNI", std::nullopt));
              }),
              "El descuento debe estar entre cero y el subtotal.");
}

// Generated sales: rates, quantities, line discounts, menu-covered lines and general discounts.
TEST_F(ArcaComprobanteMapperTest, VentasGeneradasCierranNetoMasIvaConElTotal) {
    // The fixed seed repeats the same sales on each run with the same standard library, so a
    // failing round can be run again.
    std::mt19937 azar(2026);
    const char* tasas[] = {"0", "2.5", "5", "10.5", "21", "27"};
    // Both ends are included. Each call advances the one shared engine, so adding or moving a draw
    // changes the sales that follow.
    const auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(azar); };
    for (int vuelta = 0; vuelta < 400; ++vuelta) {
        std::vector<VentaDetalle> items;
        for (int i = entre(1, 8); i > 0; --i) {
            // Coefficients with a scale give exact decimals: quantities run from 0.001 to 5.000
            // and prices from 0.01 to 20000.00. The small ones are there to provoke rounding.
            VentaDetalle d{.producto = producto(entre(1, 5)),
                           .cantidad = Decimal::desde_coeficiente(entre(1, 5000), 3),
                           .precio_unitario = Dinero(Decimal::desde_coeficiente(entre(1, 2000000), 2)),
                           .alicuota_iva = Decimal(tasas[entre(0, 5)])};
            d.descuento_pct = Decimal(entre(0, 4) == 0 ? entre(1, 50) : 0);
            d.incluido_en_menu = entre(0, 6) == 0;
            items.push_back(d);
        }
        // Only types A and B are generated, because type C has no groups and the sums of bases and
        // VAT below would be 0.
        Venta v = venta(vuelta % 3 == 0 ? TipoComprobante::FACTURA_A : TipoComprobante::FACTURA_B, items);
        Dinero subtotal;
        for (const auto& d : v.items) subtotal = subtotal + d.subtotal();
        // One sale in three has no general discount. Otherwise it is at most the subtotal, since
        // more would be refused, and at most 10000.00, which also keeps the bound within an int.
        v.descuento = Dinero(Decimal::desde_coeficiente(
            entre(0, 2) == 0 ? 0 : entre(0, static_cast<int>(std::min<int128>(subtotal.monto().coeficiente(), 1000000))),
            2));
        const FECAEDetRequest d = ArcaComprobanteMapper::a_solicitud_cae(v, cliente("DNI", std::nullopt)).FeDetReq[0];
        SCOPED_TRACE(vuelta);
        ASSERT_EQ(d.ImpNeto + d.ImpIVA, d.ImpTotal);
        // The request's total must also match the sale's own calculation, reached without the
        // mapper.
        EXPECT_EQ(Dinero(d.ImpTotal), v.calcular_total());
        Decimal bases(0), ivas(0);
        for (const AlicIva& g : d.Iva) {
            bases += g.BaseImp;
            ivas += g.Importe;
            EXPECT_EQ(g.BaseImp.escala(), 2);
        }
        // The groups have to add up to the header amounts exactly, with no tolerance of a cent.
        EXPECT_EQ(bases, d.ImpNeto);
        EXPECT_EQ(ivas, d.ImpIVA);
    }
}

}  // namespace
}  // namespace varnel
