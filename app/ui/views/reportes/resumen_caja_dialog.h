#pragma once

#include <QDialog>

#include "domain/entities/reportes.h"

class QLabel;
class QPushButton;

namespace varnel {

// "+ 0.00" / "- 150.00": the sign ("+" for zero or more), a blank and the absolute value with two
// decimals and a decimal point.
QString texto_diferencia_cierre(const Dinero& diferencia);

// Read-only summary of one cash register, with the offer to print its closing receipt again.
// Shows only what it is given; the opener connects solicitar_reimprimir.
class ResumenCajaDialog : public QDialog {
    Q_OBJECT
public:
    explicit ResumenCajaDialog(const ResumenCierreCaja& resumen, QWidget* parent = nullptr);

    QLabel* titulo() const { return titulo_; }
    QLabel* tiempos() const { return tiempos_; }
    QLabel* diferencia() const { return diferencia_; }
    QPushButton* boton_reimprimir() const { return reimprimir_; }
    QPushButton* boton_cerrar() const { return cerrar_; }

signals:
    void solicitar_reimprimir();

private:
    QLabel* titulo_ = nullptr;
    QLabel* tiempos_ = nullptr;
    QLabel* diferencia_ = nullptr;
    QPushButton* reimprimir_ = nullptr;
    QPushButton* cerrar_ = nullptr;
};

}  // namespace varnel
