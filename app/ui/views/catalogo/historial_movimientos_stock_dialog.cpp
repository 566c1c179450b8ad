/*
 * Shows a product's stock movements and lets the user ask for one to be annulled. The dialog
 * changes no stock: it emits the movement's id, and refrescar() is the way to bring in updated
 * rows. filas_ and the table share the same order, so a table row number is also an index into
 * filas_; sorting the table alone would make the button act on the wrong movement. Each selection
 * change passes through fila_elegida() to decide whether the button is enabled.
 */
#include "ui/views/catalogo/historial_movimientos_stock_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/resources/sombra_modal.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// The new item has no owner until it is handed to setItem, which passes it to the table.
QTableWidgetItem* celda(const QString& texto, bool mono, bool derecha) {
    auto* c = new QTableWidgetItem(texto);
    if (mono) c->setFont(QFont(QStringLiteral("JetBrains Mono")));
    if (derecha) c->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return c;
}

}  // namespace

HistorialMovimientosStockDialog::HistorialMovimientosStockDialog(const QString& producto_nombre,
                                                                 const std::vector<FilaHistorialStock>& filas,
                                                                 QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Historial de stock — ") + producto_nombre);
    resize(1000, 560);
    aplicar_sombra_modal(this);
    auto* capa = new QVBoxLayout(this);
    auto* titulo = new QLabel(producto_nombre, this);
    titulo->setObjectName(QStringLiteral("TituloModulo"));
    capa->addWidget(titulo);
    tabla_ = tabla_de_gestion({QStringLiteral("Fecha"), QStringLiteral("Tipo"), QStringLiteral("Concepto"),
                               QStringLiteral("Cantidad"), QStringLiteral("Stock resultante"), QStringLiteral("Usuario")},
                              2, {150, 160, -1, 100, 130, 170}, this);
    capa->addWidget(tabla_, 1);

    auto* pie = new QHBoxLayout();
    anular_ = boton_con_icono(QStringLiteral("Anular movimiento"), "close", QStringLiteral("#dc2626"),
                              QStringLiteral("BotonPeligro"), this);
    // Together with the default Close button below, this makes Enter close the dialog rather than
    // request an annulment.
    anular_->setAutoDefault(false);
    pie->addWidget(anular_);
    pie->addStretch(1);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Close, this);
    botones->button(QDialogButtonBox::Close)->setDefault(true);
    pie->addWidget(botones);
    capa->addLayout(pie);

    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tabla_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HistorialMovimientosStockDialog::actualizar_boton);
    connect(anular_, &QPushButton::clicked, this, [this] {
        const int fila = fila_elegida();
        // The condition is tested again at the click, so an id is emitted only for an existing,
        // annullable row.
        if (fila >= 0 && filas_[std::size_t(fila)].anulable) emit solicitar_anular(filas_[std::size_t(fila)].movimiento_id);
    });
    // Comes last because it uses both the table and the button.
    refrescar(filas);
}

void HistorialMovimientosStockDialog::refrescar(const std::vector<FilaHistorialStock>& filas) {
    // Stored before the table is touched, because clearing the selection can call
    // actualizar_boton() at once, and that reads filas_.
    filas_ = filas;
    tabla_->clearSelection();
    tabla_->clearContents();
    tabla_->setRowCount(int(filas_.size()));
    for (int r = 0; r < int(filas_.size()); ++r) {
        const FilaHistorialStock& f = filas_[std::size_t(r)];
        tabla_->setItem(r, 0, celda(f.fecha, true, false));
        tabla_->setItem(r, 1, celda(f.tipo, false, false));
        tabla_->setItem(r, 2, celda(f.motivo, false, false));
        tabla_->setItem(r, 3, celda(f.cantidad, true, true));
        tabla_->setItem(r, 4, celda(f.stock_resultante, true, true));
        tabla_->setItem(r, 5, celda(f.usuario, false, false));
    }
    // Besides the selection, the current cell is dropped, so no row remains as a starting point
    // for the keyboard.
    tabla_->setCurrentIndex(QModelIndex());
    tabla_->clearSelection();
    // Needed even after clearing: if nothing was selected, as on the first fill, no signal is sent
    // and the button would stay enabled.
    actualizar_boton();
}

int HistorialMovimientosStockDialog::fila_elegida() const {
    const auto elegidas = tabla_->selectionModel()->selectedRows();
    if (elegidas.isEmpty()) return -1;
    const int fila = elegidas.first().row();
    // During a refresh the table may still have its old rows while filas_ is already new. With row
    // 5 selected and 3 new entries, this gives -1 instead of an index past the end.
    return fila < int(filas_.size()) ? fila : -1;
}

void HistorialMovimientosStockDialog::actualizar_boton() {
    const int fila = fila_elegida();
    anular_->setEnabled(fila >= 0 && filas_[std::size_t(fila)].anulable);
}

}  // namespace varnel
