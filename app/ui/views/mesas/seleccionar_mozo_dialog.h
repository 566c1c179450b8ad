#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QDialog>

#include "domain/entities/mozo.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace varnel {

// Picks one of the active waiters it is given, by name, with a search field: sorted by name
// regardless of case, filtered by the case-folded text anywhere in the name.
class SeleccionarMozoDialog : public QDialog {
    Q_OBJECT
public:
    explicit SeleccionarMozoDialog(std::vector<Mozo> mozos, QWidget* parent = nullptr);

    // The waiter chosen; none until the dialog is accepted.
    std::optional<int64_t> mozo_id() const { return mozo_id_; }

    QLineEdit* busqueda() const { return busqueda_; }
    QListWidget* lista() const { return lista_; }
    QPushButton* boton_ok() const { return ok_; }

    void reject() override;

private:
    void filtrar();
    void aceptar();

    std::vector<Mozo> mozos_;
    std::optional<int64_t> mozo_id_;
    QLineEdit* busqueda_;
    QListWidget* lista_;
    QPushButton* ok_;
};

}  // namespace varnel
