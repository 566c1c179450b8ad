/*
 * Gives search fields their keyboard behaviour through event filters installed on the field. One
 * filter turns Esc into clearing the text, the other hands navigation keys to the result view.
 * Whatever a filter does not handle continues to the field as usual.
 */
#include "ui/atajos.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace varnel {

FiltroEscapeLimpia::FiltroEscapeLimpia(QLineEdit* campo) : QObject(campo), campo_(campo) {}

bool FiltroEscapeLimpia::eventFilter(QObject* objeto, QEvent* evento) {
    const auto tipo = evento->type();
    if (objeto != campo_ || (tipo != QEvent::ShortcutOverride && tipo != QEvent::KeyPress)) {
        return QObject::eventFilter(objeto, evento);
    }
    auto* tecla = static_cast<QKeyEvent*>(evento);
    if (tecla->key() != Qt::Key_Escape || campo_->text().isEmpty()) {
        return QObject::eventFilter(objeto, evento);
    }
    // Qt asks with ShortcutOverride before it fires a shortcut. Accepting makes Esc arrive as an
    // ordinary KeyPress, where the clearing happens; otherwise a window shortcut on Esc would take
    // the key.
    if (tipo == QEvent::ShortcutOverride) {
        evento->accept();
        return true;
    }
    campo_->clear();
    // Clearing by program emits neither signal; the screens search again on them.
    emit campo_->textEdited(QString());
    emit campo_->returnPressed();
    return true;
}

FiltroNavegarLista::FiltroNavegarLista(QLineEdit* campo, QAbstractItemView* vista)
    : QObject(vista), campo_(campo), vista_(vista) {}

bool FiltroNavegarLista::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto != campo_ || evento->type() != QEvent::KeyPress) return QObject::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    const auto modificadores = tecla->modifiers();
    // Keypad arrows carry their own modifier and are let in; combinations such as Shift+Home stay
    // with the field for selecting text.
    if (modificadores != Qt::NoModifier && modificadores != Qt::KeypadModifier) {
        return QObject::eventFilter(objeto, evento);
    }
    switch (tecla->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            break;
        case Qt::Key_Home:
            // Home goes to the list only once the cursor is at the start, and End only at the end.
            // With "pan" and the cursor at 3, End moves the list and Home moves the cursor.
            if (campo_->cursorPosition() != 0) return QObject::eventFilter(objeto, evento);
            break;
        case Qt::Key_End:
            if (campo_->cursorPosition() != campo_->text().size()) return QObject::eventFilter(objeto, evento);
            break;
        default:
            return QObject::eventFilter(objeto, evento);
    }
    auto* modelo = vista_->model();
    // With no results the key is still consumed, so it does nothing in the field either.
    if (modelo == nullptr || modelo->rowCount(vista_->rootIndex()) == 0) return true;
    QKeyEvent copia(QEvent::KeyPress, tecla->key(), modificadores, tecla->text(), tecla->isAutoRepeat(),
                    ushort(tecla->count()));
    // sendEvent delivers before returning, so an event on the stack is enough.
    QCoreApplication::sendEvent(vista_, &copia);
    return true;
}

void limpiar_con_escape(QLineEdit* campo) { campo->installEventFilter(new FiltroEscapeLimpia(campo)); }

void navegar_lista_con_flechas(QLineEdit* campo, QAbstractItemView* vista) {
    campo->installEventFilter(new FiltroNavegarLista(campo, vista));
}

}  // namespace varnel
