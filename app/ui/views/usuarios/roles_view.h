#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace varnel {

// One row of the roles list.
struct FilaRol {
    int64_t id = 0;
    QString nombre;
    QString descripcion;
    int cantidad_permisos = 0;
};

// The "Roles" tab: table and actions. Renders rows and emits requests only.
class RolesView : public QWidget {
    Q_OBJECT
public:
    explicit RolesView(QWidget* parent = nullptr);

    void refrescar(const std::vector<FilaRol>& filas);

    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_nuevo() const { return nuevo_; }
    QPushButton* boton_editar() const { return editar_; }
    QPushButton* boton_eliminar() const { return eliminar_; }

signals:
    void solicitar_nuevo();
    void solicitar_editar(qint64 rol_id);
    void solicitar_eliminar(qint64 rol_id);

private:
    QTableWidget* tabla_;
    QPushButton* nuevo_;
    QPushButton* editar_;
    QPushButton* eliminar_;
};

}  // namespace varnel
