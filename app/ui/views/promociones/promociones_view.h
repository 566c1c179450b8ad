#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace varnel {

// One row of the promotions list, already formatted by the controller.
struct FilaPromocion {
    int64_t id = 0;
    QString estado;     // "🟢", "🔴" or "⚪"
    QString nombre;
    QString vigencia;   // "dd/mm - dd/mm"
    QString tipo;       // "%" or "$"
    QString beneficio;  // "10.00%" or "$ 500.00"
    QString prioridad;
};

// The "Promociones" page: "Nueva promoción" above the list, the actions below it. Renders rows
// and emits requests only; an action without a current row emits nothing.
class PromocionesView : public QWidget {
    Q_OBJECT
public:
    explicit PromocionesView(QWidget* parent = nullptr);

    // Replaces every row, in the given order.
    void refrescar(const std::vector<FilaPromocion>& filas);

    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_nueva() const { return nueva_; }
    QPushButton* boton_editar() const { return editar_; }
    QPushButton* boton_activar() const { return activar_; }
    QPushButton* boton_desactivar() const { return desactivar_; }
    QPushButton* boton_duplicar() const { return duplicar_; }
    QPushButton* boton_eliminar() const { return eliminar_; }

signals:
    void solicitar_nueva();
    void solicitar_editar(qint64 promocion_id);
    void solicitar_activar(qint64 promocion_id);
    void solicitar_desactivar(qint64 promocion_id);
    void solicitar_duplicar(qint64 promocion_id);
    void solicitar_eliminar(qint64 promocion_id);

private:
    QTableWidget* tabla_;
    QPushButton* nueva_;
    QPushButton* editar_;
    QPushButton* activar_;
    QPushButton* desactivar_;
    QPushButton* duplicar_;
    QPushButton* eliminar_;
};

}  // namespace varnel
