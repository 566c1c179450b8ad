#pragma once

#include <optional>
#include <tuple>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/entities/forma_pago.h"
#include "domain/entities/pago.h"
#include "domain/value_objects/dinero.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace varnel {

// One payment of a split bill: equal parts of the balance or a free amount, with its payment
// method and whether a receipt is printed. Stores nothing; the caller reads resultado().
class DividirCuentaDialog : public QDialog {
    Q_OBJECT
public:
    DividirCuentaDialog(const Dinero& total, const Dinero& saldo, std::vector<FormaPago> formas_pago,
                        QWidget* parent = nullptr);

    // (payment, method name, receipt wanted) once accepted; none otherwise.
    std::optional<std::tuple<Pago, QString, bool>> resultado() const { return resultado_; }

    // The balance divided into `partes`, to the cent with halves going up.
    static Dinero parte(const Dinero& saldo, int partes);

    QRadioButton* opcion_partes() const { return partes_iguales_; }
    QRadioButton* opcion_monto() const { return monto_libre_; }
    QSpinBox* campo_partes() const { return partes_; }
    QLabel* etiqueta_parte() const { return parte_; }
    QLineEdit* campo_monto() const { return monto_; }
    QComboBox* combo_forma() const { return forma_; }
    QCheckBox* casilla_recibo() const { return recibo_; }
    QLabel* etiqueta_ya_pagado() const { return ya_pagado_; }
    QLabel* etiqueta_saldo() const { return saldo_texto_; }
    QPushButton* boton_cobrar() const { return cobrar_; }

    void accept() override;

private:
    void al_cambiar_modo();
    void actualizar_parte();

    Dinero saldo_;
    std::vector<FormaPago> formas_;
    std::optional<std::tuple<Pago, QString, bool>> resultado_;

    QLabel* ya_pagado_ = nullptr;
    QLabel* saldo_texto_ = nullptr;
    QRadioButton* partes_iguales_;
    QRadioButton* monto_libre_;
    QSpinBox* partes_;
    QLabel* parte_;
    QLineEdit* monto_;
    QComboBox* forma_;
    QCheckBox* recibo_;
    QPushButton* cobrar_;
};

}  // namespace varnel
