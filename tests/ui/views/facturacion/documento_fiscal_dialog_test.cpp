/*
 * Exercises the fiscal document dialog from its widgets down to the bytes it saves. The first
 * tests build the dialog and inspect its preview, format list and QR image. The next ones call
 * configurar_papel on a QPdfWriter and read the page layout back, without painting anything. The
 * last ones print through guardar_pdf or imprimir_documento, then parse the resulting file with
 * paginas_pdf. Paper has to be configured before printing, because the writer's layout decides
 * both the page size and where the text is cut.
 */
#include "ui/views/facturacion/documento_fiscal_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/arca/representacion_fiscal.h"
#include "infrastructure/hardware/lector_qr.h"
#include "support/carpeta_temporal.h"
#include "support/documento_fiscal_prueba.h"
#include "support/mensaje_de.h"
#include "support/mensajes_guionados.h"

namespace varnel {
namespace {

using pruebas::documento_fiscal_prueba;

constexpr double PUNTOS_POR_MM = 72.0 / 25.4;

// The page sizes of a PDF in millimetres, in order, read from its page boxes.
std::vector<QSizeF> paginas_pdf(const QString& ruta) {
    QFile archivo(ruta);
    // A file that cannot be opened gives an empty list, so a test that expects pages fails on its
    // count.
    if (!archivo.open(QIODevice::ReadOnly)) return {};
    // Latin-1 turns each byte into one character, so binary streams in the file cannot upset the
    // decoding of the text around them.
    const QString texto = QString::fromLatin1(archivo.readAll());
    std::vector<QSizeF> paginas;
    // Matches only boxes whose origin is 0 0, which makes the two captured numbers the width and
    // the height. Each match counts as one page, and a box written in another form would be
    // missed.
    static const QRegularExpression caja(QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])"));
    for (auto m = caja.globalMatch(texto); m.hasNext();) {
        const auto encontrado = m.next();
        paginas.emplace_back(encontrado.captured(1).toDouble() / PUNTOS_POR_MM,
                             encontrado.captured(2).toDouble() / PUNTOS_POR_MM);
    }
    return paginas;
}


// A document of `lineas` short paragraphs.
std::unique_ptr<QTextDocument> texto_de(int lineas) {
    QString html;
    // Each paragraph becomes its own text block, so the height of the document grows with
    // `lineas`.
    for (int i = 0; i < lineas; ++i) html += QStringLiteral("<p>Renglón %1</p>").arg(i);
    auto d = std::make_unique<QTextDocument>();
    d->setHtml(html);
    return d;
}

class DocumentoFiscalDialogTest : public ::testing::Test {
protected:
    QString ruta(const char* nombre) const { return QString::fromStdString((carpeta / nombre).string()); }

    pruebas::CarpetaTemporal carpeta;
    // Its script supplies the answers to the file dialogs that guardar_pdf opens, so no test waits
    // for a user.
    MensajesGuionadosInstalados mensajes;
};

TEST_F(DocumentoFiscalDialogTest, UnDocumentoInvalidoSeRechazaAntesDeMostrarse) {
    DocumentoFiscal incompleto = documento_fiscal_prueba();
    // Emptying this one field is enough to make a complete document fail, and the exception has to
    // leave the constructor itself.
    incompleto.autorizacion.cae.clear();
    EXPECT_EQ(test::mensaje_de<ComprobanteInvalidoError>([&] { DocumentoFiscalDialog d(incompleto); }),
              "La instantánea fiscal está incompleta o es inconsistente");
}

TEST_F(DocumentoFiscalDialogTest, LaVistaPreviaLlevaElQrDelComprobanteComoImagen) {
    const DocumentoFiscal documento = documento_fiscal_prueba();
    DocumentoFiscalDialog d(documento);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Comprobante histórico · Impresión / PDF"));
    EXPECT_EQ(d.size(), QSize(650, 750));
    QStringList formatos;
    for (int i = 0; i < d.combo_formato()->count(); ++i) formatos << d.combo_formato()->itemText(i);
    EXPECT_EQ(formatos, (QStringList{"A4", "80 mm", "58 mm"}));
    EXPECT_EQ(d.combo_formato()->currentText(), QStringLiteral("A4"));
    EXPECT_TRUE(d.vista_previa()->isReadOnly());
    // Compares addresses, not contents: the preview shows the very object that documento()
    // returns, so the checks on it below also hold for what is on screen.
    EXPECT_EQ(d.vista_previa()->document(), &d.documento());
    QStringList botones;
    for (auto* b : d.findChildren<QPushButton*>()) botones << b->text();
    EXPECT_EQ(botones, (QStringList{"Imprimir…", "Guardar PDF…"}));

    // The HTML names the image by this URL and the document keeps the pixels under the same key. A
    // missing resource converts to a null image, hence the assertion before decoding.
    const QImage qr = d.documento().resource(QTextDocument::ImageResource, QUrl("fiscal:qr")).value<QImage>();
    ASSERT_FALSE(qr.isNull());
    // Decodes the picture and compares it with the payload computed from the same document. The
    // one-element list also demands exactly one code in the image.
    EXPECT_EQ(pruebas::leer_qr(qr), std::vector<std::string>{datos_representacion(documento).qr});
    EXPECT_TRUE(d.documento().toHtml().contains(QStringLiteral("fiscal:qr")));
    EXPECT_TRUE(d.documento().toPlainText().contains(QStringLiteral("71234567890123")));
}

// Rolls are as high as their content plus 8 mm, between 50 and 297 mm; A4 is A4.
TEST_F(DocumentoFiscalDialogTest, ElPapelDeCadaFormato) {
    struct Caso {
        const char* formato;
        int lineas;
        double ancho;
        double alto_min;
        double alto_max;
    };
    // One line falls short of the minimum and gives 50 mm, 40 lines land between the limits, and
    // 2000 lines stop at 297 mm. Equal minimum and maximum pin an exact height.
    const std::vector<Caso> casos = {
        {"A4", 3, 210, 297, 297},
        {"80 mm", 1, 80, 50, 50},
        {"58 mm", 1, 58, 50, 50},
        {"80 mm", 40, 80, 60, 296},
        {"58 mm", 2000, 58, 297, 297},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.formato) + " " + std::to_string(c.lineas));
        auto texto = texto_de(c.lineas);
        QPdfWriter pdf(ruta("papel.pdf"));
        configurar_papel(pdf, QString::fromUtf8(c.formato), *texto);
        const QPageLayout pagina = pdf.pageLayout();
        const QRectF mm = pagina.fullRect(QPageLayout::Millimeter);
        EXPECT_EQ(pagina.orientation(), QPageLayout::Portrait);
        EXPECT_EQ(pagina.margins(QPageLayout::Millimeter), QMarginsF(3, 3, 3, 3));
        EXPECT_NEAR(mm.width(), c.ancho, 0.1);
        EXPECT_GE(mm.height(), c.alto_min - 0.1);
        EXPECT_LE(mm.height(), c.alto_max + 0.1);
    }
}

