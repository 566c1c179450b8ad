#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/entities/forma_pago.h"
#include "domain/value_objects/decimal.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace varnel {

class SpinDecimal;

// What the payment-method form answers.
struct DatosFormaPago {
    QString nombre;  // trimmed
    TipoAplicacionPago tipo_aplicacion = TipoAplicacionPago::EFECTIVO;
    // (count, coefficient) in table order; empty unless "credito".
    std::vector<std::pair<int, Decimal>> cuotas;
};

// Create (no `forma_pago`) or edit form of a payment method: name, application type and, for
// "Crédito", the instalment plan. Only a blank name keeps it open.
class FormaPagoFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormaPagoFormDialog(const std::optional<FormaPago>& forma_pago, QWidget* parent = nullptr);

    DatosFormaPago datos() const;

    QLineEdit* nombre_input() const { return nombre_; }
    QComboBox* tipo_combo() const { return tipo_; }
    QWidget* seccion_cuotas() const { return seccion_cuotas_; }
    QTableWidget* tabla_cuotas() const { return tabla_; }
    QSpinBox* cantidad_input() const { return cantidad_; }
    SpinDecimal* coeficiente_input() const { return coeficiente_; }
    QPushButton* boton_agregar() const { return agregar_; }
    QPushButton* boton_quitar() const { return quitar_; }
    QPushButton* boton_ok() const;

private:
    TipoAplicacionPago tipo_elegido() const;
    void agregar_fila(int cantidad, const Decimal& coeficiente);
    void agregar_cuota();
    void quitar_cuota();
    void aceptar();

    QLineEdit* nombre_;
    QComboBox* tipo_;
    QWidget* seccion_cuotas_;
    QTableWidget* tabla_;
    QSpinBox* cantidad_;
    SpinDecimal* coeficiente_;
    QPushButton* agregar_;
    QPushButton* quitar_;
    QDialogButtonBox* botones_;
};

}  // namespace varnel
