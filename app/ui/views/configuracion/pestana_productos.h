#pragma once

#include <array>
#include <optional>
#include <utility>

#include <QString>
#include <QWidget>

#include "domain/config/secciones.h"

class QPushButton;
class QSpinBox;

namespace varnel {

class SpinDecimal;

// Why the stock bands as typed cannot be saved: the warning's title and text.
struct RechazoBandasStock {
    QString titulo;
    QString texto;
};

// Checks the bands ("bajo", "revisar", "optimo" as pairs of "Desde" and "Hasta"): a band that
// starts after it ends, then the first two bands that share a value. None when they can be saved.
std::optional<RechazoBandasStock> revisar_bandas_stock(const std::array<std::pair<int, int>, 3>& bandas);

// The settings tab "Productos": the stock bands ("Semáforo de stock") and the healthy margin.
class PestanaProductos : public QWidget {
    Q_OBJECT
public:
    explicit PestanaProductos(QWidget* parent = nullptr);

    void cargar_stock(const StockConfig& datos);
    void cargar_margen(const MargenConfig& datos);

    // "Desde" and "Hasta" of a band by its index in the bands' order.
    QSpinBox* desde(int banda) const { return campos_[banda].first; }
    QSpinBox* hasta(int banda) const { return campos_[banda].second; }
    SpinDecimal* margen() const { return margen_; }
    QPushButton* boton_guardar_stock() const { return guardar_stock_; }
    QPushButton* boton_guardar_margen() const { return guardar_margen_; }

signals:
    void guardar_stock(const varnel::StockConfig& datos);
    void guardar_margen(const varnel::MargenConfig& datos);

private:
    void on_guardar_stock();

    std::array<std::pair<QSpinBox*, QSpinBox*>, 3> campos_{};
    SpinDecimal* margen_;
    QPushButton* guardar_stock_;
    QPushButton* guardar_margen_;
};

}  // namespace varnel
