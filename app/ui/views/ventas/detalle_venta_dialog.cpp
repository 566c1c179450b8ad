/*
 * Shows one sale with its lines, taxes, payments and total, and turns the same data into HTML that
 * can be saved as a PDF. The constructor prepares the HTML and the file name at once, so a later
 * export works without the sale. For an invoice with notes allowed it also builds a fiscal
 * section, which has no content until cargar_fiscal() is called and may be refilled by calling it
 * again. Reprinting, annulling and issuing notes are only requested through signals; the dialog
 * does not carry them out. A free function loads a sale from the repositories and opens a reduced
 * form of the dialog.
 */
#include "ui/views/ventas/detalle_venta_dialog.h"

#include <stdexcept>

#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QVBoxLayout>

#include "domain/exceptions/errores.h"
#include "infrastructure/fecha/fecha.h"
#include "services/facturacion_service.h"
#include "ui/mensajes.h"
#include "ui/resources/etiquetas.h"
#include "ui/resources/iconos.h"
#include "ui/resources/sombra_modal.h"
#include "ui/textos_fecha.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

QString q(const std::string& texto) { return QString::fromStdString(texto); }
QString dinero(const Dinero& monto) { return q(monto.to_string()); }
// A plain Decimal is brought to two decimals before it becomes a Dinero, so both overloads end in
// the same format.
QString dinero(const Decimal& monto) { return dinero(Dinero(monto.cuantizar(2))); }

QString etiqueta_estado(EstadoVenta estado) { return q(ETIQUETAS_ESTADO_VENTA.etiqueta(to_string(estado))); }

bool es_factura(TipoComprobante tipo) {
    return tipo == TipoComprobante::FACTURA_A || tipo == TipoComprobante::FACTURA_B ||
           tipo == TipoComprobante::FACTURA_C;
}

// Precondition: the line carries its product, which is dereferenced here directly.
QString nombre_producto(const VentaDetalle& linea) { return q(linea.producto->nombre); }

QString texto_impuestos(const Venta& venta) {
    try {
        return q(resumen_impuestos(venta));
    } catch (const DomainError& e) {
        // The domain error's text takes the place of the taxes, so a sale that cannot be
        // summarised can still be shown and exported. Other exceptions pass through.
        return q(e.what());
    }
}

QFont fuente_mono() {
    QFont f(QStringLiteral("JetBrains Mono"));
    f.setPixelSize(13);
    return f;
}

QTableWidgetItem* celda_numero(const QString& texto) {
    auto* celda = new QTableWidgetItem(texto);
    celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A monospaced font together with right alignment lines the digits up from row to row.
    celda->setFont(fuente_mono());
    return celda;
}

// Note abbreviations by the agency's voucher code.
QString abreviatura_nota(int tipo) {
    switch (tipo) {
        case 2: return QStringLiteral("NDA");
        case 7: return QStringLiteral("NDB");
        case 12: return QStringLiteral("NDC");
        case 3: return QStringLiteral("NCA");
        case 8: return QStringLiteral("NCB");
        case 13: return QStringLiteral("NCC");
        // An unlisted code is shown as its number, so 99 gives "99" rather than an empty cell.
        default: return QString::number(tipo);
    }
}

QString fecha_venta(const Venta& venta) { return venta.fecha ? fecha_hora_texto(a_local(*venta.fecha)) : QString(); }

}  // namespace

// Pads with zeros to 5 and 8 digits: point of sale 3 and number 1234 give "00003-00001234". The
// widths are minimums, so a longer number is not cut.
QString numero_comprobante(int64_t punto_venta, int64_t numero) {
    return QStringLiteral("%1-%2").arg(punto_venta, 5, 10, QChar('0')).arg(numero, 8, 10, QChar('0'));
}

QString identificador_comprobante(TipoComprobante tipo, int64_t punto_venta, int64_t numero) {
    return q(ABREVIATURAS_COMPROBANTE.etiqueta(to_string(tipo))) + QLatin1Char(' ') +
           numero_comprobante(punto_venta, numero);
}

