#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varnel {

// One row of the collections page.
struct FilaCobranzaCliente {
    int64_t cliente_id = 0;
    QString codigo;  // "-" without code
    QString razon_social;
    QString documento;
    QString saldo;
};

// The "Cobranzas" page: a customer search with balances, from which a collection is taken.
class CobranzasView : public QWidget {
    Q_OBJECT
public:
    explicit CobranzasView(QWidget* parent = nullptr);

    void refrescar(const std::vector<FilaCobranzaCliente>& filas);

    QLineEdit* busqueda_input;
    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_registrar() const { return registrar_; }

signals:
    void buscar(const QString& texto);
    void solicitar_registrar(qint64 cliente_id);

private:
    QTableWidget* tabla_;
    QPushButton* registrar_;
};

}  // namespace varnel
