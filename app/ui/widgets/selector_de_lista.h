#pragma once

#include <functional>

#include <QString>

class QDialog;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace varnel {

// The parts of a dialog that picks one row of a list by typing.
struct PartesSelector {
    QLineEdit* busqueda;
    QListWidget* lista;
    QPushButton* ok;
};

// Lays `dialogo` out as such a picker, top to bottom: the search field (placeholder, search icon
// in "#475569" at its start, the arrow keys moving the list) with, beside it, the widget that
// `junto_a_busqueda` makes (may be empty), the list, then OK (the default button) and Cancel.
// Each change of the text calls `filtrar`; OK or a double click calls `aceptar`; Cancel rejects.
PartesSelector armar_selector_de_lista(QDialog* dialogo, const QString& placeholder,
                                       const std::function<QWidget*()>& junto_a_busqueda,
                                       std::function<void()> filtrar, std::function<void()> aceptar);

}  // namespace varnel