// The roll height follows the content: more lines, a longer page, by the height of the lines.
TEST_F(DocumentoFiscalDialogTest, ElRolloMideElContenidoASuAnchoImprimible) {
    auto corto = texto_de(30);
    auto largo = texto_de(60);
    QPdfWriter a(ruta("a.pdf"));
    QPdfWriter b(ruta("b.pdf"));
    configurar_papel(a, QStringLiteral("58 mm"), *corto);
    configurar_papel(b, QStringLiteral("58 mm"), *largo);
    const double alto_a = a.pageLayout().fullRect(QPageLayout::Millimeter).height();
    const double alto_b = b.pageLayout().fullRect(QPageLayout::Millimeter).height();
    // The margins take 3 mm from each side, so 58 - 6 = 52 mm remain, about 196.5 pixels at 96 per
    // inch. The text must wrap at that width for its height to be comparable with the roll.
    corto->setTextWidth((58.0 - 6.0) / 25.4 * 96.0);
    // Converts the height from pixels back to millimetres and adds the fixed 8 mm.
    EXPECT_NEAR(alto_a, corto->size().height() / 96.0 * 25.4 + 8.0, 0.2);
    EXPECT_GT(alto_b, alto_a + 40);
}

TEST_F(DocumentoFiscalDialogTest, GuardarPdfAgregaLaExtensionYEscribeElFormatoElegido) {
    DocumentoFiscalDialog d(documento_fiscal_prueba());
    d.combo_formato()->setCurrentText(QStringLiteral("58 mm"));
    // Answers are queued before the saves and used in order: a name without extension, a name with
    // an upper-case extension, and a cancelled dialog.
    mensajes.guion.responder_archivo(ruta("comprobante"));
    mensajes.guion.responder_archivo(ruta("COPIA.PDF"));
    mensajes.guion.responder_archivo(std::nullopt);
    d.guardar_pdf();
    d.combo_formato()->setCurrentText(QStringLiteral("A4"));
    d.guardar_pdf();
    d.guardar_pdf();
    // The cancelled dialog was shown too, so three are recorded although only two files are
    // written.
    ASSERT_EQ(mensajes.guion.mostrados.size(), 3u);
    EXPECT_EQ(mensajes.guion.mostrados[0].titulo, QStringLiteral("Guardar comprobante"));
    EXPECT_EQ(mensajes.guion.mostrados[0].extra, QStringLiteral("comprobante.pdf"));
    EXPECT_EQ(mensajes.guion.mostrados[0].texto, QStringLiteral("PDF (*.pdf)"));

    const auto rollo = paginas_pdf(ruta("comprobante.pdf"));
    ASSERT_EQ(rollo.size(), 1u);
    EXPECT_NEAR(rollo[0].width(), 58, 0.2);
    EXPECT_GE(rollo[0].height(), 50);
    EXPECT_LE(rollo[0].height(), 297);
    const auto a4 = paginas_pdf(ruta("COPIA.PDF"));
    ASSERT_EQ(a4.size(), 1u);
    EXPECT_NEAR(a4[0].width(), 210, 0.2);
    EXPECT_NEAR(a4[0].height(), 297, 0.2);
    // The extension is recognised whatever its case, so no second one is appended.
    EXPECT_FALSE(QFile::exists(ruta("COPIA.PDF.pdf")));
    EXPECT_TRUE(mensajes.guion.guion_agotado());

    // The printed page carries the QR image.
    QFile archivo(ruta("comprobante.pdf"));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(archivo.readAll().contains("/Subtype /Image"));
}

// A long document on a roll is cut into pages of 297 mm.
TEST_F(DocumentoFiscalDialogTest, UnDocumentoLargoEnRolloSeCortaEnPaginasDe297) {
    // 400 paragraphs are far taller than 297 mm, so the height reaches its limit and the rest must
    // flow onto further pages.
    auto texto = texto_de(400);
    QPdfWriter pdf(ruta("largo.pdf"));
    configurar_papel(pdf, QStringLiteral("58 mm"), *texto);
    imprimir_documento(*texto, pdf);
    const auto paginas = paginas_pdf(ruta("largo.pdf"));
    ASSERT_GT(paginas.size(), 1u);
    // The last page is checked as well: it keeps the full height even if the text ends early.
    for (const QSizeF& p : paginas) {
        EXPECT_NEAR(p.width(), 58, 0.2);
        EXPECT_NEAR(p.height(), 297, 0.2);
    }
}

}  // namespace
}  // namespace varnel
