#pragma once

#include <optional>

#include <QDialog>
#include <QString>

#include "domain/entities/mozo.h"

class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace varnel {

// The waiter form: a new waiter (no `mozo`) with the suggested code, or an edit form whose empty
// code keeps the stored one. The code is typed masked, digits only.
class MozoFormDialog : public QDialog {
    Q_OBJECT
public:
    MozoFormDialog(const std::optional<QString>& codigo_sugerido, const std::optional<Mozo>& mozo,
                   QWidget* parent = nullptr);

    // Trimmed.
    QString nombre() const;
    QString codigo() const;

    QLineEdit* nombre_input() const { return nombre_; }
    QLineEdit* codigo_input() const { return codigo_; }
    QPushButton* boton_ok() const;

private:
    void aceptar();

    bool edicion_;
    QLineEdit* nombre_;
    QLineEdit* codigo_;
    QDialogButtonBox* botones_;
};

}  // namespace varnel
