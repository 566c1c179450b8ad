#pragma once

#include <optional>

#include <QDialog>

#include "domain/entities/producto.h"
#include "domain/value_objects/decimal.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace varnel {

// The quick edit of one product's cost and sale price, with the margin and a percent change
// linked to them. Values are plain decimals with a point, halves rounded to even.
class EditarPrecioProductoDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditarPrecioProductoDialog(const Producto& producto, QWidget* parent = nullptr);

    // After acceptance: the two prices; an empty field gives 0.
    Decimal precio_costo() const;
    Decimal precio_venta() const;

    QLineEdit* campo_costo() const { return costo_; }
    QLineEdit* campo_margen() const { return margen_; }
    QLineEdit* campo_venta() const { return venta_; }
    QLineEdit* campo_porcentaje() const { return porcentaje_; }
    QRadioButton* aumentar() const { return aumentar_; }
    QRadioButton* disminuir() const { return disminuir_; }
    QPushButton* boton_aplicar() const { return aplicar_; }
    QPushButton* boton_ok() const { return ok_; }

    void accept() override;

private:
    void recalcular_venta();
    void recalcular_margen();
    void aplicar_porcentaje();
    void refrescar_ok();

    QLineEdit* costo_;
    QLineEdit* margen_;
    QLineEdit* venta_;
    QLineEdit* porcentaje_;
    QRadioButton* aumentar_;
    QRadioButton* disminuir_;
    QPushButton* aplicar_;
    QPushButton* ok_;
    std::optional<Decimal> costo_inicial_;
    std::optional<Decimal> venta_inicial_;
};

// The value of a price field: its trimmed text as a decimal; none when empty or not a number.
std::optional<Decimal> valor_de_campo(const QString& texto);

}  // namespace varnel
