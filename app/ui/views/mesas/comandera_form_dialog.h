#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "domain/entities/comandera.h"
#include "services/comandera_service.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace varnel {

// The code pages offered, in this order.
inline constexpr std::array<const char*, 5> _CODEPAGES{"cp850", "cp437", "cp1252", "cp858", "utf-8"};

// The kitchen printer form: a new station (no `comandera`) with the suggested code, or an edit
// form. The printer list offers the installed printers, the record's own first when it is not
// among them; both lists stay editable.
class ComanderaFormDialog : public QDialog {
    Q_OBJECT
public:
    ComanderaFormDialog(const std::optional<QString>& codigo_sugerido, const QStringList& impresoras,
                        const std::optional<Comandera>& comandera, QWidget* parent = nullptr);

    // Trimmed; no description when empty, "cp850" for an empty code page.
    DatosComandera datos() const;

    QLineEdit* nombre_input() const { return nombre_; }
    QLineEdit* codigo_input() const { return codigo_; }
    QLineEdit* descripcion_input() const { return descripcion_; }
    QComboBox* impresora_combo() const { return impresora_; }
    QComboBox* codepage_combo() const { return codepage_; }
    QCheckBox* general_check() const { return general_; }
    QPushButton* boton_ok() const;

private:
    void _validar_y_aceptar();

    QLineEdit* nombre_;
    QLineEdit* codigo_;
    QLineEdit* descripcion_;
    QComboBox* impresora_;
    QComboBox* codepage_;
    QCheckBox* general_;
    QDialogButtonBox* botones_;
};

}  // namespace varnel
