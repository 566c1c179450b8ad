#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varnel {

// One row of the balances page.
struct FilaCuentaCorriente {
    int64_t cliente_id = 0;
    QString razon_social;
    QString documento;
    QString saldo;
};

// The "Cuentas corrientes" page: the customers with a balance, and the way to their statement.
class CuentasCorrientesView : public QWidget {
    Q_OBJECT
public:
    explicit CuentasCorrientesView(QWidget* parent = nullptr);

    void refrescar(const std::vector<FilaCuentaCorriente>& filas);

    QLineEdit* busqueda_input;
    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_ver() const { return ver_; }

signals:
    void buscar(const QString& texto);
    void solicitar_ver_detalle(qint64 cliente_id);

private:
    QTableWidget* tabla_;
    QPushButton* ver_;
};

}  // namespace varnel
