/*
 * Connects the users and roles tabs of the settings page to their controllers and adds their
 * reloads to the shared tab map. Each controller is a child of its own tab's view, so it lives as
 * long as that tab.
 */
#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "ui/controllers/usuarios/rol_controller.h"
#include "ui/controllers/usuarios/usuario_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/views/usuarios/roles_view.h"
#include "ui/views/usuarios/usuarios_view.h"

namespace varnel {

void enlazar_pestanas_usuarios_y_roles(ContextoPaginas& ctx, UsuariosView& usuarios, RolesView& roles) {
    Container& c = ctx.container;
    QPointer<UsuarioController> usuario_controller =
        new UsuarioController(usuarios, *c.usuario_service, *c.usuario_repo, ctx.usuario, &usuarios);
    // A change to the logged-in user's own data reaches the main window, which holds its own user.
    QObject::connect(usuario_controller, &UsuarioController::usuario_actual_actualizado, &ctx.ventana,
                     &MainWindow::on_usuario_actualizado);
    QPointer<RolController> rol_controller = new RolController(roles, *c.rol_service, ctx.usuario, &roles);
    // A reference, not a copy: the entries must land in the map that the settings page also fills.
    auto& recargar = ctx.paginas.enlaces.recargar_pestana;
    recargar[QStringLiteral("Usuarios")] = [usuario_controller] {
        if (usuario_controller) usuario_controller->recargar();
    };
    recargar[QStringLiteral("Roles")] = [rol_controller] {
        if (rol_controller) rol_controller->recargar();
    };
}

}  // namespace varnel
