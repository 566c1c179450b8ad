#pragma once

#include <optional>

#include <QDialog>
#include <QString>

#include "domain/entities/proveedor.h"
#include "services/proveedor_service.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace varnel {

// One form for a new supplier (`proveedor` empty, `codigo_sugerido` proposed) or an existing one.
// OK with a blank name warns and stays open.
class ProveedorFormDialog : public QDialog {
    Q_OBJECT
public:
    ProveedorFormDialog(const std::optional<Proveedor>& proveedor, QWidget* parent = nullptr,
                        const std::optional<QString>& codigo_sugerido = std::nullopt);

    // Trimmed; blank optional texts as empty.
    DatosProveedor datos() const;

    QLineEdit* codigo_input() const { return codigo_; }
    QLineEdit* razon_social_input() const { return razon_social_; }
    QLineEdit* cuit_input() const { return cuit_; }
    QComboBox* condicion_iva_combo() const { return condicion_; }
    QComboBox* tipo_combo() const { return tipo_; }
    QLineEdit* telefono_input() const { return telefono_; }
    QLineEdit* direccion_input() const { return direccion_; }
    QPushButton* boton_ok() const;

private:
    void aceptar();

    QLineEdit* codigo_;
    QLineEdit* razon_social_;
    QLineEdit* cuit_;
    QComboBox* condicion_;
    QComboBox* tipo_;
    QLineEdit* telefono_;
    QLineEdit* direccion_;
    QDialogButtonBox* botones_;
};

}  // namespace varnel
