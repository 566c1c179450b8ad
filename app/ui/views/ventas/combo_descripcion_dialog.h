#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace varnel {

// The large popup with the description of a combo product just added to the cart.
class ComboDescripcionDialog : public QDialog {
    Q_OBJECT
public:
    ComboDescripcionDialog(const QString& nombre_producto, const QString& descripcion, QWidget* parent = nullptr);

    QLabel* etiqueta_nombre() const { return nombre_; }
    QLabel* etiqueta_descripcion() const { return descripcion_; }
    QPushButton* boton_ok() const { return ok_; }

private:
    QLabel* nombre_;
    QLabel* descripcion_;
    QPushButton* ok_;
};

}  // namespace varnel
