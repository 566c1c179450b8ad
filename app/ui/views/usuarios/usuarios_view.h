#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "ui/widgets/vista_lista_gestion.h"

namespace varnel {

// One row of the users list.
struct FilaUsuario {
    int64_t id = 0;
    QString username;
    QString nombre_completo;
    QString rol;
    bool activo = true;
};

// The "Usuarios" tab: search (on Enter), table and actions. Renders rows and emits requests
// only (the ids it asks for are users').
class UsuariosView : public VistaListaGestion {
    Q_OBJECT
public:
    explicit UsuariosView(QWidget* parent = nullptr);

    void refrescar(const std::vector<FilaUsuario>& filas);
};

}  // namespace varnel
