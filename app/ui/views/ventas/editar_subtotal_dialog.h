#pragma once

#include <QDialog>
#include <QString>

#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

class QPushButton;

namespace varnel {

class CampoMonto;

// Asks for the subtotal a cart line should have; the caller derives the quantity from it.
class EditarSubtotalDialog : public QDialog {
    Q_OBJECT
public:
    EditarSubtotalDialog(const QString& nombre_producto, const Dinero& precio_unitario, const Dinero& subtotal_actual,
                         QWidget* parent = nullptr);

    Decimal subtotal() const;

    CampoMonto* campo_subtotal() const { return subtotal_; }
    QPushButton* boton_aplicar() const { return aplicar_; }

    void accept() override;

private:
    CampoMonto* subtotal_;
    QPushButton* aplicar_;
};

}  // namespace varnel
