#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace varnel {

class CampoMonto;

// What the movement form gives back.
struct DatosMovimientoCaja {
    QString tipo;     // "ingreso" or "egreso"
    QString monto;    // plain decimal text: "1500.5"
    QString motivo;   // trimmed
};

// The form of a manual cash income or expense. "Registrar" checks the amount, then the reason.
class MovimientoCajaDialog : public QDialog {
    Q_OBJECT
public:
    explicit MovimientoCajaDialog(QWidget* parent = nullptr);

    DatosMovimientoCaja datos() const;

    QComboBox* tipo_combo() const { return tipo_; }
    CampoMonto* monto_input() const { return monto_; }
    QLineEdit* motivo_input() const { return motivo_; }
    QPushButton* boton_registrar() const;

private:
    void registrar();

    QComboBox* tipo_;
    CampoMonto* monto_;
    QLineEdit* motivo_;
    QDialogButtonBox* botones_;
};

}  // namespace varnel
