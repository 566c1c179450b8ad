/*
 * Lists the roles and runs their creation, edition and removal from the signals of the view. An
 * edit gathers what the form needs from the service, shows the form, sends its contents back and
 * then reads the whole list again. The service decides what the user may do, so a refusal arrives
 * as a DomainError at the call and ends that action with a box.
 */
#include "ui/controllers/usuarios/rol_controller.h"

#include <algorithm>

#include "domain/exceptions/errores.h"
#include "ui/controllers/usuarios/avisos_de_gestion.h"
#include "ui/mensajes.h"
#include "ui/views/usuarios/rol_form_dialog.h"
#include "ui/views/usuarios/roles_view.h"

namespace varnel {

namespace {

DatosRol datos_de(const RolFormDialog& form) {
    DatosRol datos;
    datos.nombre = form.nombre().toStdString();
    // An empty description leaves the field at its default instead of assigning an empty string.
    if (!form.descripcion().isEmpty()) datos.descripcion = form.descripcion().toStdString();
    datos.permisos = form.permisos_seleccionados();
    // The hidden permissions go back beside the chosen ones, so the service is told about both
    // sets.
    datos.permisos_ocultos = form.permisos_ocultos();
    return datos;
}

}  // namespace

RolController::RolController(RolesView& view, RolService& rol_service, Usuario usuario_actual, QObject* parent)
    : QObject(parent),
      ejecutar_formulario([](RolFormDialog& d) { return d.exec() == QDialog::Accepted; }),
      view_(view),
      servicio_(rol_service),
      usuario_actual_(std::move(usuario_actual)) {
    connect(&view_, &RolesView::solicitar_nuevo, this, &RolController::nuevo);
    connect(&view_, &RolesView::solicitar_editar, this, [this](qint64 id) { editar(id); });
    connect(&view_, &RolesView::solicitar_eliminar, this, [this](qint64 id) { eliminar(id); });
    refrescar(false);
}

void RolController::recargar() { refrescar(true); }

void RolController::refrescar(bool informar) {
    std::vector<Rol> roles;
    try {
        roles = servicio_.listar(usuario_actual_);
    } catch (const DomainError& e) {
        if (informar) avisar_fallo(&view_, QStringLiteral("No se pudieron listar los roles"), e);
        // Leaving before the view is touched keeps the rows it already shows.
        return;
    }
    std::vector<FilaRol> filas;
    for (const Rol& r : roles) {
        int cantidad = 0;
        // The count is read role by role, and a refusal leaves it at 0 while the role still gets
        // its row.
        try {
            cantidad = static_cast<int>(servicio_.permisos_de(usuario_actual_, r.id).size());
        } catch (const DomainError&) {
        }
        filas.push_back({r.id, QString::fromStdString(r.nombre), QString::fromStdString(r.descripcion.value_or("")),
                         cantidad});
    }
    view_.refrescar(filas);
}

std::optional<std::vector<PermisoInfo>> RolController::catalogo_o_aviso(const QString& accion) {
    return leido_o_aviso(&view_, accion, [this] { return servicio_.listar_catalogo_permisos(usuario_actual_); });
}

void RolController::nuevo() {
    const auto catalogo = catalogo_o_aviso(QStringLiteral("No se pudo crear el rol"));
    // An absent catalogue was already reported by the helper; an empty one ends here too, with no
    // form.
    if (!catalogo || catalogo->empty()) return;
    RolFormDialog form(*catalogo, std::nullopt, {}, {}, &view_);
    if (!ejecutar_formulario(form)) return;
    try {
        servicio_.crear(usuario_actual_, datos_de(form));
    } catch (const DomainError& e) {
        return avisar(&view_, QStringLiteral("No se pudo crear el rol"), e);
    }
    refrescar(false);
}

// Every read comes before the form opens, so a refusal at any of them ends with one box and no
// half-filled form.
void RolController::editar(int64_t rol_id) {
    const auto catalogo = catalogo_o_aviso(QStringLiteral("No se pudo actualizar el rol"));
    if (!catalogo) return;
    std::optional<Rol> rol;
    std::set<std::string> otorgados;
    std::set<std::string> ocultos;
    try {
        const auto roles = servicio_.listar(usuario_actual_);
        const auto it = std::find_if(roles.begin(), roles.end(), [&](const Rol& r) { return r.id == rol_id; });
        // The role is searched in a fresh list because it may have gone since the rows were
        // painted; the refresh then drops the stale row.
        if (it == roles.end()) {
            mensajes().advertencia(&view_, QStringLiteral("No encontrado"),
                                   QStringLiteral("El rol %1 no existe").arg(rol_id));
            return refrescar(false);
        }
        rol = *it;
        otorgados = servicio_.permisos_de(usuario_actual_, rol_id);
        ocultos = servicio_.permisos_ocultos_de(usuario_actual_, rol_id);
    } catch (const DomainError& e) {
        return avisar_fallo(&view_, QStringLiteral("No se pudo actualizar el rol"), e);
    }
    RolFormDialog form(*catalogo, rol, otorgados, ocultos, &view_);
    if (!ejecutar_formulario(form)) return;
    try {
        servicio_.actualizar(usuario_actual_, rol_id, datos_de(form));
    } catch (const DomainError& e) {
        // After the form the title stays that of the action, even for a refused permission,
        // because this is the plain warning.
        return avisar(&view_, QStringLiteral("No se pudo actualizar el rol"), e);
    }
    refrescar(false);
}

void RolController::eliminar(int64_t rol_id) {
    const bool si = mensajes().pregunta(
        &view_, QStringLiteral("Eliminar rol"),
        QStringLiteral("¿Seguro que querés eliminar este rol? Esta acción no se puede deshacer."), false);
    if (!si) return;
    try {
        servicio_.eliminar(usuario_actual_, rol_id);
    } catch (const DomainError& e) {
        return avisar(&view_, QStringLiteral("No se pudo eliminar el rol"), e);
    }
    refrescar(false);
}

}  // namespace varnel
