/*
 * Lists the fiscal operations and runs actions on the selected one. Queries and releases go
 * through trabajar, which runs them on a worker and brings back first a text and then the end
 * signal, after which the list is reloaded; notes and documents open modal dialogs directly. Table
 * row r always shows filas_[r], and that match is how a selection becomes an operation. The row
 * pointer from seleccionada lasts only until the next recargar, so the worker's functions take
 * copies of the key.
 */
#include "ui/views/facturacion/monitor_fiscal_dialog.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <utility>

#include "domain/exceptions/errores.h"
#include "ui/resources/sombra_modal.h"
#include "ui/views/facturacion/documento_fiscal_dialog.h"

namespace varnel {

namespace {

QString q(const std::string& t) { return QString::fromStdString(t); }

// ajuste accepts the three codes named "Factura" here, 1, 6 and 11; a new invoice code has to be
// added in both places.
constexpr std::array<std::pair<int, const char*>, 9> NOMBRES_TIPO = {{
    {1, "Factura A"},
    {6, "Factura B"},
    {11, "Factura C"},
    {2, "ND A"},
    {7, "ND B"},
    {12, "ND C"},
    {3, "NC A"},
    {8, "NC B"},
    {13, "NC C"},
}};

const QString BOTON_LIBERAR = QStringLiteral("Verificar en ARCA y liberar la serie trabada");
const QString BOTON_DOCUMENTO = QStringLiteral("Ver comprobante / Imprimir / PDF");
const QString BOTON_CREDITO = QStringLiteral("Bonificación (NC)");
const QString BOTON_DEBITO = QStringLiteral("Cargo proporcional (ND)");

}  // namespace

QString nombre_operacion_fiscal(int tipo, int punto_venta, int64_t numero) {
    QString etiqueta = QStringLiteral("Operación");
    for (const auto& [codigo, nombre] : NOMBRES_TIPO) {
        if (codigo == tipo) etiqueta = QString::fromUtf8(nombre);
    }
    return etiqueta + QLatin1Char(' ') + QString::number(punto_venta) + QLatin1Char('-') + QString::number(numero);
}

MonitorFiscalDialog::MonitorFiscalDialog(AccionesMonitorFiscal acciones, const QString& contexto, QWidget* parent)
    : DialogoConTrabajador(parent), acciones_(std::move(acciones)) {
    // Modal runs by default. Both functions take a reference because the dialogs live on the
    // caller's stack and are destroyed when the call returns.
    abrir_ajuste = [](AjusteFiscalDialog& d) { d.exec(); };
    abrir_documento = [](QDialog& d) { d.exec(); };
    setWindowTitle(QStringLiteral("Monitor fiscal ARCA"));
    setModal(true);
    resize(850, 480);
    aplicar_sombra_modal(this);

    auto* layout = new QVBoxLayout(this);
    auto* etiqueta_contexto = new QLabel(contexto, this);
    // Keeps a context that contains tags from being shown as formatted text.
    etiqueta_contexto->setTextFormat(Qt::PlainText);
    layout->addWidget(etiqueta_contexto);

    tabla_ = new QTableWidget(0, 5, this);
    tabla_->setHorizontalHeaderLabels({QStringLiteral("Comprobante"), QStringLiteral("Serie fiscal"),
                                       QStringLiteral("Estado"), QStringLiteral("Total"),
                                       QStringLiteral("Operación")});
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla_->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla_->verticalHeader()->setVisible(false);
    tabla_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(tabla_, 1);

    estado_ = new QLabel(QStringLiteral("La consulta recupera autorizaciones; no emite nuevos comprobantes."), this);
    estado_->setObjectName(QStringLiteral("Etiqueta"));
    estado_->setTextFormat(Qt::PlainText);  // carries the agency's answers
    estado_->setWordWrap(true);
    layout->addWidget(estado_);

    auto* botones = new QHBoxLayout();
    // Each button is wired to its slot as it is created. With autoDefault off, Enter in the dialog
    // does not start a fiscal action.
    const auto agregar = [this, botones](const QString& texto, void (MonitorFiscalDialog::*accion)()) {
        auto* b = new QPushButton(texto, this);
        b->setAutoDefault(false);
        botones->addWidget(b);
        connect(b, &QPushButton::clicked, this, accion);
        return b;
    };
    consultar_ = agregar(QStringLiteral("Consultar operación seleccionada en ARCA"), &MonitorFiscalDialog::consultar);
    // An empty std::function counts as false, so the slots below may call their function unchecked
    // when reached from their own button.
    if (acciones_.preparar_resolucion) agregar(BOTON_LIBERAR, &MonitorFiscalDialog::liberar);
    if (acciones_.obtener_documento) agregar(BOTON_DOCUMENTO, &MonitorFiscalDialog::ver_documento);
    if (acciones_.preparar_ajuste) {
        agregar(BOTON_CREDITO, &MonitorFiscalDialog::nota_credito);
        agregar(BOTON_DEBITO, &MonitorFiscalDialog::nota_debito);
    }
    botones->addStretch(1);
    layout->addLayout(botones);
    // informado is emitted from the relay's delivery, so the label is not touched by the worker
    // itself.
    connect(this, &MonitorFiscalDialog::informado, estado_, &QLabel::setText);
    connect(this, &MonitorFiscalDialog::terminado, this, &MonitorFiscalDialog::on_terminado);
    // Last, because it fills the table and may write an error in the label; both must exist.
    recargar();
}

QPushButton* MonitorFiscalDialog::boton(const QString& texto) const {
    // The comparison is exact, and the first match wins if two buttons share a text.
    for (auto* b : findChildren<QPushButton*>()) {
        if (b->text() == texto) return b;
    }
    return nullptr;
}

void MonitorFiscalDialog::recargar() {
    try {
        filas_ = acciones_.listar();
    } catch (const DomainError& e) {
        // A failed listing empties the table too, so no action can be started on rows that may be
        // out of date. Exceptions other than DomainError pass through to the caller.
        filas_.clear();
        estado_->setText(q(e.mensaje()));
    }
    tabla_->setRowCount(static_cast<int>(filas_.size()));
    for (int r = 0; r < static_cast<int>(filas_.size()); ++r) {
        // The table is never sorted here; enabling sorting would break the match between its rows
        // and filas_ on which seleccionada relies.
        const FilaOperacionFiscal& f = filas_[static_cast<std::size_t>(r)];
        const QStringList celdas = {nombre_operacion_fiscal(f.tipo, f.punto_venta, f.numero), q(f.serie),
                                    q(f.estado), q(f.total.to_string()), q(f.clave)};
        for (int c = 0; c < celdas.size(); ++c) {
            auto* celda = new QTableWidgetItem(celdas[c]);
            if (c == 3) celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tabla_->setItem(r, c, celda);
        }
    }
    tabla_->resizeColumnsToContents();
}

// Answers null without a selection or when the row has no entry in filas_. The pointer goes into
// that vector, so a recargar leaves it dangling.
const FilaOperacionFiscal* MonitorFiscalDialog::seleccionada() const {
    const auto filas = tabla_->selectionModel()->selectedRows();
    if (filas.isEmpty()) return nullptr;
    const int r = filas.front().row();
    if (r < 0 || r >= static_cast<int>(filas_.size())) return nullptr;
    return &filas_[static_cast<std::size_t>(r)];
}

void MonitorFiscalDialog::trabajar(const QString& estado, std::function<QString()> trabajo) {
    // Only the query button is greyed out; the other actions are held back by their own
    // trabajando() check.
    consultar_->setEnabled(false);
    estado_->setText(estado);
    // The worker holds its own share of the relay and uses the raw dialog pointer only inside the
    // functions it hands over, never directly.
    lanzar([trabajo = std::move(trabajo), relevo = relevo(), dialogo = this] {
        QString texto;
        // No exception may leave this function: on a plain thread it would end the program, and
        // otherwise terminado would not be sent and the dialog would stay busy and impossible to
        // close.
        try {
            texto = trabajo();
        } catch (const DomainError& e) {
            texto = q(e.mensaje());
        } catch (...) {
            texto = QStringLiteral("No se pudo completar la consulta. La operación conserva su estado.");
        }
        // The text goes before the end signal, so the answer is on the label when on_terminado
        // reloads; a reload that fails then replaces it with its own error.
        relevo->entregar([dialogo, texto] { emit dialogo->informado(texto); });
        relevo->entregar([dialogo] { emit dialogo->terminado(); });
    });
}

void MonitorFiscalDialog::on_terminado() {
    // Lowers the busy flag, without which the slots would keep returning early and the dialog
    // could not be closed.
    terminar();
    recargar();
    consultar_->setEnabled(true);
}

void MonitorFiscalDialog::consultar() {
    const FilaOperacionFiscal* fila = seleccionada();
    if (!fila || trabajando()) return;
    // The function and the key are copied, so the worker reads neither acciones_ nor filas_ while
    // the interface thread uses them.
    trabajar(QStringLiteral("Consultando ARCA…"), [recuperar = acciones_.recuperar, clave = fila->clave] {
        const ResultadoAutorizacion r = recuperar(clave);
        return QStringLiteral("Autorización recuperada: CAE ") + q(r.cae);
    });
}

void MonitorFiscalDialog::liberar() {
    const FilaOperacionFiscal* fila = seleccionada();
    if (!fila || trabajando()) return;
    // Any other state, "autorizado" for example, gets a hint on the label and starts no worker.
    if (fila->estado != "rechazado" && fila->estado != "resultado_incierto" && fila->estado != "enviando") {
        estado_->setText(QStringLiteral("Seleccioná un rechazo, un resultado incierto o un envío colgado."));
        return;
    }
    ResolucionMonitorFiscal resolver;
    try {
        // Called here, before the worker starts, so a refusal is shown at once and the dialog
        // never becomes busy.
        resolver = acciones_.preparar_resolucion();
    } catch (const DomainError& e) {
        estado_->setText(q(e.mensaje()));
        return;
    }
    trabajar(QStringLiteral("Verificando en ARCA que no se haya emitido…"),
           [resolver = std::move(resolver), clave = fila->clave] { return q(resolver(clave)); });
}

void MonitorFiscalDialog::ajuste(const std::string& clase) {
    const FilaOperacionFiscal* fila = seleccionada();
    if (!fila || trabajando()) return;
    if (fila->estado != "autorizado") {
        estado_->setText(QStringLiteral("Seleccioná una factura autorizada para generar el ajuste."));
        return;
    }
    try {
        // Prepared before the type is checked, so a refused permission is reported ahead of an
        // unsuitable document. An authorised credit note, type 3 for instance, passes the state
        // check and stops at the next one.
        EmitirAjusteFiscal emitir = acciones_.preparar_ajuste(clase);
        if (fila->tipo != 1 && fila->tipo != 6 && fila->tipo != 11) {
            estado_->setText(QStringLiteral("Este flujo admite únicamente facturas A, B o C."));
            return;
        }
        const QString resumen = nombre_operacion_fiscal(fila->tipo, fila->punto_venta, fila->numero) +
                                QStringLiteral(" · Total original: $ ") + q(fila->total.to_string());
        // No fixed amount is passed, so this is not the note that voids the whole balance.
        AjusteFiscalDialog dialogo(fila->clave, clase, std::move(emitir), this, resumen);
        abrir_ajuste(dialogo);
    } catch (const DomainError& e) {
        estado_->setText(q(e.mensaje()));
    }
    // Reached after a note, a cancelled dialog or a DomainError alike. From here on fila must not
    // be used, because the reload replaces the rows.
    recargar();
}

void MonitorFiscalDialog::ver_documento() {
    const FilaOperacionFiscal* fila = seleccionada();
    if (!fila || trabajando()) return;
    try {
        // Fetched on the interface thread, unlike the queries. A DomainError from the fetch or
        // from building the preview ends on the status label, and the list is not reloaded.
        const DocumentoFiscal documento = acciones_.obtener_documento(fila->clave);
        DocumentoFiscalDialog dialogo(documento, this);
        abrir_documento(dialogo);
    } catch (const DomainError& e) {
        estado_->setText(q(e.mensaje()));
    }
}

}  // namespace varnel
