#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varnel {

// One row of the users list.
struct FilaUsuario {
    int64_t id = 0;
    QString username;
    QString nombre_completo;
    QString rol;
    bool activo = true;
};

// The "Usuarios" tab: search, table and actions. Renders rows and emits requests only.
class UsuariosView : public QWidget {
    Q_OBJECT
public:
    explicit UsuariosView(QWidget* parent = nullptr);

    void refrescar(const std::vector<FilaUsuario>& filas);

    QLineEdit* busqueda_input;
    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_nuevo() const { return nuevo_; }
    QPushButton* boton_editar() const { return editar_; }
    QPushButton* boton_baja() const { return baja_; }
    QPushButton* boton_reactivar() const { return reactivar_; }

signals:
    void buscar(const QString& texto);
    void solicitar_nuevo();
    void solicitar_editar(qint64 usuario_id);
    void solicitar_baja(qint64 usuario_id);
    void solicitar_reactivar(qint64 usuario_id);

private:
    QTableWidget* tabla_;
    QPushButton* nuevo_;
    QPushButton* editar_;
    QPushButton* baja_;
    QPushButton* reactivar_;
};

}  // namespace varnel