// Writes each payment as method name and amount, with instalments and reference when present, and
// joins them with " + ". The result is plain text: html_detalle_venta() escapes it before use.
QString texto_pagos(const Venta& venta, const std::vector<FormaPago>& formas_pago) {
    if (venta.pagos.empty()) return QStringLiteral("—");
    QStringList partes;
    for (const Pago& p : venta.pagos) {
        // The question mark remains when no method in the list has the payment's id, so the amount
        // is still shown.
        QString nombre = QStringLiteral("?");
        for (const FormaPago& f : formas_pago)
            if (f.id == p.forma_pago_id) nombre = q(f.nombre);
        QString texto = nombre + QLatin1Char(' ') + dinero(p.monto);
        // A missing count and a count of 0 are treated alike: no parenthesis is added.
        if (p.cuotas && *p.cuotas != 0) {
            texto += QStringLiteral(" (") + QString::number(*p.cuotas) + QStringLiteral(" cuotas");
            // The amount charged to the card is mentioned only with a non-zero coefficient;
            // otherwise 3 instalments read just "(3 cuotas)".
            if (p.coeficiente_aplicado && !p.coeficiente_aplicado->es_cero())
                texto += QStringLiteral(", cobrado ") + dinero(p.monto_financiado()) + QStringLiteral(" en la tarjeta");
            texto += QLatin1Char(')');
        }
        if (p.referencia && !p.referencia->empty()) texto += QStringLiteral(" — ref. ") + q(*p.referencia);
        partes << texto;
    }
    return partes.join(QStringLiteral(" + "));
}

// The markup relies on tables and simple attributes because QTextDocument, which renders it for
// the PDF, supports only a subset of HTML and CSS. That is why the heading, with the identifier on
// the left and the status on the right, is a table of two cells.
QString html_detalle_venta(const Venta& venta, const QString& nombre_cliente, const QString& identificador_venta,
                           const std::vector<FormaPago>& formas_pago) {
    // Every value inserted below goes through this, so a product called "A < B" prints as written
    // instead of being read as markup. A new field must do the same.
    const auto e = [](const QString& t) { return t.toHtmlEscaped(); };
    QString h = QStringLiteral("<html><body style=\"font-family: Arial, sans-serif; font-size: 10pt; color: #111;\">");
    h += QStringLiteral("<table width=\"100%\"><tr><td><span style=\"font-size: 16pt; font-weight: bold;\">") +
         e(identificador_venta) + QStringLiteral("</span></td><td align=\"right\"><b>") +
         e(etiqueta_estado(venta.estado).toUpper()) + QStringLiteral("</b></td></tr></table>");
    h += QStringLiteral("<p>Fecha: ") + e(fecha_venta(venta)) + QStringLiteral("<br/>Cliente: ") + e(nombre_cliente) +
         QStringLiteral("<br/>Forma de pago: ") + e(texto_pagos(venta, formas_pago)) + QStringLiteral("</p>");
    if (venta.estado == EstadoVenta::ANULADA && venta.motivo_anulacion && !venta.motivo_anulacion->empty())
        h += QStringLiteral("<p><b>Anulada</b> — motivo: ") + e(q(*venta.motivo_anulacion)) + QStringLiteral("</p>");
    h += QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"5\" border=\"1\" "
        "style=\"border-collapse: collapse; border-color: #cbd5e1;\">"
        "<tr style=\"background-color: #e2e8f0;\"><th align=\"right\" width=\"12%\">Cant.</th>"
        "<th align=\"left\">Producto</th><th align=\"right\" width=\"20%\">P. Unit.</th>"
        "<th align=\"right\" width=\"20%\">Subtotal</th></tr>");
    for (const VentaDetalle& l : venta.items) {
        // The name is escaped before the italic note is appended; escaping afterwards would print
        // the tags themselves.
        QString producto = e(nombre_producto(l));
        if (l.incluido_en_menu) producto += QStringLiteral(" <i>(incluido en menú)</i>");
        h += QStringLiteral("<tr><td align=\"right\">") + e(q(l.cantidad.to_string())) + QStringLiteral("</td><td>") +
             producto + QStringLiteral("</td><td align=\"right\">") + e(dinero(l.precio_unitario)) +
             QStringLiteral("</td><td align=\"right\">") + e(dinero(l.subtotal())) + QStringLiteral("</td></tr>");
    }
    h += QStringLiteral("</table>");
    QStringList impuestos;
    // Line breaks in the text count as mere spaces in HTML, so the summary is split, each line
    // escaped, and the pieces joined with break tags.
    for (const QString& linea : texto_impuestos(venta).split(QLatin1Char('\n'))) impuestos << e(linea);
    h += QStringLiteral("<p>") + impuestos.join(QStringLiteral("<br/>")) + QStringLiteral("</p>");
    h += QStringLiteral("<p align=\"right\" style=\"font-size: 14pt;\"><b>Total: ") +
         e(dinero(venta.calcular_total())) + QStringLiteral("</b></p></body></html>");
    return h;
}

