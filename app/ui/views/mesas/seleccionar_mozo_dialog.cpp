/*
 * Offers the waiters as a searchable list and keeps the id of the accepted one. The constructor
 * sorts its own copy, builds the widgets and runs the first filter; each later filter refills the
 * list from that vector, and accepting maps the current row back to it.
 */
#include "ui/views/mesas/seleccionar_mozo_dialog.h"

#include <algorithm>

#include <QLineEdit>
#include <QListWidget>

#include "ui/resources/sombra_modal.h"
#include "ui/widgets/selector_de_lista.h"

namespace varnel {

namespace {

constexpr int ROL_INDICE = Qt::UserRole;

QString plegado(const std::string& texto) { return QString::fromStdString(texto).toCaseFolded(); }

}  // namespace

SeleccionarMozoDialog::SeleccionarMozoDialog(std::vector<Mozo> mozos, QWidget* parent)
    : QDialog(parent), mozos_(std::move(mozos)) {
    // The order must be final before the first filter, because rows store positions in this
    // vector. Waiters with equal folded names keep the order they came in.
    std::stable_sort(mozos_.begin(), mozos_.end(),
                     [](const Mozo& a, const Mozo& b) { return plegado(a.nombre) < plegado(b.nombre); });

    setWindowTitle(QStringLiteral("Asignar mozo a la mesa"));
    setMinimumSize(340, 400);
    aplicar_sombra_modal(this);

    const PartesSelector partes = armar_selector_de_lista(this, QStringLiteral("Buscar mozo..."), {},
                                                          [this] { filtrar(); }, [this] { aceptar(); });
    busqueda_ = partes.busqueda;
    lista_ = partes.lista;
    ok_ = partes.ok;

    filtrar();
    busqueda_->setFocus();
}

void SeleccionarMozoDialog::filtrar() {
    const QString consulta = busqueda_->text().trimmed().toCaseFolded();
    lista_->clear();
    for (int i = 0; i < static_cast<int>(mozos_.size()); ++i) {
        if (!consulta.isEmpty() && !plegado(mozos_[i].nombre).contains(consulta)) continue;
        auto* fila = new QListWidgetItem(QString::fromStdString(mozos_[i].nombre), lista_);
        // Under a filter the row number differs from the vector index: if only waiter 4 matches,
        // row 0 carries 4.
        fila->setData(ROL_INDICE, i);
    }
    if (lista_->count() > 0) lista_->setCurrentRow(0);
}

void SeleccionarMozoDialog::aceptar() {
    const QListWidgetItem* fila = lista_->currentItem();
    // With no match there is no current row, so the dialog stays open.
    if (!fila) return;
    mozo_id_ = mozos_[static_cast<std::size_t>(fila->data(ROL_INDICE).toInt())].id;
    accept();
}

void SeleccionarMozoDialog::reject() {
    mozo_id_.reset();
    QDialog::reject();
}

}  // namespace varnel
