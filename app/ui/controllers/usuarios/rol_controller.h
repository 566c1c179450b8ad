#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>

#include "domain/entities/usuario.h"
#include "domain/permisos/permiso_info.h"
#include "services/rol_service.h"

namespace varnel {

class RolesView;
class RolFormDialog;

// Drives the "Roles" tab for the signed-in user through RolService, reporting refusals in
// warning boxes.
class RolController : public QObject {
    Q_OBJECT
public:
    // Connects the view and fills the list silently.
    RolController(RolesView& view, RolService& rol_service, Usuario usuario_actual, QObject* parent = nullptr);

    // Refreshes the list, reporting a refusal.
    void recargar();

    // Shows the form modally; true when accepted. Replaceable for tests.
    std::function<bool(RolFormDialog&)> ejecutar_formulario;

private:
    void refrescar(bool informar);
    void nuevo();
    void editar(int64_t rol_id);
    void eliminar(int64_t rol_id);
    // The catalogue, or none after a box: "Sin permiso" on a refusal, else titled `accion`.
    std::optional<std::vector<PermisoInfo>> catalogo_o_aviso(const QString& accion);

    RolesView& view_;
    RolService& servicio_;
    Usuario usuario_actual_;
};

}  // namespace varnel
