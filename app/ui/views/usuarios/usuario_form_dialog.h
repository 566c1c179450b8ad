#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/entities/rol.h"
#include "domain/entities/usuario.h"
#include "domain/value_objects/decimal.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace varnel {

// Create (no `usuario`) or edit form of a user. OK checks the fields and closes as accepted.
class UsuarioFormDialog : public QDialog {
    Q_OBJECT
public:
    UsuarioFormDialog(const std::vector<Rol>& roles, const std::optional<Usuario>& usuario = std::nullopt,
                      QWidget* parent = nullptr, bool rol_editable = true);

    QString username() const;            // trimmed
    QString password() const;            // as typed
    QString nombre_completo() const;     // trimmed
    std::optional<int64_t> rol_id() const;
    Decimal tope_descuento() const;      // the valid value, else 0
    QString codigo_supervisor() const;   // trimmed, empty when blank
    bool quitar_codigo_supervisor() const;

    QLineEdit* username_input() const { return username_; }
    QLineEdit* password_input() const { return password_; }
    QLineEdit* nombre_input() const { return nombre_; }
    QComboBox* rol_combo() const { return rol_; }
    QLineEdit* tope_input() const { return tope_; }
    QLineEdit* codigo_input() const { return codigo_; }
    // Present only on edit of a user that has a code.
    QCheckBox* quitar_codigo_check() const { return quitar_; }
    QPushButton* boton_ok() const;

private:
    void aceptar();

    bool creando_;
    QLineEdit* username_;
    QLineEdit* password_;
    QLineEdit* nombre_;
    QComboBox* rol_;
    QLineEdit* tope_;
    QLineEdit* codigo_;
    QCheckBox* quitar_ = nullptr;
    QDialogButtonBox* botones_;
};

}  // namespace varnel
