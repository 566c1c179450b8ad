/*
 * Lists depot transfers in a table and offers one button that asks to confirm the shipment or the
 * reception of the selected one. mostrar copies the list and fills the rows in the same order, so
 * a row number is also an index into transferencias_, which seleccionada relies on. A selection
 * change relabels the button through actualizar_accion, and a click looks the selection up again
 * and emits the signal for its state. Neither stock nor the transfer is changed here; a new state
 * appears with the next call to mostrar.
 */
#include "ui/views/catalogo/transferencias_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/value_objects/cantidad.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

struct EtiquetaEstado {
    const char* valor;
    const char* etiqueta;
};

constexpr EtiquetaEstado ETIQUETAS_ESTADO[] = {
    {TRANSFERENCIA_POR_ENVIAR, "Por enviar"}, {TRANSFERENCIA_ENVIADA, "Enviada"},
    {TRANSFERENCIA_POR_RECIBIR, "Por recibir"}, {TRANSFERENCIA_RECIBIDA, "Recibida"},
    {TRANSFERENCIA_CANCELADA, "Cancelada"},
};

QTableWidgetItem* celda(const QString& texto) {
    // Created without a parent; the table takes ownership when setItem receives it.
    auto* c = new QTableWidgetItem(texto);
    // Texts come from the cloud: the tooltip shows them escaped, never as markup.
    if (!texto.isEmpty()) c->setToolTip(QStringLiteral("<p>") + texto.toHtmlEscaped() + QStringLiteral("</p>"));
    return c;
}

}  // namespace

TransferenciasView::TransferenciasView(QWidget* parent) : QWidget(parent) {
    auto* capa = new QVBoxLayout(this);
    capa->setSpacing(12);

    aviso_ = new QLabel(QStringLiteral("Las transferencias se crean en el portal web. Acá se confirma el envío "
                                       "(descuenta stock) o la recepción (suma stock)."),
                        this);
    aviso_->setObjectName(QStringLiteral("DescripcionModulo"));
    aviso_->setWordWrap(true);
    capa->addWidget(aviso_);

    tabla_ = tabla_de_gestion({QStringLiteral("Origen"), QStringLiteral("Destino"), QStringLiteral("Productos"),
                               QStringLiteral("Estado"), QStringLiteral("Nota")},
                              2, {160, 160, -1, 110, 180}, this);
    // One row at most, since seleccionada reads just the first selected row and the button acts on
    // a single transfer.
    tabla_->setSelectionMode(QAbstractItemView::SingleSelection);
    capa->addWidget(tabla_, 1);

    auto* fila = new QHBoxLayout();
    fila->addStretch(1);
    accion_ = new QPushButton(this);
    accion_->setObjectName(QStringLiteral("BotonPrimario"));
    fila->addWidget(accion_);
    capa->addLayout(fila);

    connect(tabla_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { actualizar_accion(); });
    connect(accion_, &QPushButton::clicked, this, [this] {
        const TransferenciaVista* t = seleccionada();
        if (!t) return;
        // Copied before emitting: a directly connected slot may call mostrar, which replaces the
        // list t points into.
        const int id = static_cast<int>(t->id);
        if (t->estado == TRANSFERENCIA_POR_ENVIAR) emit confirmar_envio(id);
        else if (t->estado == TRANSFERENCIA_POR_RECIBIR) emit confirmar_recepcion(id);
    });
    // With nothing selected yet, this leaves the button disabled from the start.
    actualizar_accion();
}

QString TransferenciasView::etiqueta_estado(const std::string& estado) {
    for (const EtiquetaEstado& e : ETIQUETAS_ESTADO)
        if (estado == e.valor) return QString::fromUtf8(e.etiqueta);
    // A state missing from the table is shown as its raw text instead of an empty cell.
    return QString::fromStdString(estado);
}

QString TransferenciasView::texto_productos(const TransferenciaVista& transferencia) {
    QStringList partes;
    for (const ItemTransferencia& item : transferencia.items) {
        // Tests presence, not value: 5 requested and 3 confirmed shows 3, and a confirmed 0 shows
        // 0.
        const Decimal& cantidad = item.cantidad_confirmada ? *item.cantidad_confirmada : item.cantidad;
        const std::string& nombre = item.nombre.empty() ? item.codigo_interno : item.nombre;
        partes << QString::fromStdString(texto_cantidad(cantidad) + " × " + nombre);
    }
    return partes.join(QStringLiteral(", "));
}

void TransferenciasView::mostrar(const std::vector<TransferenciaVista>& transferencias) {
    // Cleared before the list changes, otherwise the selected row number would silently point to a
    // different transfer.
    tabla_->clearSelection();
    transferencias_ = transferencias;
    tabla_->setRowCount(static_cast<int>(transferencias_.size()));
    for (int fila = 0; fila < static_cast<int>(transferencias_.size()); ++fila) {
        const TransferenciaVista& t = transferencias_[static_cast<std::size_t>(fila)];
        tabla_->setItem(fila, 0, celda(QString::fromStdString(t.deposito_origen)));
        tabla_->setItem(fila, 1, celda(QString::fromStdString(t.deposito_destino)));
        tabla_->setItem(fila, 2, celda(texto_productos(t)));
        tabla_->setItem(fila, 3, celda(etiqueta_estado(t.estado)));
        tabla_->setItem(fila, 4, celda(QString::fromStdString(t.nota.value_or(""))));
    }
    // Called explicitly because clearSelection signals nothing when no row was selected.
    actualizar_accion();
}

// The pointer is valid only until the next mostrar, so use it at once and don't store it.
const TransferenciaVista* TransferenciasView::seleccionada() const {
    const QModelIndexList filas = tabla_->selectionModel()->selectedRows();
    if (filas.isEmpty()) return nullptr;
    const int fila = filas.first().row();
    if (fila < 0 || fila >= static_cast<int>(transferencias_.size())) return nullptr;
    return &transferencias_[static_cast<std::size_t>(fila)];
}

void TransferenciasView::actualizar_accion() {
    const TransferenciaVista* t = seleccionada();
    // The two states that enable the button are the ones the click handler emits for; a new
    // actionable state must be added in both places.
    if (t && t->estado == TRANSFERENCIA_POR_ENVIAR) {
        accion_->setText(QStringLiteral("Confirmar envío"));
        accion_->setEnabled(true);
    } else if (t && t->estado == TRANSFERENCIA_POR_RECIBIR) {
        accion_->setText(QStringLiteral("Recibir…"));
        accion_->setEnabled(true);
    } else {
        accion_->setText(QStringLiteral("Confirmar"));
        accion_->setEnabled(false);
    }
}

}  // namespace varnel
