#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varnel {

// One row of the customers list, as the controller formats it.
struct FilaCliente {
    int64_t id = 0;
    QString codigo;         // "-" when none
    QString razon_social;
    QString condicion_iva;  // display label
    QString email;          // blank when none
    bool activo = true;
    bool predeterminado = false;
};

// The "Clientes" page: search, "Nuevo cliente", the table and the row actions. Renders rows and
// emits requests only. The default customer's row is starred, semi-bold and painted yellow by
// the table's delegate; inactive rows are grey.
class ClientesView : public QWidget {
    Q_OBJECT
public:
    explicit ClientesView(QWidget* parent = nullptr);

    // Repaints the table in the order given.
    void refrescar(const std::vector<FilaCliente>& filas);
    // Customers whose "Dar de baja" and "Reactivar" stay disabled.
    void establecer_protegidos(std::set<int64_t> ids);

    QLineEdit* busqueda_input;
    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_nuevo() const { return nuevo_; }
    QPushButton* boton_editar() const { return editar_; }
    QPushButton* boton_baja() const { return baja_; }
    QPushButton* boton_reactivar() const { return reactivar_; }
    QPushButton* boton_predeterminado() const { return predeterminado_; }
    QPushButton* boton_cuenta_corriente() const { return cuenta_corriente_; }

    // Background of the default customer's row.
    static constexpr const char* COLOR_PREDETERMINADO = "#fde68a";
    static constexpr const char* COLOR_INACTIVO = "#94a3b8";
    // Item data role marking the default customer's cells.
    static constexpr int ROL_PREDETERMINADO = Qt::UserRole + 1;

signals:
    void buscar(const QString& texto);
    void solicitar_nuevo();
    void solicitar_editar(qint64 cliente_id);
    void solicitar_baja(qint64 cliente_id);
    void solicitar_reactivar(qint64 cliente_id);
    void solicitar_marcar_predeterminado(qint64 cliente_id);
    void solicitar_cargar_en_venta(qint64 cliente_id);
    void solicitar_ver_cuenta_corriente(qint64 cliente_id);

private:
    void actualizar_acciones();

    QTableWidget* tabla_;
    QPushButton* nuevo_;
    QPushButton* editar_;
    QPushButton* baja_;
    QPushButton* reactivar_;
    QPushButton* predeterminado_;
    QPushButton* cuenta_corriente_;
    std::set<int64_t> protegidos_;
    std::set<int64_t> activos_;
};

}  // namespace varnel
