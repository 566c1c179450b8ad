#pragma once

#include <cstdint>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/value_objects/dinero.h"

class QLabel;
class QTableWidget;

namespace varnel {

// One payment of the breakdown, as the controller gives it.
struct FilaDetalleMedioPago {
    QString hora;  // "09:45", or "—"
    int64_t venta_id = 0;
    QString venta_texto;  // "FCB Nº 57"
    int64_t venta_numero = 0;
    Dinero monto;
    bool anulada = false;
};

// Every payment of one payment bucket of the register's sales; a double click asks for the
// sale's detail.
class DetalleMedioPagoDialog : public QDialog {
    Q_OBJECT
public:
    DetalleMedioPagoDialog(const QString& titulo, const std::vector<FilaDetalleMedioPago>& filas, const Dinero& total,
                           QWidget* parent = nullptr);

    void refrescar(const std::vector<FilaDetalleMedioPago>& filas, const Dinero& total);

    QTableWidget* tabla() const { return tabla_; }
    QLabel* total() const { return total_; }

signals:
    void solicitar_detalle_venta(qint64 venta_id);

private:
    QTableWidget* tabla_;
    QLabel* total_;
};

}  // namespace varnel
