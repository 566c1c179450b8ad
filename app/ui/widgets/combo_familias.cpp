/*
 * Offers a combo box whose rows are check boxes, with a first row that stands for all families.
 * The model's check states are the only record of the choice: ids_marcados reads them, marcar and
 * alternar write them, and both writers end in derivar, which recomputes row 0 and the summary in
 * the line edit. The event filter takes over mouse and keyboard, so that picking a row toggles it
 * and leaves the list open.
 */
#include "ui/widgets/combo_familias.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace varnel {

namespace {

// Holds the family id on each row from 1 on; row 0 has none, which is why the loops over families
// start at 1.
constexpr int ROL_ID = Qt::UserRole + 1;

bool tildado(const QStandardItem* item) { return item->checkState() == Qt::Checked; }

}  // namespace

ComboFamilias::ComboFamilias(const std::vector<std::pair<int64_t, QString>>& familias, QWidget* parent)
    : QComboBox(parent), modelo_(new QStandardItemModel(this)) {
    const auto agregar = [this](const QString& texto) {
        auto* item = new QStandardItem(texto);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        modelo_->appendRow(item);
        return item;
    };
    agregar(QStringLiteral("Todas las familias"));
    for (const auto& [id, nombre] : familias) agregar(nombre)->setData(QVariant::fromValue<qlonglong>(id), ROL_ID);
    setModel(modelo_);
    // The combo's own menu-like delegate draws no box for an unticked row.
    view()->setItemDelegate(new QStyledItemDelegate(view()));
    // An editable combo has a line edit whose text can differ from the current row, which is what
    // lets it show the summary; read-only keeps the user from typing there.
    setEditable(true);
    lineEdit()->setReadOnly(true);
    lineEdit()->setCursor(Qt::PointingHandCursor);
    setCursor(Qt::PointingHandCursor);
    lineEdit()->installEventFilter(this);
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    // Moving through the rows with the keyboard must not replace the summary.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { lineEdit()->setText(resumen()); });
    // Runs last because it writes to the line edit that setEditable creates and needs the rows in
    // place.
    derivar();
}

std::vector<int64_t> ComboFamilias::ids_marcados() const {
    std::vector<int64_t> ids;
    for (int fila = 1; fila < modelo_->rowCount(); ++fila) {
        const QStandardItem* item = modelo_->item(fila);
        if (tildado(item)) ids.push_back(item->data(ROL_ID).toLongLong());
    }
    return ids;
}

// Replaces the whole choice: families not in ids lose their tick, and ids that match no row are
// ignored.
void ComboFamilias::marcar(const std::vector<int64_t>& ids) {
    for (int fila = 1; fila < modelo_->rowCount(); ++fila) {
        QStandardItem* item = modelo_->item(fila);
        const bool incluida = std::find(ids.begin(), ids.end(), item->data(ROL_ID).toLongLong()) != ids.end();
        item->setCheckState(incluida ? Qt::Checked : Qt::Unchecked);
    }
    derivar();
}

QString ComboFamilias::resumen() const {
    const std::vector<int64_t> ids = ids_marcados();
    const int familias = modelo_->rowCount() - 1;
    if (ids.empty()) return QStringLiteral("Ninguna (sin restricción de familia)");
    // Tested before the single-family case, so a list with one family, ticked, reads as all of
    // them.
    if (static_cast<int>(ids.size()) == familias) return QStringLiteral("Todas las familias");
    if (ids.size() == 1) {
        for (int fila = 1; fila < modelo_->rowCount(); ++fila) {
            if (tildado(modelo_->item(fila))) return modelo_->item(fila)->text();
        }
    }
    return QString::number(ids.size()) + QStringLiteral(" familias seleccionadas");
}

// Toggling row 0 copies its new state to every family. With two of three families ticked row 0 is
// unticked, so toggling it ticks all three, and toggling it again clears them.
void ComboFamilias::alternar(int fila) {
    // A view without a current row passes -1 here.
    if (fila < 0 || fila >= modelo_->rowCount()) return;
    QStandardItem* item = modelo_->item(fila);
    const Qt::CheckState nuevo = tildado(item) ? Qt::Unchecked : Qt::Checked;
    item->setCheckState(nuevo);
    if (fila == 0) {
        for (int f = 1; f < modelo_->rowCount(); ++f) modelo_->item(f)->setCheckState(nuevo);
    }
    derivar();
}

void ComboFamilias::derivar() {
    const int familias = modelo_->rowCount() - 1;
    // Without the test for familias > 0, an empty list would compare 0 with 0 and tick the first
    // row.
    const bool todas = familias > 0 && static_cast<int>(ids_marcados().size()) == familias;
    modelo_->item(0)->setCheckState(todas ? Qt::Checked : Qt::Unchecked);
    lineEdit()->setText(resumen());
}

bool ComboFamilias::eventFilter(QObject* objeto, QEvent* evento) {
    // Opened on the release, so that no release reaches the pop-up just shown and closes it.
    if (objeto == lineEdit() && evento->type() == QEvent::MouseButtonPress) return true;
    if (objeto == lineEdit() && evento->type() == QEvent::MouseButtonRelease) {
        showPopup();
        return true;
    }
    if (objeto == view()->viewport()) {
        // The press is swallowed too, so that the view never starts a selection of its own.
        if (evento->type() == QEvent::MouseButtonPress) return true;
        // The toggle happens on the release, which is then kept from the combo's own handling;
        // that would take the row as the choice and close the list.
        if (evento->type() == QEvent::MouseButtonRelease) {
            const auto* raton = static_cast<QMouseEvent*>(evento);
            const QModelIndex indice = view()->indexAt(raton->position().toPoint());
            if (indice.isValid()) alternar(indice.row());
            return true;
        }
    }
    if (objeto == view() && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        // These keys toggle the current row instead of choosing it and closing; other keys, such
        // as the arrows and Escape, keep their usual effect.
        if (tecla == Qt::Key_Space || tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            alternar(view()->currentIndex().row());
            return true;
        }
    }
    return QComboBox::eventFilter(objeto, evento);
}

}  // namespace varnel
