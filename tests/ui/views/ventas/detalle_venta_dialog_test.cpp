/*
 * These tests drive the sale detail dialog and the free functions behind it: payment text, PDF
 * file name and HTML rendering. Small builders make a sale, its payments and a fiscal summary, so
 * each test states just what it varies. Dialog tests pass the sale through the constructor, feed
 * later fiscal data through cargar_fiscal, then read widgets and emitted signals. The fixture pins
 * the local time zone and installs a message script, which has to hold the file chooser's answer
 * before the export button is clicked.
 */
#include "ui/views/ventas/detalle_venta_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

#include <chrono>
#include <filesystem>

#include "infrastructure/fecha/fecha.h"
#include "support/carpeta_temporal.h"
#include "support/mensajes_guionados.h"

namespace varnel {
namespace {

using namespace std::chrono;
using Tipo = MensajesGuionados::Tipo;

// Ids 1 and 2 are the known payment methods. A payment with another id, such as 9 below, has no
// name to show and is rendered as "?".
const std::vector<FormaPago> FORMAS{FormaPago{.id = 1, .nombre = "Efectivo"}, FormaPago{.id = 2, .nombre = "Visa"}};

// Builds one payment. Instalments, coefficient and reference stay unset unless passed, which lets
// the text tests tell a missing value from an explicit 0.
Pago pago(int64_t forma, const char* monto, std::optional<int> cuotas = {}, std::optional<const char*> coef = {},
          std::optional<std::string> ref = {}) {
    Pago p{.forma_pago_id = forma, .monto = Dinero(monto), .referencia = std::move(ref), .cuotas = cuotas};
    // The coefficient is converted only when given, so leaving it out keeps the field at its
    // default instead of forcing a number.
    if (coef) p.coeficiente_aplicado = Decimal(*coef);
    return p;
}

// A confirmed sale of two lines (one of them inside a menu) on 2026-03-06 12:30 local time.
Venta venta(TipoComprobante tipo = TipoComprobante::FACTURA_B, EstadoVenta estado = EstadoVenta::CONFIRMADA) {
    // Type and state are parameters because they decide which parts of the dialog exist; the rest
    // of the sale is the same in every test that uses this builder.
    Venta v{.id = 15, .numero = 15, .tipo_comprobante = tipo, .punto_venta = 2, .estado = estado};
    Producto yerba;
    yerba.nombre = "Yerba <Suave> & Co";
    yerba.alicuota_iva = Decimal(21);
    Producto cafe;
    cafe.nombre = "Café";
    cafe.alicuota_iva = Decimal(21);
    // 2.000 × 605.00 gives 1210.00, the total the tests expect. The second line is flagged as
    // included in a menu, so its 300.00 is not added to that total.
    v.items = {VentaDetalle{.producto = yerba, .cantidad = Decimal("2.000"), .precio_unitario = Dinero("605.00"),
                            .alicuota_iva = Decimal(21)},
               VentaDetalle{.producto = cafe, .cantidad = Decimal("1.000"), .precio_unitario = Dinero("300.00"),
                            .alicuota_iva = Decimal(21), .incluido_en_menu = true}};
    // The timestamp is 15:30 in UTC. With the fixture's zone at UTC-3 it shows as 12:30, the hour
    // the HTML test looks for.
    v.fecha = sys_days{2026y / March / 6} + 15h + 30min;
    v.pagos = {pago(1, "1210.00")};
    return v;
}

// Arguments run total, credited, pending, balance, while the struct is filled in its own order
// with the balance earlier. The balance is taken as given, not computed, so callers must pass
// consistent figures, such as 1000 - 0 - 300 = 700.
ResumenAjustes resumen(const char* total, const char* acreditado, const char* pendiente, const char* saldo) {
    return {.clave = "F-1", .tipo = 6, .punto_venta = 2, .numero = 15, .total = Decimal(total), .saldo = Decimal(saldo),
            .acreditado = Decimal(acreditado), .pendiente = Decimal(pendiente)};
}

class DetalleVentaDialogTest : public ::testing::Test {
protected:
    // Dates are rendered in local time, so the zone is fixed to make the expected hour independent
    // of the machine. The destructor hands over a default-constructed zone so that the setting
    // does not leak into other tests.
    DetalleVentaDialogTest() { fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires")); }
    ~DetalleVentaDialogTest() override { fijar_zona_local(QTimeZone()); }

    // While this object lives, message boxes and file choosers are answered from guion and
    // recorded in guion.mostrados, in the order they appeared.
    MensajesGuionadosInstalados m;
    pruebas::CarpetaTemporal carpeta;
};

// The card amount is shown only with instalments and a usable coefficient: 1000 × 1.1700 gives
// 1.170,00. Zero instalments drop the whole parenthesis even with a coefficient of 1.1000, and a
// coefficient of 0 keeps "6 cuotas" but omits the charged amount. Several payments are joined with
// " + ", and no payments give a dash.
TEST(TextoPagos, CadaPagoConSuFormaCuotasRecargoYReferencia) {
    const struct {
        std::vector<Pago> pagos;
        const char* texto;
    } casos[] = {
        {{}, "—"},
        {{pago(1, "1000")}, "Efectivo $ 1.000,00"},
        {{pago(2, "1000", 3, "1.1700")}, "Visa $ 1.000,00 (3 cuotas, cobrado $ 1.170,00 en la tarjeta)"},
        {{pago(2, "500", 1)}, "Visa $ 500,00 (1 cuotas)"},
        {{pago(2, "500", 0, "1.1000")}, "Visa $ 500,00"},
        {{pago(9, "10", {}, {}, "MP-77")}, "? $ 10,00 — ref. MP-77"},
        {{pago(1, "200"), pago(2, "300", 6, "0")}, "Efectivo $ 200,00 + Visa $ 300,00 (6 cuotas)"},
    };
    for (const auto& caso : casos) {
        Venta v;
        v.pagos = caso.pagos;
        EXPECT_EQ(texto_pagos(v, FORMAS), QString::fromUtf8(caso.texto));
    }
}

// A run of disallowed characters becomes one underscore, and underscores at the ends are trimmed:
// "  Ñandú / #1 " ends as "Ñandú_1". Accented letters, digits, hyphens and dots survive. When
// nothing is left, the name falls back to "venta".
TEST(NombreArchivoPdf, LosSimbolosSeVuelvenUnGuionBajo) {
    const struct {
        const char* identificador;
        const char* nombre;
    } casos[] = {
        {"FCB 00002-00000015", "FCB_00002-00000015.pdf"},
        {"  Ñandú / #1 ", "Ñandú_1.pdf"},
        {"¡¿ / ?!", "venta.pdf"},
        {"", "venta.pdf"},
        {"__a.b__", "a.b.pdf"},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(nombre_archivo_pdf(QString::fromUtf8(caso.identificador)), QString::fromUtf8(caso.nombre));
}

TEST_F(DetalleVentaDialogTest, UnaFacturaConNotasMuestraSuParteFiscalYHabilitaSegunElSaldo) {
    // The last argument turns the adjustment notes on. Together with an invoice type it makes the
    // fiscal part appear, along with the larger minimum size and the credit note wording on the
    // cancel button.
    DetalleVentaDialog d(venta(), "Distribuidora Norte", "FCB 00002-00000015", FORMAS, nullptr, true, true);
    EXPECT_EQ(d.windowTitle(), "FCB 00002-00000015");
    ASSERT_TRUE(d.muestra_fiscal());
    EXPECT_EQ(d.minimumSize(), QSize(760, 620));
    EXPECT_EQ(d.boton_anular()->text(), "Anular factura (NC)");
    EXPECT_TRUE(d.estado_fiscal()->text().isEmpty());
    EXPECT_TRUE(d.boton_nota_credito()->isEnabled());

    // With the whole 1000 credited the balance is 0, so neither a credit note nor a cancellation
    // is possible. A debit note does not depend on that balance and stays available.
    d.cargar_fiscal(resumen("1000", "1000", "0", "0"));
    EXPECT_TRUE(d.estado_fiscal()->text().contains("Compensada totalmente mediante NC"));
    EXPECT_FALSE(d.boton_nota_credito()->isEnabled());
    EXPECT_TRUE(d.boton_nota_debito()->isEnabled());
    EXPECT_FALSE(d.boton_anular()->isEnabled());

    // Here 300 is reserved by a note still being sent, leaving 700. A further credit note is
    // allowed, but cancelling needs the full amount to be free, so that button stays off.
    ResumenAjustes r = resumen("1000", "0", "300", "700");
    r.notas = {NotaAjuste{.clave = "NC-1", .tipo = 8, .numero = 4, .estado = "enviando", .importe = Decimal("300"),
                          .motivo = "Devolución"},
               NotaAjuste{.clave = "ND-1", .tipo = 7, .numero = 12, .estado = "autorizada_cae",
                          .importe = Decimal("50"), .motivo = "Flete"}};
    d.cargar_fiscal(r);
    EXPECT_EQ(d.estado_fiscal()->text(),
              "<b>Factura autorizada</b> · NC autorizadas: $ 0,00 · Reservado: $ 300,00 · Saldo para NC: <b>$ "
              "700,00</b>");
    EXPECT_TRUE(d.boton_nota_credito()->isEnabled());
    EXPECT_TRUE(d.boton_nota_debito()->isEnabled());
    EXPECT_FALSE(d.boton_anular()->isEnabled());
    ASSERT_EQ(d.tabla_notas()->rowCount(), 2);
    // The first column joins the abbreviation for the note type and the number padded to eight
    // digits: type 8 with number 4 gives "NCB 00000004", and type 7 gives "NDB".
    EXPECT_EQ(d.tabla_notas()->item(0, 0)->text(), "NCB 00000004");
    EXPECT_EQ(d.tabla_notas()->item(0, 1)->text(), "enviando");
    EXPECT_EQ(d.tabla_notas()->item(0, 2)->text(), "$ 300,00");
    EXPECT_EQ(d.tabla_notas()->item(1, 0)->text(), "NDB 00000012");

    QSignalSpy documento(&d, &DetalleVentaDialog::solicitar_documento_fiscal);
    QSignalSpy nota(&d, &DetalleVentaDialog::solicitar_nota);
    // The table's signal is emitted directly, which avoids computing cell coordinates. Row 1 must
    // map to the key of the second note, whichever column is hit.
    emit d.tabla_notas()->cellDoubleClicked(1, 3);
    ASSERT_EQ(documento.count(), 1);
    EXPECT_EQ(documento.at(0).at(0).toString(), "ND-1");
    QTest::mouseClick(d.boton_nota_debito(), Qt::LeftButton);
    QTest::mouseClick(d.boton_nota_credito(), Qt::LeftButton);
    ASSERT_EQ(nota.count(), 2);
    EXPECT_EQ(nota.at(0).at(0).toString(), "debito");
    EXPECT_EQ(nota.at(1).at(0).toString(), "credito");

    // Loading a summary replaces the previous one: the two earlier rows disappear, and since the
    // balance equals the total, cancelling becomes possible again.
    d.cargar_fiscal(resumen("1000", "0", "0", "1000"));
    EXPECT_TRUE(d.boton_anular()->isEnabled());
    EXPECT_EQ(d.tabla_notas()->rowCount(), 0);
    // Without a summary the given reason takes the place of the status text, and all three actions
    // are disabled, including the debit note that a zero balance had left enabled.
    d.cargar_fiscal(std::nullopt, "La factura no está autorizada");
    EXPECT_EQ(d.estado_fiscal()->text(), "La factura no está autorizada");
    for (QPushButton* b : {d.boton_nota_credito(), d.boton_nota_debito(), d.boton_anular()}) EXPECT_FALSE(b->isEnabled());
}

TEST_F(DetalleVentaDialogTest, SinParteFiscalParaUnTicketOConNotasApagadas) {
    // Each pair removes one of the two conditions for the fiscal part: a ticket with notes on,
    // then an invoice with notes off. Either one alone must hide it.
    for (const auto& [tipo, notas] : {std::pair{TipoComprobante::TICKET, true}, {TipoComprobante::FACTURA_B, false}}) {
        DetalleVentaDialog d(venta(tipo), "Consumidor Final", "PSP 00002-00000015", FORMAS, nullptr, true, notas);
        EXPECT_FALSE(d.muestra_fiscal());
        EXPECT_EQ(d.tabla_notas(), nullptr);
        EXPECT_EQ(d.minimumSize(), QSize(560, 480));
        ASSERT_NE(d.boton_anular(), nullptr);
        EXPECT_EQ(d.boton_anular()->text(), "Anular venta");
        // Close is the default button and reprint gives up auto-default, so pressing Enter in the
        // dialog does not start a print by accident.
        EXPECT_TRUE(d.boton_cerrar()->isDefault());
        EXPECT_FALSE(d.boton_reimprimir()->autoDefault());
        QSignalSpy anular(&d, &DetalleVentaDialog::solicitar_anular);
        QSignalSpy reimprimir(&d, &DetalleVentaDialog::solicitar_reimprimir);
        QTest::mouseClick(d.boton_anular(), Qt::LeftButton);
        QTest::mouseClick(d.boton_reimprimir(), Qt::LeftButton);
        EXPECT_EQ(anular.count(), 1);
        EXPECT_EQ(reimprimir.count(), 1);
    }
}

TEST_F(DetalleVentaDialogTest, UnaVentaAnuladaMuestraSuMotivoYNoOfreceAnular) {
    Venta v = venta(TipoComprobante::TICKET, EstadoVenta::ANULADA);
    v.motivo_anulacion = "Cliente arrepentido";
    // The trailing constructor arguments keep their defaults. A cancelled sale gets no cancel
    // button at all, so the accessor returns null and callers have to check it.
    DetalleVentaDialog d(v, "Consumidor Final", "PSP 00002-00000015", FORMAS);
    EXPECT_EQ(d.boton_anular(), nullptr);
    // These texts sit in labels without an accessor of their own, so every label is collected and
    // searched by exact text.
    QStringList textos;
    for (const QLabel* l : d.findChildren<QLabel*>()) textos << l->text();
    EXPECT_TRUE(textos.contains("Anulada — motivo: Cliente arrepentido"));
    EXPECT_TRUE(textos.contains("Anulada"));
    EXPECT_TRUE(textos.contains("Forma de pago: Efectivo $ 1.210,00"));
    EXPECT_EQ(d.tabla_lineas()->item(0, 0)->text(), "2.000");
    // Table cells show plain text, so the product name appears with its raw symbols; escaping
    // belongs to the HTML output only.
    EXPECT_EQ(d.tabla_lineas()->item(0, 1)->text(), "Yerba <Suave> & Co");
    EXPECT_EQ(d.tabla_lineas()->item(0, 3)->text(), "$ 1.210,00");
}

// Markup is planted in the customer, title, product, reference and cancellation reason. The raw
// forms must be absent and the escaped ones present, since a check for absence alone would also
// pass if the text had been dropped.
TEST_F(DetalleVentaDialogTest, ElHtmlEscapaCadaTextoTomado) {
    Venta v = venta(TipoComprobante::FACTURA_B, EstadoVenta::ANULADA);
    v.motivo_anulacion = "<script>x</script>";
    v.pagos = {pago(2, "1210", {}, {}, "a&b")};
    const QString h = html_detalle_venta(v, "<b>Tom & Jerry</b>", "FCB <1>", FORMAS);
    for (const char* crudo : {"<b>Tom", "<script>", "<Suave>", "FCB <1>", "a&b"}) EXPECT_FALSE(h.contains(crudo)) << crudo;
    for (const char* escapado : {"Cliente: &lt;b&gt;Tom &amp; Jerry&lt;/b&gt;", "&lt;script&gt;x&lt;/script&gt;",
                                 "Yerba &lt;Suave&gt; &amp; Co", "FCB &lt;1&gt;", "— ref. a&amp;b",
                                 "Fecha: 06/03/2026 12:30", "<b>ANULADA</b>", "Café <i>(incluido en menú)</i>",
                                 "<b>Total: $ 1.210,00</b>"})
        EXPECT_TRUE(h.contains(QString::fromUtf8(escapado))) << escapado;
}

TEST_F(DetalleVentaDialogTest, ExportaUnPdfA4SinDuplicarLaExtensionYAvisaSiNoSePuedeEscribir) {
    DetalleVentaDialog d(venta(), "Consumidor Final", "FCB 00002-00000015", FORMAS);
    // The upper-case extension checks that the comparison ignores case. A case-sensitive one would
    // write "venta.PDF.pdf".
    const QString ruta = QString::fromStdString((carpeta / "venta.PDF").string());
    // The answer is queued before the click, because the chooser asks for it while the click is
    // being handled.
    m.guion.responder_archivo(ruta);
    QTest::mouseClick(d.boton_exportar(), Qt::LeftButton);
    ASSERT_EQ(m.guion.mostrados.size(), 2u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::ARCHIVO_GUARDAR);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Exportar venta a PDF");
    EXPECT_EQ(m.guion.mostrados[0].texto, "PDF (*.pdf)");
    EXPECT_EQ(m.guion.mostrados[0].extra, "FCB_00002-00000015.pdf");
    EXPECT_EQ(m.guion.mostrados[1].titulo, "PDF exportado");
    EXPECT_EQ(m.guion.mostrados[1].texto, "Se guardó en " + ruta);
    EXPECT_FALSE(std::filesystem::exists(carpeta / "venta.PDF.pdf"));
    const std::string pdf = pruebas::leer_archivo(carpeta / "venta.PDF");
    // Searching backwards from position 0 matches only at the start, so this tests that the file
    // begins with the PDF signature.
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [0 0 595"), std::string::npos);  // A4 portrait, in points

    m.guion.mostrados.clear();
    // The parent folder does not exist, so the file cannot be opened for writing. The dialog is
    // shown first so that the last check proves it stays open after the warning.
    m.guion.responder_archivo(QString::fromStdString((carpeta / "no_existe" / "venta").string()));
    d.show();
    QTest::mouseClick(d.boton_exportar(), Qt::LeftButton);
    ASSERT_EQ(m.guion.mostrados.size(), 2u);
    EXPECT_EQ(m.guion.mostrados[1].tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(m.guion.mostrados[1].titulo, "No se pudo exportar");
    EXPECT_FALSE(m.guion.mostrados[1].texto.isEmpty());
    EXPECT_TRUE(d.isVisible());

    m.guion.mostrados.clear();
    // An empty answer stands for a cancelled chooser. The single record is the chooser itself:
    // neither success nor failure is announced.
    m.guion.responder_archivo(std::nullopt);
    QTest::mouseClick(d.boton_exportar(), Qt::LeftButton);
    EXPECT_EQ(m.guion.mostrados.size(), 1u);
}

}  // namespace
}  // namespace varnel
