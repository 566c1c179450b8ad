#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "ui/widgets/vista_lista_gestion.h"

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
// Renders and emits requests only (the ids it asks for are suppliers').
class ProveedoresView : public VistaListaGestion {
    Q_OBJECT
public:
    explicit ProveedoresView(QWidget* parent = nullptr);

    // Replaces every row.
    void refrescar(const std::vector<FilaProveedor>& filas);
};

}  // namespace varnel
