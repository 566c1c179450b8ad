/*
 * Turns a fiscal document into rich text with its QR image, previews it and sends it to a printer
 * or a PDF file. The dialog builds the text once and keeps it; the preview, the paper measurement
 * and the printing all start from that object, the last two on clones so the preview's layout
 * stays as it is. Both outputs follow the same order: configurar_papel sets the page first, then
 * imprimir_documento reads the page back from the device.
 */
#include "ui/views/facturacion/documento_fiscal_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include <spdlog/spdlog.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/arca/representacion_fiscal.h"
#include "infrastructure/hardware/imagen_qr.h"
#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"

namespace varnel {

namespace {

constexpr double MM_POR_PULGADA = 25.4;
constexpr double PIXELES_POR_PULGADA = 96.0;

}  // namespace

std::unique_ptr<QTextDocument> crear_documento(const DocumentoFiscal& documento) {
    const DatosRepresentacion datos = datos_representacion(documento);
    const std::string html = html_documento(documento);
    // The QR goes in as PNG bytes, as a saved or printed image would carry it.
    QByteArray png;
    QBuffer destino(&png);
    destino.open(QIODevice::WriteOnly);
    try {
        imagen_qr(datos.qr, 4).save(&destino, "PNG");
    } catch (const ImpresoraNoDisponibleError& e) {
        // The document still shows and prints; the log tells why its code is missing.
        spdlog::error("{}", e.what());
    }
    auto texto = std::make_unique<QTextDocument>();
    // Registered before setHtml, so the image name already resolves when the HTML is laid out.
    // After a QR failure the bytes are empty and so is the image.
    texto->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("fiscal:qr")),
                       QImage::fromData(png, "PNG"));
    texto->setHtml(QString::fromStdString(html));
    return texto;
}

void configurar_papel(QPagedPaintDevice& impresora, const QString& formato, const QTextDocument& documento) {
    const QMarginsF margenes(3, 3, 3, 3);
    if (formato == QStringLiteral("80 mm") || formato == QStringLiteral("58 mm")) {
        const double ancho_mm = formato.startsWith(QStringLiteral("80")) ? 80.0 : 58.0;
        // Measured on a clone: setting the roll's width on the shown document would rewrap the
        // preview.
        std::unique_ptr<QTextDocument> medida(documento.clone());
        // The 6 mm are the two side margins. For the 80 mm roll, 74 / 25.4 * 96 gives about 280
        // pixels of text width; for 58 mm, 52 mm give about 197.
        medida->setTextWidth((ancho_mm - 6.0) / MM_POR_PULGADA * PIXELES_POR_PULGADA);
        const double contenido_mm = medida->documentLayout()->documentSize().height() / PIXELES_POR_PULGADA *
                                    MM_POR_PULGADA;
        // Of the 8 mm added, 6 are the top and bottom margins and 2 are slack. Content of 30 mm
        // would give 38 and is raised to 50; content of 400 mm is cut to a 297 mm page and
        // continues on further pages.
        const double alto_mm = std::clamp(contenido_mm + 8.0, 50.0, 297.0);
        // ExactMatch keeps the computed size; the default policy may replace it with a standard
        // paper of nearly the same measures.
        impresora.setPageLayout(QPageLayout(QPageSize(QSizeF(ancho_mm, alto_mm), QPageSize::Millimeter, QString(),
                                                      QPageSize::ExactMatch),
                                            QPageLayout::Portrait, margenes, QPageLayout::Millimeter));
        return;
    }
    // Whatever text is not one of the two rolls ends here as A4.
    impresora.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margenes, QPageLayout::Millimeter));
}

void imprimir_documento(const QTextDocument& documento, QPagedPaintDevice& destino) {
    // A copy paginated to the page's printable area at 96 pixels per inch: without a page size
    // of its own the document would be printed with 2 cm margins and page numbers.
    std::unique_ptr<QTextDocument> copia(documento.clone());
    // Taken from the device and not from the format, so paper changed in the print dialog counts.
    // A4 with 3 mm margins leaves 204 by 291 mm, about 771 by 1100 pixels.
    const QRectF cuerpo = destino.pageLayout().paintRect(QPageLayout::Millimeter);
    copia->setPageSize(QSizeF(cuerpo.width(), cuerpo.height()) / MM_POR_PULGADA * PIXELES_POR_PULGADA);
    copia->print(&destino);
}

DocumentoFiscalDialog::DocumentoFiscalDialog(const DocumentoFiscal& documento, QWidget* parent)
    : QDialog(parent), documento_(crear_documento(documento)) {
    setWindowTitle(QStringLiteral("Comprobante histórico · Impresión / PDF"));
    setModal(true);
    resize(650, 750);
    aplicar_sombra_modal(this);

    auto* layout = new QVBoxLayout(this);
    formato_ = new QComboBox(this);
    // configurar_papel compares these exact texts, so a renamed roll would silently print as A4.
    formato_->addItems({QStringLiteral("A4"), QStringLiteral("80 mm"), QStringLiteral("58 mm")});
    layout->addWidget(formato_);
    vista_ = new QTextEdit(this);
    vista_->setReadOnly(true);
    // The view only borrows the document; documento_ stays its owner.
    vista_->setDocument(documento_.get());
    layout->addWidget(vista_, 1);

    auto* botones = new QHBoxLayout();
    botones->addStretch(1);
    auto* imprimir = new QPushButton(QStringLiteral("Imprimir…"), this);
    auto* guardar = new QPushButton(QStringLiteral("Guardar PDF…"), this);
    // Keeps Enter from triggering a print or a save, as QDialog would otherwise make one of these
    // its default button.
    imprimir->setAutoDefault(false);
    guardar->setAutoDefault(false);
    botones->addWidget(imprimir);
    botones->addWidget(guardar);
    layout->addLayout(botones);
    connect(imprimir, &QPushButton::clicked, this, &DocumentoFiscalDialog::imprimir);
    connect(guardar, &QPushButton::clicked, this, &DocumentoFiscalDialog::guardar_pdf);
}

DocumentoFiscalDialog::~DocumentoFiscalDialog() {
    // The preview must let go of the document before it is destroyed.
    vista_->setDocument(nullptr);
}

void DocumentoFiscalDialog::imprimir() {
    QPrinter impresora(QPrinter::HighResolution);
    // Set before the system dialog opens, so that it starts from the chosen paper.
    configurar_papel(impresora, formato_->currentText(), *documento_);
    QPrintDialog dialogo(&impresora, this);
    if (dialogo.exec() != QDialog::Accepted) return;
    imprimir_documento(*documento_, impresora);
}

void DocumentoFiscalDialog::guardar_pdf() {
    const std::optional<QString> elegido = mensajes().elegir_archivo_guardar(
        this, QStringLiteral("Guardar comprobante"), QStringLiteral("comprobante.pdf"), QStringLiteral("PDF (*.pdf)"));
    if (!elegido || elegido->isEmpty()) return;
    QString ruta = *elegido;
    // "factura" becomes "factura.pdf", while "FACTURA.PDF" is left alone.
    if (!ruta.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) ruta += QStringLiteral(".pdf");
    QPdfWriter pdf(ruta);
    configurar_papel(pdf, formato_->currentText(), *documento_);
    imprimir_documento(*documento_, pdf);
}

}  // namespace varnel
