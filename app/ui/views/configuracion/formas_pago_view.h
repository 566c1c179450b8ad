#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace varnel {

// One row of the payment methods list.
struct FilaFormaPago {
    int64_t id = 0;
    QString nombre;
    QString tipo_aplicacion;  // stored word
    int cantidad_cuotas = 0;
    bool activa = true;
};

// The "Formas de pago" card of the settings: description, "Nueva forma de pago" and the list
// with per-row actions. Brings its own frame and no outer margin; renders and emits requests only.
class FormasPagoView : public QWidget {
    Q_OBJECT
public:
    explicit FormasPagoView(QWidget* parent = nullptr);

    // Replaces every row.
    void refrescar(const std::vector<FilaFormaPago>& filas);

    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_nueva() const { return nueva_; }
    // The row's "Editar" button, and its "Dar de baja" or "Reactivar" one.
    QPushButton* boton_editar(int fila) const;
    QPushButton* boton_estado(int fila) const;

signals:
    void solicitar_nueva();
    void solicitar_editar(qint64 forma_pago_id);
    void solicitar_baja(qint64 forma_pago_id);
    void solicitar_reactivar(qint64 forma_pago_id);

private:
    QTableWidget* tabla_;
    QPushButton* nueva_;
};

}  // namespace varnel
