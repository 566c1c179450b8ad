/*
 * Offers a menu of checkable options and sums up the ticks in the button's text. The ticks live in
 * the menu's actions; opciones_ points to the option actions alone, so the separator and the
 * management entry never enter a selection or a count. A click triggers an action, which renews
 * the text and emits cambiado, while setChecked from code does not emit triggered and so stays
 * silent.
 */
#include "ui/widgets/filtro_multiple_boton.h"

#include <QMouseEvent>

namespace varnel {

namespace {

// Menu that toggles a checkable entry on click and stays open.
class MenuMultiple : public QMenu {
public:
    using QMenu::QMenu;

protected:
    // trigger() flips the tick and emits triggered; returning without the base handler is what
    // keeps the menu open. Other entries, such as the management one, go to the base class and
    // close it as usual.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QAction* accion = actionAt(e->position().toPoint());
        if (accion != nullptr && accion->isEnabled() && accion->isCheckable()) {
            accion->trigger();
            return;
        }
        QMenu::mouseReleaseEvent(e);
    }
};

}  // namespace

FiltroMultipleBoton::FiltroMultipleBoton(const QString& etiqueta, QWidget* parent)
    : QPushButton(etiqueta, parent), etiqueta_(etiqueta), menu_(new MenuMultiple(this)) {
    setMenu(menu_);
}

void FiltroMultipleBoton::establecer_opciones(const QList<Opcion>& opciones) {
    // Taken before clear(), which deletes the actions that opciones_ still points to.
    const QList<QVariant> antes = seleccionados();
    menu_->clear();
    opciones_.clear();
    // clear() deleted these two as well; texto_abm_ survives, so the entry can be added again
    // below the new options.
    accion_abm_ = nullptr;
    separador_abm_ = nullptr;
    for (const auto& [id, nombre] : opciones) {
        QAction* accion = menu_->addAction(nombre);
        accion->setCheckable(true);
        accion->setData(id);
        accion->setChecked(antes.contains(id));
        connect(accion, &QAction::triggered, this, [this] {
            renovar_texto();
            emit cambiado();
        });
        opciones_.append(accion);
    }
    if (!texto_abm_.isEmpty()) agregar_accion_abm();
    renovar_texto();
}

void FiltroMultipleBoton::establecer_accion_abm(const QString& texto) {
    texto_abm_ = texto;
    if (accion_abm_ != nullptr) {
        menu_->removeAction(separador_abm_);
        menu_->removeAction(accion_abm_);
        delete separador_abm_;
        delete accion_abm_;
        accion_abm_ = nullptr;
        separador_abm_ = nullptr;
    }
    if (!texto_abm_.isEmpty()) agregar_accion_abm();
}

void FiltroMultipleBoton::agregar_accion_abm() {
    separador_abm_ = menu_->addSeparator();
    accion_abm_ = menu_->addAction(texto_abm_);
    connect(accion_abm_, &QAction::triggered, this, &FiltroMultipleBoton::administrar);
}

QList<QVariant> FiltroMultipleBoton::seleccionados() const {
    QList<QVariant> ids;
    for (const QAction* a : opciones_) {
        if (a->isChecked()) ids.append(a->data());
    }
    return ids;
}

void FiltroMultipleBoton::limpiar() {
    bool habia = false;
    for (QAction* a : opciones_) {
        // The old state has to be noted before the tick is removed, or the signal below would
        // never be sent.
        habia = habia || a->isChecked();
        a->setChecked(false);
    }
    if (!habia) return;
    renovar_texto();
    emit cambiado();
}

// With the label "Rubro": no tick shows "Rubro", one tick shows that option's name, three ticks
// show "Rubro (3)".
void FiltroMultipleBoton::renovar_texto() {
    QList<const QAction*> tildadas;
    for (const QAction* a : opciones_) {
        if (a->isChecked()) tildadas.append(a);
    }
    if (tildadas.isEmpty()) {
        setText(etiqueta_);
    } else if (tildadas.size() == 1) {
        setText(tildadas.front()->text());
    } else {
        setText(QStringLiteral("%1 (%2)").arg(etiqueta_).arg(tildadas.size()));
    }
}

}  // namespace varnel
