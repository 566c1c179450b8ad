/*
 * Shows one purchase twice from the same data: as widgets in a modal dialog, and as an HTML page
 * for the printer. Both renderings go through the same small text helpers and take their subtotal
 * and total from the purchase's own calculations, so screen and paper agree. The dialog keeps its
 * own Compra and supplier name, and imprimir() turns those into HTML once, then lays it out
 * whenever the preview asks for pages.
 */
#include "ui/views/compras/compra_resumen_dialog.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "infrastructure/exportacion/exportar_compras.h"
#include "ui/resources/etiquetas.h"
#include "ui/resources/sombra_modal.h"

namespace varnel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// Text bound for rich text or HTML goes through e(), text for plain widgets through q(). Escaping
// turns a name such as "A<B" into "A&lt;B"; unescaped, the "<" would be read as the start of a
// tag.
QString e(const QString& s) { return s.toHtmlEscaped(); }
QString e(const std::string& s) { return q(s).toHtmlEscaped(); }

// Pads day and month to two digits and the year to four: 5 March 2024 gives "05/03/2024". The
// casts are needed because day, month and year are chrono types that arg() does not take.
QString fecha_texto(std::chrono::year_month_day f) {
    return QStringLiteral("%1/%2/%3")
        .arg(static_cast<unsigned>(f.day()), 2, 10, QLatin1Char('0'))
        .arg(static_cast<unsigned>(f.month()), 2, 10, QLatin1Char('0'))
        .arg(static_cast<int>(f.year()), 4, 10, QLatin1Char('0'));
}

QString estado_texto(const Compra& c) { return q(ETIQUETAS_ESTADO_COMPRA.etiqueta(to_string(c.estado))); }

QTableWidgetItem* a_la_derecha(const QString& texto) {
    auto* celda = new QTableWidgetItem(texto);
    celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return celda;
}

QString titulo(const Compra& c) { return QStringLiteral("Compra ") + q(c.nro_comprobante); }

}  // namespace

QString html_resumen_compra(const Compra& c, const QString& proveedor) {
    QString h;
    h += QStringLiteral("<h2>%1</h2>").arg(e(titulo(c)));
    h += QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"3\">");
    // The value is escaped here but the label is not, so labels must be fixed text without markup.
    // Callers pass raw values; escaping them beforehand would print the entities literally.
    const auto fila = [&h](const QString& etiqueta, const QString& valor) {
        h += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(etiqueta, e(valor));
    };
    fila(QStringLiteral("Proveedor:"), proveedor);
    fila(QStringLiteral("Comprobante:"), q(c.tipo_comprobante + " " + c.nro_comprobante));
    fila(QStringLiteral("Fecha:"), fecha_texto(c.fecha));
    fila(QStringLiteral("Estado:"), estado_texto(c));
    fila(QStringLiteral("Afecta stock:"), q(afecta_stock_texto(c)));
    h += QStringLiteral("</table>");
    if (c.motivo_anulacion)
        h += QStringLiteral("<p><b>Motivo de anulación:</b> %1</p>").arg(e(*c.motivo_anulacion));
    h += QStringLiteral("<br/><table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">"
                        "<tr style=\"background-color:#e2e8f0\"><th>Cantidad</th><th>Producto / concepto</th>"
                        "<th>P. unit.</th><th>Subtotal</th></tr>");
    for (const CompraDetalle& d : c.items) {
        // All four values go in one arg() call, which replaces the markers in a single pass. With
        // chained calls, a product name containing "%3" would be taken for a marker and filled
        // with the price.
        h += QStringLiteral("<tr><td align=\"right\">%1</td><td>%2</td><td align=\"right\">%3</td>"
                            "<td align=\"right\">%4</td></tr>")
                 .arg(e(d.cantidad.to_string()), e(d.nombre()), e(d.precio_unitario.to_string()),
                      e(d.subtotal().to_string()));
    }
    h += QStringLiteral("</table><br/><table align=\"right\" cellspacing=\"0\" cellpadding=\"3\">");
    // As with fila, the label goes in as markup and only the amount is escaped. negrita puts both
    // cells in bold, used for the total.
    const auto monto = [&h](const QString& etiqueta, const Dinero& valor, bool negrita) {
        const QString v = e(valor.to_string());
        h += negrita ? QStringLiteral("<tr><td><b>%1</b></td><td align=\"right\"><b>%2</b></td></tr>").arg(etiqueta, v)
                     : QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>").arg(etiqueta, v);
    };
    monto(QStringLiteral("Subtotal:"), c.calcular_subtotal(), false);
    monto(QStringLiteral("Descuentos:"), c.descuento, false);
    monto(QStringLiteral("Impuestos:"), c.impuestos, false);
    monto(QStringLiteral("Total:"), c.calcular_total(), true);
    h += QStringLiteral("</table>");
    return h;
}

