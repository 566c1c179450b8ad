#pragma once

#include <QDialog>
#include <QString>

#include "domain/entities/compra.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace varnel {

// The purchase as printable HTML, every value escaped.
QString html_resumen_compra(const Compra& compra, const QString& proveedor);

// Read-only summary of one purchase; "Imprimir" opens the print preview of html_resumen_compra.
class CompraResumenDialog : public QDialog {
    Q_OBJECT
public:
    CompraResumenDialog(Compra compra, QString proveedor, QWidget* parent = nullptr);

    QLabel* cabecera() const { return cabecera_; }
    QTableWidget* tabla() const { return tabla_; }
    QLabel* total() const { return total_; }
    QPushButton* boton_imprimir() const { return imprimir_; }

private:
    void imprimir();

    Compra compra_;
    QString proveedor_;
    QLabel* cabecera_;
    QTableWidget* tabla_;
    QLabel* total_;
    QPushButton* imprimir_;
};

}  // namespace varnel
