#pragma once

#include <cstdint>
#include <vector>

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;

namespace varnel {

// One movement of the history, every text already formatted.
struct FilaHistorialStock {
    int64_t movimiento_id = 0;
    QString fecha;
    QString tipo;
    QString motivo;
    QString cantidad;          // signed
    QString stock_resultante;  // "—" when none
    QString usuario;
    bool anulable = false;
};

// The stock movements of one product, newest first, from which one movement can be annulled.
// "Anular movimiento" is enabled only while the chosen row is annullable.
class HistorialMovimientosStockDialog : public QDialog {
    Q_OBJECT
public:
    HistorialMovimientosStockDialog(const QString& producto_nombre, const std::vector<FilaHistorialStock>& filas,
                                    QWidget* parent = nullptr);

    // Replaces the rows; afterwards no row is chosen.
    void refrescar(const std::vector<FilaHistorialStock>& filas);

    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_anular() const { return anular_; }

signals:
    void solicitar_anular(qint64 movimiento_id);

private:
    // The chosen row's index, or -1.
    int fila_elegida() const;
    void actualizar_boton();

    QTableWidget* tabla_;
    QPushButton* anular_;
    std::vector<FilaHistorialStock> filas_;
};

}  // namespace varnel
