#pragma once

#include <vector>

#include <QDialog>

#include "services/precio_masivo_service.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace varnel {

// The confirmation table of a mass change: every changed candidate with its prices in a
// point-decimal form. Accepted by "Confirmar cambio"; reads and writes nothing.
class PreciosMasivosPreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreciosMasivosPreviewDialog(const std::vector<VistaPreviaPrecio>& preview, QWidget* parent = nullptr);

    QLabel* resumen() const { return resumen_; }
    QTableWidget* tabla() const { return tabla_; }
    QPushButton* confirmar() const { return confirmar_; }
    QPushButton* cancelar() const { return cancelar_; }

private:
    QLabel* resumen_;
    QTableWidget* tabla_;
    QPushButton* confirmar_;
    QPushButton* cancelar_;
};

// "$ 1,234.56": the point-decimal amount of this dialog.
QString monto_punto(const Decimal& monto);
// "+12.50%", "-3.00%"; "—" when the current price is 0.
QString variacion_punto(const Decimal& actual, const Decimal& nuevo);

}  // namespace varnel
