#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varnel {

// One row of the suppliers list.
struct FilaProveedor {
    int64_t id = 0;
    QString codigo;
    QString razon_social;
    QString cuit;
    QString condicion_iva;  // label
    QString telefono;
    bool activo = true;
};

// The "Proveedores" page: search, the list (inactive suppliers in grey) and its actions.
// Renders and emits requests only.
class ProveedoresView : public QWidget {
    Q_OBJECT
public:
    explicit ProveedoresView(QWidget* parent = nullptr);

    // Replaces every row.
    void refrescar(const std::vector<FilaProveedor>& filas);

    QLineEdit* busqueda_input;
    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_nuevo() const { return nuevo_; }
    QPushButton* boton_editar() const { return editar_; }
    QPushButton* boton_baja() const { return baja_; }
    QPushButton* boton_reactivar() const { return reactivar_; }

signals:
    void buscar(const QString& texto);
    void solicitar_nuevo();
    void solicitar_editar(qint64 proveedor_id);
    void solicitar_baja(qint64 proveedor_id);
    void solicitar_reactivar(qint64 proveedor_id);

private:
    QTableWidget* tabla_;
    QPushButton* nuevo_;
    QPushButton* editar_;
    QPushButton* baja_;
    QPushButton* reactivar_;
};

}  // namespace varnel
