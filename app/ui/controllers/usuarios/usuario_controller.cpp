/*
 * Lists the users with the names of their roles and runs creation, edition, deactivation and
 * reactivation from the signals of the view. Changes go through the service, which refuses with a
 * DomainError; the repository is used directly just to read the user about to be edited. After a
 * change the list is read again with an empty search text. The controller keeps its own copy of
 * the signed-in user, passes it to the service calls and renews it when that user edits their own
 * record.
 */
#include "ui/controllers/usuarios/usuario_controller.h"

#include <map>

#include <QLineEdit>

#include "domain/exceptions/errores.h"
#include "ui/controllers/usuarios/avisos_de_gestion.h"
#include "ui/mensajes.h"
#include "ui/views/usuarios/usuario_form_dialog.h"
#include "ui/views/usuarios/usuarios_view.h"

namespace varnel {

UsuarioController::UsuarioController(UsuariosView& view, UsuarioService& usuario_service,
                                     IUsuarioRepository& usuario_repo, Usuario usuario_actual, QObject* parent)
    : QObject(parent),
      ejecutar_formulario([](UsuarioFormDialog& d) { return d.exec() == QDialog::Accepted; }),
      view_(view),
      servicio_(usuario_service),
      usuarios_(usuario_repo),
      usuario_actual_(std::move(usuario_actual)) {
    connect(&view_, &UsuariosView::buscar, this, [this](const QString& texto) { refrescar(texto, true); });
    connect(&view_, &UsuariosView::solicitar_nuevo, this, &UsuarioController::nuevo);
    connect(&view_, &UsuariosView::solicitar_editar, this, [this](qint64 id) { editar(id); });
    connect(&view_, &UsuariosView::solicitar_baja, this, [this](qint64 id) { cambiar_estado(id, false); });
    connect(&view_, &UsuariosView::solicitar_reactivar, this, [this](qint64 id) { cambiar_estado(id, true); });
    refrescar(QString(), false);
}

void UsuarioController::recargar() { refrescar(view_.busqueda_input->text().trimmed(), true); }

void UsuarioController::refrescar(const QString& texto, bool informar) {
    std::vector<Usuario> lista;
    try {
        lista = servicio_.listar(usuario_actual_, texto.toStdString());
    } catch (const DomainError& e) {
        if (informar) avisar_fallo(&view_, QStringLiteral("No se pudieron listar los usuarios"), e);
        // The previous rows stay on screen when the list is refused.
        return;
    }
    // Role names are looked up by id while the rows are built. A refusal here does not stop the
    // list: the map stays empty and the rows show "?" as their role.
    std::map<int64_t, QString> nombres_rol;
    try {
        for (const Rol& r : servicio_.listar_roles(usuario_actual_)) nombres_rol[r.id] = QString::fromStdString(r.nombre);
    } catch (const DomainError&) {
    }
    std::vector<FilaUsuario> filas;
    for (const Usuario& u : lista) {
        const auto rol = nombres_rol.find(u.rol_id);
        filas.push_back({u.id.value_or(0), QString::fromStdString(u.username), QString::fromStdString(u.nombre_completo),
                         rol == nombres_rol.end() ? QStringLiteral("?") : rol->second, u.activo});
    }
    view_.refrescar(filas);
}

std::optional<std::vector<Rol>> UsuarioController::roles_o_aviso(const QString& accion) {
    return leido_o_aviso(&view_, accion, [this] { return servicio_.listar_roles(usuario_actual_); });
}

void UsuarioController::nuevo() {
    const auto roles = roles_o_aviso(QStringLiteral("No se pudo crear el usuario"));
    // No form opens without a role to choose from: a refusal was already reported, and an empty
    // list ends quietly.
    if (!roles || roles->empty()) return;
    UsuarioFormDialog form(*roles, std::nullopt, &view_);
    if (!ejecutar_formulario(form)) return;
    DatosUsuario datos;
    datos.username = form.username().toStdString();
    datos.password = form.password().toStdString();
    datos.nombre_completo = form.nombre_completo().toStdString();
    // A form with no role chosen sends 0 as the role id.
    datos.rol_id = form.rol_id().value_or(0);
    datos.tope_descuento = form.tope_descuento();
    datos.codigo_supervisor = form.codigo_supervisor().toStdString();
    try {
        servicio_.crear(usuario_actual_, datos);
    } catch (const DomainError& e) {
        return avisar(&view_, QStringLiteral("No se pudo crear el usuario"), e);
    }
    refrescar(QString(), false);
}

void UsuarioController::editar(int64_t usuario_id) {
    const auto usuario = usuarios_.obtener_por_id(usuario_id);
    // The user may have gone since the list was painted, so the refresh after the box removes the
    // stale row.
    if (!usuario) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrado"),
                               QStringLiteral("El usuario %1 no existe").arg(usuario_id));
        return refrescar(QString(), false);
    }
    const auto roles = roles_o_aviso(QStringLiteral("No se pudo actualizar el usuario"));
    if (!roles) return;
    // The last argument is false when users edit their own record and true for anyone else.
    UsuarioFormDialog form(*roles, usuario, &view_, usuario_actual_.id != usuario_id);
    if (!ejecutar_formulario(form)) return;
    Usuario guardado;
    try {
        guardado = servicio_.actualizar(usuario_actual_, usuario_id, form.nombre_completo().toStdString(),
                                        form.rol_id().value_or(0), form.tope_descuento(),
                                        form.codigo_supervisor().toStdString(), form.quitar_codigo_supervisor());
    } catch (const DomainError& e) {
        return avisar(&view_, QStringLiteral("No se pudo actualizar el usuario"), e);
    }
    refrescar(QString(), false);
    // The stored copy is replaced after a self-edit so that later service calls carry the new
    // data, and the signal lets other holders of the user do the same.
    if (guardado.id == usuario_actual_.id) {
        usuario_actual_ = guardado;
        emit usuario_actual_actualizado(guardado);
    }
}

// Serves both signals: `activo` picks the service call and the title of the refusal.
void UsuarioController::cambiar_estado(int64_t usuario_id, bool activo) {
    try {
        if (activo) {
            servicio_.reactivar(usuario_actual_, usuario_id);
        } else {
            servicio_.dar_de_baja(usuario_actual_, usuario_id);
        }
    } catch (const DomainError& e) {
        return avisar(&view_, activo ? QStringLiteral("No se pudo reactivar") : QStringLiteral("No se pudo dar de baja"),
                      e);
    }
    refrescar(QString(), false);
}

}  // namespace varnel
