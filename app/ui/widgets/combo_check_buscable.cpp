/*
 * Lets the user tick several items from a searchable pop-up while a read-only line sums up the
 * choice. The ticks live in the list widget alone; ids_marcados reads them back and resumen
 * derives the text from them. The event filter on the line turns clicks and some keys into abrir,
 * and whatever changes the ticks has to be followed by actualizar_resumen, or the line goes stale.
 */
#include "ui/widgets/combo_check_buscable.h"

#include <algorithm>

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "ui/widgets/lista_checkable.h"

namespace varnel {

ComboCheckBuscable::ComboCheckBuscable(const std::vector<std::pair<int64_t, QString>>& items,
                                       QString resumen_ninguno, QString resumen_todos, const QString& placeholder,
                                       QWidget* parent)
    : QWidget(parent),
      items_(items),
      resumen_ninguno_(std::move(resumen_ninguno)),
      resumen_todos_(std::move(resumen_todos)) {
    auto* disposicion = new QHBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    linea_ = new QLineEdit(this);
    linea_->setReadOnly(true);
    linea_->setCursor(Qt::PointingHandCursor);
    linea_->installEventFilter(this);
    disposicion->addWidget(linea_);
    // Focus given to the whole widget lands on the line, where the event filter sees the opening
    // keys.
    setFocusProxy(linea_);

    // Qt::Popup makes the frame a window of its own that closes on a click outside it, though this
    // widget still owns it.
    panel_ = new QFrame(this, Qt::Popup);
    panel_->setFrameShape(QFrame::StyledPanel);
    auto* contenido = new QVBoxLayout(panel_);
    contenido->setContentsMargins(6, 6, 6, 6);
    contenido->setSpacing(6);
    busqueda_ = new QLineEdit(panel_);
    busqueda_->setPlaceholderText(placeholder);
    busqueda_->setClearButtonEnabled(true);
    lista_ = _lista_checkable(items_, panel_);
    lista_->setMaximumHeight(220);
    contenido->addWidget(busqueda_);
    contenido->addWidget(lista_);

    connect(busqueda_, &QLineEdit::textChanged, this, [this](const QString& texto) { _filtrar_lista(lista_, texto); });
    connect(lista_, &QListWidget::itemClicked, this, &ComboCheckBuscable::actualizar_resumen);
    actualizar_resumen();
}

std::vector<int64_t> ComboCheckBuscable::ids_marcados() const { return _ids_marcados(lista_); }

void ComboCheckBuscable::marcar(const std::vector<int64_t>& ids) {
    _marcar(lista_, ids);
    // Ticks set from code raise no itemClicked, so the summary is refreshed here.
    actualizar_resumen();
}

// The order of the tests matters: with a single item that is ticked, the "all" text wins over the
// item's name, and with no items at all the "none" text is used.
QString ComboCheckBuscable::resumen() const {
    const std::vector<int64_t> ids = ids_marcados();
    if (ids.empty()) return resumen_ninguno_;
    if (ids.size() == items_.size()) return resumen_todos_;
    if (ids.size() == 1) {
        const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& i) { return i.first == ids[0]; });
        if (it != items_.end()) return it->second;
    }
    return QString::number(ids.size()) + QStringLiteral(" seleccionados");
}

void ComboCheckBuscable::abrir() {
    // The panel is as wide as the line but at least 240: a line of 180 opens a panel of 240, one
    // of 400 a panel of 400.
    panel_->setFixedWidth(std::max(width(), 240));
    panel_->adjustSize();
    // As a window the panel is placed in screen coordinates, hence the mapping of the line's lower
    // left corner.
    panel_->move(mapToGlobal(QPoint(0, height())));
    panel_->show();
    busqueda_->setFocus(Qt::PopupFocusReason);
    busqueda_->selectAll();
}

void ComboCheckBuscable::actualizar_resumen() {
    linea_->setText(resumen());
    // Shows the start of a summary too long for the line, not its end.
    linea_->setCursorPosition(0);
}

bool ComboCheckBuscable::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == linea_ && isEnabled() && evento->type() == QEvent::MouseButtonPress) {
        abrir();
        return true;
    }
    if (objeto == linea_ && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Space || tecla == Qt::Key_Down || tecla == Qt::Key_F4) {
            abrir();
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

}  // namespace varnel
