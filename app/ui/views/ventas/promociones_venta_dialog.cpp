/*
 * Fills a table with one row per candidate promotion and turns a button press on the selected row
 * into a stored request. Row r stands for candidatas_[r] throughout, so the table must keep its
 * insertion order. A selection change goes to actualizar_botones, which enables the buttons, and a
 * click goes to pedir, which fills resultado_ before accepting. Closing by any other way leaves
 * resultado_ empty, which is how the caller tells that nothing was asked.
 */
#include "ui/views/ventas/promociones_venta_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/resources/sombra_modal.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

PromocionesVentaDialog::PromocionesVentaDialog(std::vector<PromocionCandidata> candidatas,
                                               const std::optional<PromocionCandidata>& seleccionada,
                                               QWidget* parent)
    : QDialog(parent), candidatas_(std::move(candidatas)) {
    // Without a selected candidate the set stays empty, so no row is marked and each can be used.
    // One candidate may bring several ids, and then several rows are marked.
    if (seleccionada) aplicadas_ = seleccionada->ids_promociones();
    setModal(true);
    setWindowTitle(QStringLiteral("Promociones aplicables"));
    setMinimumSize(480, 360);
    aplicar_sombra_modal(this);

    auto* disposicion = new QVBoxLayout(this);
    tabla_ = tabla_de_gestion({QStringLiteral("Promoción"), QStringLiteral("Descuento"), QStringLiteral("Estado")}, 0,
                              {}, this);
    tabla_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tabla_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    tabla_->setRowCount(static_cast<int>(candidatas_.size()));
    for (int r = 0; r < static_cast<int>(candidatas_.size()); ++r) {
        const PromocionCandidata& c = candidatas_[static_cast<std::size_t>(r)];
        // A promotion without an id cannot be matched against the set and counts as not applied.
        const bool aplicada = c.promocion.id && aplicadas_.count(*c.promocion.id);
        tabla_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(c.promocion.nombre)));
        auto* monto = new QTableWidgetItem(QString::fromStdString(c.monto_descuento.to_string()));
        monto->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla_->setItem(r, 1, monto);
        tabla_->setItem(r, 2, new QTableWidgetItem(aplicada ? QStringLiteral("🟢 Aplicada automáticamente")
                                                            : QString()));
    }
    disposicion->addWidget(tabla_, 1);

    auto* acciones = new QHBoxLayout();
    usar_ = new QPushButton(QStringLiteral("Usar esta promoción"), this);
    excluir_ = new QPushButton(QStringLiteral("Excluir promoción"), this);
    for (QPushButton* b : {usar_, excluir_}) {
        // Nothing is selected yet, so both start disabled. Without auto-default, Enter in the
        // dialog does not press either of them.
        b->setEnabled(false);
        b->setAutoDefault(false);
        acciones->addWidget(b);
    }
    acciones->addStretch(1);
    disposicion->addLayout(acciones);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Close, this);
    cerrar_ = botones->button(QDialogButtonBox::Close);
    cerrar_->setText(QStringLiteral("Cerrar"));
    disposicion->addWidget(botones);

    connect(tabla_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PromocionesVentaDialog::actualizar_botones);
    connect(usar_, &QPushButton::clicked, this, [this] { pedir(QStringLiteral("usar")); });
    connect(excluir_, &QPushButton::clicked, this, [this] { pedir(QStringLiteral("excluir")); });
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<int> PromocionesVentaDialog::fila_seleccionada() const {
    const auto filas = tabla_->selectionModel()->selectedRows();
    if (filas.isEmpty()) return std::nullopt;
    return filas.first().row();
}

void PromocionesVentaDialog::actualizar_botones() {
    const std::optional<int> fila = fila_seleccionada();
    // Excluding needs only a selected row, applied or not; using also needs a promotion that is
    // not applied yet. With ids {3, 7} applied, the row of 7 offers only the exclusion and the row
    // of 5 offers both.
    excluir_->setEnabled(fila.has_value());
    bool puede_usar = false;
    if (fila) {
        const Promocion& p = candidatas_[static_cast<std::size_t>(*fila)].promocion;
        puede_usar = !(p.id && aplicadas_.count(*p.id));
    }
    usar_->setEnabled(puede_usar);
}

void PromocionesVentaDialog::pedir(const QString& accion) {
    const std::optional<int> fila = fila_seleccionada();
    // Guards the index below: with no selected row there is no candidate to report, and the dialog
    // stays open.
    if (!fila) return;
    // Stored before accept, because the caller may read resultado() as soon as the dialog ends.
    // The promotion is copied, so the request does not depend on the candidate list.
    resultado_ = ResultadoPromocionesVenta{accion, candidatas_[static_cast<std::size_t>(*fila)].promocion};
    accept();
}

}  // namespace varnel