// Keeps letters, decimal digits, "_", "." and "-", and turns each run of other characters into one
// underscore: "X 00001-00000042" becomes "X_00001-00000042.pdf". Underscores at the ends are then
// removed. A text such as "///" is left empty by this and becomes "venta.pdf".
QString nombre_archivo_pdf(const QString& identificador_venta) {
    static const QRegularExpression otros(QStringLiteral("[^\\p{L}\\p{Nd}_.\\-]+"));
    static const QRegularExpression bordes(QStringLiteral("^_+|_+$"));
    QString nombre = identificador_venta;
    nombre.replace(otros, QStringLiteral("_"));
    nombre.remove(bordes);
    if (nombre.isEmpty()) nombre = QStringLiteral("venta");
    return nombre + QStringLiteral(".pdf");
}

// Throws std::runtime_error with Qt's message if the file cannot be opened or written. Opening
// truncates, so the former content of an existing file is gone even when a later step fails.
void exportar_html_a_pdf(const QString& contenido_html, const QString& ruta) {
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(archivo.errorString().toStdString());
    {
        // The inner scope destroys the document and then the writer before the file is closed.
        // That order matters because the document's layout refers to the writer, and the writer to
        // the file.
        QPdfWriter escritor(&archivo);
        escritor.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                           QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        QTextDocument documento;
        // Laid out in the writer's own units and paginated by its page: no page numbers are added.
        documento.documentLayout()->setPaintDevice(&escritor);
        documento.setHtml(contenido_html);
        // The page size is the area inside the margins in the writer's pixels: A4 less 15 mm on
        // each side leaves 180 by 267 mm. It has to match the units of the paint device set above,
        // or the text would be laid out at the wrong scale.
        documento.setPageSize(escritor.pageLayout().paintRectPixels(escritor.resolution()).size());
        documento.print(&escritor);
    }
    archivo.close();
    // Closing flushes what is still buffered, so an error such as a full disk may show up only
    // now.
    if (archivo.error() != QFileDevice::NoError) throw std::runtime_error(archivo.errorString().toStdString());
}

