#pragma once

#include <optional>

#include <QDialog>

#include "domain/value_objects/decimal.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace varnel {

// Asks for a manual discount on the whole sale, as a percentage or a fixed amount; 0 removes it.
class DescuentoGeneralDialog : public QDialog {
    Q_OBJECT
public:
    DescuentoGeneralDialog(const Decimal& porcentaje_actual, QWidget* parent = nullptr,
                           std::optional<Decimal> monto_actual = std::nullopt);

    bool es_monto_fijo() const;
    // The values read as typed (trimmed, "," as "."); 0 for an empty or unreadable field.
    Decimal monto() const;
    Decimal porcentaje() const;

    QComboBox* combo_tipo() const { return tipo_; }
    QLineEdit* campo_porcentaje() const { return porcentaje_; }
    QLineEdit* campo_monto() const { return monto_; }
    QPushButton* boton_aplicar() const { return aplicar_; }

    void accept() override;

private:
    void mostrar_fila_del_tipo();

    QComboBox* tipo_;
    QLineEdit* porcentaje_;
    QLineEdit* monto_;
    QFormLayout* form_;
    QPushButton* aplicar_;
};

}  // namespace varnel
