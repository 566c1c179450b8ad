#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QString>

#include "domain/entities/usuario.h"
#include "domain/repositories/usuario_repository.h"
#include "services/usuario_service.h"

namespace varnel {

class UsuariosView;
class UsuarioFormDialog;

// Drives the "Usuarios" tab for the signed-in user: fills the list and runs the form's changes
// through UsuarioService, reporting refusals in warning boxes.
class UsuarioController : public QObject {
    Q_OBJECT
public:
    // Connects the view and fills the list silently.
    UsuarioController(UsuariosView& view, UsuarioService& usuario_service, IUsuarioRepository& usuario_repo,
                      Usuario usuario_actual, QObject* parent = nullptr);

    // Refreshes with the search field's text, reporting a refusal.
    void recargar();

    // Shows the form modally; true when accepted. Replaceable for tests.
    std::function<bool(UsuarioFormDialog&)> ejecutar_formulario;

signals:
    // The signed-in user's own record was edited; carries it as stored.
    void usuario_actual_actualizado(const varnel::Usuario& usuario);

private:
    void refrescar(const QString& texto, bool informar);
    void nuevo();
    void editar(int64_t usuario_id);
    void cambiar_estado(int64_t usuario_id, bool activo);
    // The roles, or none after a box: "Sin permiso" on a refusal, else titled `accion`.
    std::optional<std::vector<Rol>> roles_o_aviso(const QString& accion);

    UsuariosView& view_;
    UsuarioService& servicio_;
    IUsuarioRepository& usuarios_;
    Usuario usuario_actual_;
};

}  // namespace varnel
