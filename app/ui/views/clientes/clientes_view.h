#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include <QString>

#include "ui/widgets/vista_lista_gestion.h"

class QPushButton;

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
// emits requests only (the ids it asks for are customers'). The default customer's row is starred, semi-bold and painted yellow by
// the table's delegate; inactive rows are grey.
class ClientesView : public VistaListaGestion {
    Q_OBJECT
public:
    explicit ClientesView(QWidget* parent = nullptr);

    // Repaints the table in the order given.
    void refrescar(const std::vector<FilaCliente>& filas);
    // Customers whose "Dar de baja" and "Reactivar" stay disabled.
    void establecer_protegidos(std::set<int64_t> ids);

    QPushButton* boton_predeterminado() const { return predeterminado_; }
    QPushButton* boton_cuenta_corriente() const { return cuenta_corriente_; }

    // Background of the default customer's row.
    static constexpr const char* COLOR_PREDETERMINADO = "#fde68a";
    static constexpr const char* COLOR_INACTIVO = "#94a3b8";
    // Item data role marking the default customer's cells.
    static constexpr int ROL_PREDETERMINADO = Qt::UserRole + 1;

signals:
    void solicitar_marcar_predeterminado(qint64 cliente_id);
    void solicitar_cargar_en_venta(qint64 cliente_id);
    void solicitar_ver_cuenta_corriente(qint64 cliente_id);

private:
    void actualizar_acciones();

    QPushButton* predeterminado_;
    QPushButton* cuenta_corriente_;
    std::set<int64_t> protegidos_;
    std::set<int64_t> activos_;
};

}  // namespace varnel