// The parameters are moved into the members, so the body must read compra_ and proveedor_; compra
// and proveedor are already emptied or unspecified by then.
CompraResumenDialog::CompraResumenDialog(Compra compra, QString proveedor, QWidget* parent)
    : QDialog(parent), compra_(std::move(compra)), proveedor_(std::move(proveedor)) {
    setModal(true);
    setWindowTitle(titulo(compra_));
    setMinimumSize(560, 460);
    aplicar_sombra_modal(this);
    auto* disposicion = new QVBoxLayout(this);

    cabecera_ = new QLabel(this);
    // Rich text is needed for the bold name and the line break, which is why each inserted value
    // is escaped below.
    cabecera_->setTextFormat(Qt::RichText);
    cabecera_->setText(QStringLiteral("<b>%1</b><br/>%2 %3 · %4 · %5")
                           .arg(e(proveedor_), e(compra_.tipo_comprobante), e(compra_.nro_comprobante),
                                e(fecha_texto(compra_.fecha)), e(estado_texto(compra_))));
    disposicion->addWidget(cabecera_);
    if (compra_.motivo_anulacion) {
        auto* motivo = new QLabel(this);
        // Plain text mode shows the reason exactly as typed, so q() is enough here and e() would
        // make entities visible.
        motivo->setTextFormat(Qt::PlainText);
        motivo->setText(QStringLiteral("Motivo de anulación: ") + q(*compra_.motivo_anulacion));
        motivo->setWordWrap(true);
        disposicion->addWidget(motivo);
    }

    // The rows are created up front because setItem ignores positions outside the table. A
    // purchase with no items leaves just the headings.
    tabla_ = new QTableWidget(static_cast<int>(compra_.items.size()), 4, this);
    tabla_->setHorizontalHeaderLabels({QStringLiteral("Cantidad"), QStringLiteral("Producto / concepto"),
                                       QStringLiteral("P. unit."), QStringLiteral("Subtotal")});
    // The call without a column sets the mode of all four columns, so it must come before the one
    // for column 1; in the other order the product column would lose its stretch.
    tabla_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tabla_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tabla_->verticalHeader()->setVisible(false);
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->setAlternatingRowColors(true);
    for (int r = 0; r < static_cast<int>(compra_.items.size()); ++r) {
        const CompraDetalle& d = compra_.items[static_cast<std::size_t>(r)];
        // The table takes ownership of each cell handed to setItem. Row r matches
        // compra_.items[r].
        tabla_->setItem(r, 0, a_la_derecha(q(d.cantidad.to_string())));
        tabla_->setItem(r, 1, new QTableWidgetItem(q(d.nombre())));
        tabla_->setItem(r, 2, a_la_derecha(q(d.precio_unitario.to_string())));
        tabla_->setItem(r, 3, a_la_derecha(q(d.subtotal().to_string())));
    }
    disposicion->addWidget(tabla_, 1);

    auto* montos = new QLabel(QStringLiteral("Subtotal %1   ·   Descuentos %2   ·   Impuestos %3")
                                  .arg(q(compra_.calcular_subtotal().to_string()), q(compra_.descuento.to_string()),
                                       q(compra_.impuestos.to_string())),
                              this);
    montos->setAlignment(Qt::AlignRight);
    disposicion->addWidget(montos);
    total_ = new QLabel(q(compra_.calcular_total().to_string()), this);
    total_->setObjectName(QStringLiteral("MontoTotal"));
    total_->setAlignment(Qt::AlignRight);
    disposicion->addWidget(total_);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // ActionRole neither accepts nor rejects the dialog, so the summary stays open behind the
    // preview. Close has the reject role and reaches reject() through the rejected signal.
    imprimir_ = botones->addButton(QStringLiteral("Imprimir"), QDialogButtonBox::ActionRole);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter could then
    // open the print preview.
    imprimir_->setAutoDefault(false);
    imprimir_->setDefault(false);
    disposicion->addWidget(botones);
    connect(imprimir_, &QPushButton::clicked, this, &CompraResumenDialog::imprimir);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The printer is declared before the preview that points to it, so it is destroyed after it. Both
// can live on the stack because exec() returns only when the preview closes.
void CompraResumenDialog::imprimir() {
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setDocName(titulo(compra_));
    QPrintPreviewDialog vista(&impresora, this);
    vista.setWindowTitle(QStringLiteral("Vista previa — ") + titulo(compra_));
    const QString html = html_resumen_compra(compra_, proveedor_);
    // The preview can ask for painting more than once, for instance after a change of page setup,
    // so each request builds a fresh document for the printer it receives. The HTML is captured by
    // value and does not change between requests.
    connect(&vista, &QPrintPreviewDialog::paintRequested, &vista, [html](QPrinter* p) {
        QTextDocument documento;
        // A point size: the screen font may be set in pixels, which would print tiny.
        QFont letra = documento.defaultFont();
        letra.setPointSize(10);
        // The font is set before the HTML is loaded, so text without a size of its own starts from
        // 10 points and headings scale from there.
        documento.setDefaultFont(letra);
        documento.setHtml(html);
        documento.print(p);
    });
    vista.exec();
}

}  // namespace varnel