// Reads the sale while building the widgets and the HTML, so an export reflects the sale as it was
// when the dialog was opened. Both the permission and an A, B or C invoice are needed for fiscal_;
// a ticket gets no notes section even when notes are allowed.
DetalleVentaDialog::DetalleVentaDialog(const Venta& venta, const QString& nombre_cliente,
                                       const QString& identificador_venta, const std::vector<FormaPago>& formas_pago,
                                       QWidget* parent, bool permitir_anular, bool permitir_notas)
    : QDialog(parent),
      fiscal_(permitir_notas && es_factura(venta.tipo_comprobante)),
      html_(html_detalle_venta(venta, nombre_cliente, identificador_venta, formas_pago)),
      nombre_pdf_(nombre_archivo_pdf(identificador_venta)) {
    setWindowTitle(identificador_venta);
    setMinimumSize(fiscal_ ? QSize(760, 620) : QSize(560, 480));
    aplicar_sombra_modal(this);
    auto* raiz = new QVBoxLayout(this);

    auto* cabecera = new QHBoxLayout();
    auto* titulo = new QLabel(identificador_venta, this);
    titulo->setObjectName(QStringLiteral("TituloPantalla"));
    auto* estado = new QLabel(etiqueta_estado(venta.estado), this);
    estado->setObjectName(QStringLiteral("EtiquetaDestacada"));
    cabecera->addWidget(titulo);
    cabecera->addStretch(1);
    cabecera->addWidget(estado);
    raiz->addLayout(cabecera);

    raiz->addWidget(new QLabel(QStringLiteral("Cliente: ") + nombre_cliente, this));
    pagos_ = new QLabel(QStringLiteral("Forma de pago: ") + texto_pagos(venta, formas_pago), this);
    pagos_->setWordWrap(true);
    raiz->addWidget(pagos_);
    if (venta.estado == EstadoVenta::ANULADA && venta.motivo_anulacion && !venta.motivo_anulacion->empty()) {
        auto* motivo = new QLabel(QStringLiteral("Anulada — motivo: ") + q(*venta.motivo_anulacion), this);
        motivo->setWordWrap(true);
        raiz->addWidget(motivo);
    }

    lineas_ = tabla_de_gestion({QStringLiteral("Cant."), QStringLiteral("Producto"), QStringLiteral("P. Unit."),
                                QStringLiteral("Subtotal")},
                               1, {64, -1, 135, 135}, this);
    lineas_->setRowCount(static_cast<int>(venta.items.size()));
    for (int r = 0; r < lineas_->rowCount(); ++r) {
        const VentaDetalle& l = venta.items[static_cast<std::size_t>(r)];
        lineas_->setItem(r, 0, celda_numero(q(l.cantidad.to_string())));
        lineas_->setItem(r, 1, new QTableWidgetItem(nombre_producto(l)));
        lineas_->setItem(r, 2, celda_numero(dinero(l.precio_unitario)));
        lineas_->setItem(r, 3, celda_numero(dinero(l.subtotal())));
    }
    raiz->addWidget(lineas_, 1);

    auto* impuestos = new QLabel(texto_impuestos(venta), this);
    impuestos->setWordWrap(true);
    impuestos->setObjectName(QStringLiteral("Etiqueta"));
    raiz->addWidget(impuestos);

    auto* fila_total = new QHBoxLayout();
    auto* total_titulo = new QLabel(QStringLiteral("Total"), this);
    auto* total = new QLabel(dinero(venta.calcular_total()), this);
    for (QLabel* l : {total_titulo, total}) {
        QFont f = l->font();
        f.setPixelSize(22);
        f.setBold(true);
        l->setFont(f);
    }
    fila_total->addWidget(total_titulo);
    fila_total->addStretch(1);
    fila_total->addWidget(total);
    raiz->addLayout(fila_total);

    // The status label, the notes table and the two note buttons are created only in this branch,
    // so code that uses them must check fiscal_ first.
    if (fiscal_) {
        estado_fiscal_ = new QLabel(this);
        estado_fiscal_->setTextFormat(Qt::RichText);
        estado_fiscal_->setWordWrap(true);
        auto* ayuda = new QLabel(QStringLiteral("Las notas ajustan el comprobante fiscal. Stock y reintegros se gestionan "
                                                "por separado. Doble clic en una nota para imprimir o exportar."),
                                 this);
        ayuda->setWordWrap(true);
        ayuda->setObjectName(QStringLiteral("Etiqueta"));
        notas_ = tabla_de_gestion(
            {QStringLiteral("Nota"), QStringLiteral("Estado"), QStringLiteral("Importe"), QStringLiteral("Motivo")}, 3,
            {}, this);
        notas_->setMinimumHeight(104);
        notas_->setMaximumHeight(136);
        for (int c = 0; c < 3; ++c) notas_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        nota_credito_ = new QPushButton(QStringLiteral("Nota de crédito"), this);
        nota_debito_ = new QPushButton(QStringLiteral("Nota de débito"), this);
        auto* botones_notas = new QHBoxLayout();
        botones_notas->addWidget(nota_credito_);
        botones_notas->addWidget(nota_debito_);
        botones_notas->addStretch(1);
        raiz->addWidget(estado_fiscal_);
        raiz->addWidget(ayuda);
        raiz->addWidget(notas_);
        raiz->addLayout(botones_notas);
        connect(nota_credito_, &QPushButton::clicked, this, [this] { emit solicitar_nota(QStringLiteral("credito")); });
        connect(nota_debito_, &QPushButton::clicked, this, [this] { emit solicitar_nota(QStringLiteral("debito")); });
        connect(notas_, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) {
            // The row is translated into a note key by position: row 2 uses claves_notas_[2].
            // cargar_fiscal() fills both in the same order, and sorting the table's rows would
            // break that match.
            if (fila >= 0 && fila < static_cast<int>(claves_notas_.size()))
                emit solicitar_documento_fiscal(q(claves_notas_[static_cast<std::size_t>(fila)]));
        });
    }

    auto* pie = new QHBoxLayout();
    reimprimir_ = new QPushButton(QStringLiteral("Reimprimir"), this);
    exportar_ = new QPushButton(QStringLiteral("Exportar PDF"), this);
    pie->addWidget(reimprimir_);
    pie->addWidget(exportar_);
    // The button exists only for a confirmed sale with permission, so later code has to test
    // anular_ before using it.
    if (permitir_anular && venta.estado == EstadoVenta::CONFIRMADA) {
        anular_ = new QPushButton(icon("close", 18, QStringLiteral("#b91c1c")),
                                  fiscal_ ? QStringLiteral("Anular factura (NC)") : QStringLiteral("Anular venta"), this);
        anular_->setStyleSheet(QStringLiteral(
            "QPushButton { color: #b91c1c; background-color: #fee2e2; font-weight: bold; }"
            "QPushButton:hover { background-color: #fecaca; }"
            "QPushButton:disabled { color: #f87171; background-color: #fef2f2; }"));
        pie->addWidget(anular_);
        connect(anular_, &QPushButton::clicked, this, &DetalleVentaDialog::solicitar_anular);
    }
    pie->addStretch(1);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    pie->addWidget(cerrar_);
    raiz->addLayout(pie);
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would press the
    // focused one, even the one that annuls. With this turned off, Enter goes to the close button
    // set as default below. The loop must come after the last button is created, since it only
    // reaches those that already exist.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    cerrar_->setDefault(true);

    connect(reimprimir_, &QPushButton::clicked, this, &DetalleVentaDialog::solicitar_reimprimir);
    connect(exportar_, &QPushButton::clicked, this, &DetalleVentaDialog::exportar_pdf);
    connect(cerrar_, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the fiscal section from the summary or, without one, shows the error and disables the
// actions. It can be called repeatedly: keys and rows are emptied together first, so they stay in
// step.
void DetalleVentaDialog::cargar_fiscal(const std::optional<ResumenAjustes>& resumen, const QString& error) {
    // Without the fiscal section the widgets used below were not created, so the call does
    // nothing.
    if (!fiscal_) return;
    claves_notas_.clear();
    notas_->setRowCount(0);
    if (!resumen) {
        // The label renders rich text, so the message is escaped to appear literally.
        estado_fiscal_->setText(error.toHtmlEscaped());
        for (QPushButton* b : {nota_credito_, nota_debito_, anular_})
            if (b) b->setEnabled(false);
        return;
    }
    const ResumenAjustes& r = *resumen;
    // With a total of 1000, credited notes of 1000 show the invoice as fully compensated, while
    // 400 leaves it as authorised.
    const QString estado = r.acreditado == r.total ? QStringLiteral("Compensada totalmente mediante NC")
                                                   : QStringLiteral("Factura autorizada");
    estado_fiscal_->setText(QStringLiteral("<b>") + estado + QStringLiteral("</b> · NC autorizadas: ") +
                            dinero(r.acreditado).toHtmlEscaped() + QStringLiteral(" · Reservado: ") +
                            dinero(r.pendiente).toHtmlEscaped() + QStringLiteral(" · Saldo para NC: <b>") +
                            dinero(r.saldo).toHtmlEscaped() + QStringLiteral("</b>"));
    const bool hay_saldo = r.saldo > Decimal(0);
    // Enabled explicitly because an earlier call without a summary may have disabled it.
    nota_debito_->setEnabled(true);
    nota_credito_->setEnabled(hay_saldo);
    // Annulling asks for more than a credit note does: there must be balance left and nothing
    // reserved. With a balance of 600 and 100 reserved, a credit note can be requested but the
    // annulment cannot.
    if (anular_) anular_->setEnabled(hay_saldo && r.pendiente.es_cero());
    notas_->setRowCount(static_cast<int>(r.notas.size()));
    for (int f = 0; f < notas_->rowCount(); ++f) {
        const NotaAjuste& n = r.notas[static_cast<std::size_t>(f)];
        // Added in row order, because the double click looks the key up by row.
        claves_notas_.push_back(n.clave);
        // Joins the abbreviation and the number padded to 8 digits: type 8 with number 42 reads
        // "NCB 00000042".
        notas_->setItem(f, 0,
                        new QTableWidgetItem(abreviatura_nota(n.tipo) + QLatin1Char(' ') +
                                             QStringLiteral("%1").arg(n.numero, 8, 10, QChar('0'))));
        notas_->setItem(f, 1, new QTableWidgetItem(q(n.estado)));
        notas_->setItem(f, 2, celda_numero(dinero(n.importe)));
        notas_->setItem(f, 3, new QTableWidgetItem(q(n.motivo)));
    }
}

// Writes the HTML kept since construction to the path chosen by the user. Cancelling ends without
// a message, and a failure is reported while the dialog stays open for another attempt.
void DetalleVentaDialog::exportar_pdf() {
    const auto elegido = mensajes().elegir_archivo_guardar(this, QStringLiteral("Exportar venta a PDF"), nombre_pdf_,
                                                          QStringLiteral("PDF (*.pdf)"));
    if (!elegido) return;
    QString ruta = *elegido;
    // The extension is added only when missing, whatever its case: "venta" becomes "venta.pdf" and
    // "venta.PDF" stays as it is.
    if (!ruta.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) ruta += QStringLiteral(".pdf");
    try {
        exportar_html_a_pdf(html_, ruta);
    } catch (const std::exception& e) {
        // The export's own errors are built with toStdString(), which yields UTF-8, so decoding
        // them as UTF-8 keeps the accents.
        mensajes().advertencia(this, QStringLiteral("No se pudo exportar"), QString::fromUtf8(e.what()));
        return;
    }
    mensajes().informacion(this, QStringLiteral("PDF exportado"), QStringLiteral("Se guardó en ") + ruta);
}

// Opens a stored sale without annulment or notes and with reprinting hidden, which leaves the PDF
// export and closing. When ejecutar is given, it receives the finished dialog and exec() is not
// called. The dialog is a local object, so that reference must not be kept after the callback
// returns.
void abrir_detalle_venta_solo_lectura(int64_t venta_id, IVentaRepository& venta_repo, IClienteRepository& cliente_repo,
                                      IFacturaRepository& factura_repo, IFormaPagoRepository& forma_pago_repo,
                                      QWidget* parent, const std::function<void(DetalleVentaDialog&)>& ejecutar) {
    const auto venta = venta_repo.obtener_por_id(venta_id);
    if (!venta) {
        mensajes().advertencia(parent, QStringLiteral("No encontrada"),
                               QStringLiteral("La venta %1 no existe").arg(venta_id));
        return;
    }
    // This name remains both when the sale has no client and when the client's id is not found.
    QString nombre = QStringLiteral("Consumidor Final");
    if (venta->cliente_id)
        if (const auto c = cliente_repo.obtener_por_id(*venta->cliente_id)) nombre = q(c->razon_social);
    // Sales other than tickets show the number of their invoice: sale 57 with invoice 1234 ends in
    // "00001234". If no invoice is found, the sale's own number stays. The point of sale comes
    // from the sale in either case.
    int64_t numero = venta->numero;
    if (venta->tipo_comprobante != TipoComprobante::TICKET)
        if (const auto f = factura_repo.obtener_por_venta_id(venta_id)) numero = f->numero;
    DetalleVentaDialog dialogo(*venta, nombre,
                               identificador_comprobante(venta->tipo_comprobante, venta->punto_venta, numero),
                               forma_pago_repo.listar(), parent, false, false);
    dialogo.boton_reimprimir()->hide();
    if (ejecutar)
        ejecutar(dialogo);
    else
        dialogo.exec();
}

}  // namespace varnel
