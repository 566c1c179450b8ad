/*
 * Manages roles and the permission sets attached to them, after checking that the acting user may
 * manage users. Reads go straight to the repository once the check passes. Creating, updating and
 * deleting run inside en_transaccion, with the check as the first step in the transaction.
 * Creating and updating share validar for the name and asignar_conjuntos for the two sets, so both
 * follow the same rules.
 */
#include "services/rol_service.h"

#include <algorithm>
#include <iterator>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"

namespace varnel {

namespace {

// A missing description and one that is empty after trimming both become nullopt, so a blank text
// is never passed on for storage.
std::optional<std::string> descripcion_limpia(const std::optional<std::string>& descripcion) {
    std::string limpia = recortar(descripcion.value_or(""));
    if (limpia.empty()) return std::nullopt;
    return limpia;
}

}  // namespace

RolService::RolService(IRolRepository& rol_repo, Autorizador& autorizador, IUnitOfWork& unit_of_work)
    : roles_(rol_repo), autorizador_(autorizador), uow_(unit_of_work) {}

std::vector<Rol> RolService::listar(const Usuario& usuario_actual) {
    autorizador_.requiere(usuario_actual, permisos::USUARIOS_GESTIONAR);
    return roles_.listar();
}

std::vector<PermisoInfo> RolService::listar_catalogo_permisos(const Usuario& usuario_actual) {
    autorizador_.requiere(usuario_actual, permisos::USUARIOS_GESTIONAR);
    return roles_.listar_catalogo_permisos();
}

std::set<std::string> RolService::permisos_de(const Usuario& usuario_actual, int64_t rol_id) {
    autorizador_.requiere(usuario_actual, permisos::USUARIOS_GESTIONAR);
    return roles_.permisos_de(rol_id);
}

std::set<std::string> RolService::permisos_ocultos_de(const Usuario& usuario_actual, int64_t rol_id) {
    autorizador_.requiere(usuario_actual, permisos::USUARIOS_GESTIONAR);
    return roles_.permisos_ocultos_de(rol_id);
}

// The role is created first because its new id is needed to attach the sets. If attaching them
// fails, the role is rolled back too.
Rol RolService::crear(const Usuario& usuario_actual, const DatosRol& datos) {
    return en_transaccion(uow_, [&] {
        const std::string nombre = validar(usuario_actual, datos);
        Rol rol = roles_.crear(nombre, descripcion_limpia(datos.descripcion));
        asignar_conjuntos(rol.id, datos);
        return rol;
    });
}

Rol RolService::actualizar(const Usuario& usuario_actual, int64_t rol_id, const DatosRol& datos) {
    return en_transaccion(uow_, [&] {
        const std::string nombre = validar(usuario_actual, datos);
        Rol rol = roles_.actualizar(rol_id, nombre, descripcion_limpia(datos.descripcion));
        // Both sets are passed whole from the form, so datos must hold the complete selection and
        // not just the changes.
        asignar_conjuntos(rol.id, datos);
        return rol;
    });
}

void RolService::eliminar(const Usuario& usuario_actual, int64_t rol_id) {
    en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::USUARIOS_GESTIONAR);
        // The test runs in the same transaction as the deletion and before it, so a role still in
        // use is refused with a message the user can act on.
        if (roles_.tiene_usuarios_asignados(rol_id)) {
            throw DatosInvalidosError(
                "No se puede eliminar un rol con usuarios asignados. Reasigná esos usuarios a otro rol primero.");
        }
        roles_.eliminar(rol_id);
    });
}

std::string RolService::validar(const Usuario& usuario_actual, const DatosRol& datos) {
    autorizador_.requiere(usuario_actual, permisos::USUARIOS_GESTIONAR);
    std::string nombre = recortar(datos.nombre);
    // The test follows the trimming, so a name made only of spaces is refused as well.
    if (nombre.empty()) throw DatosInvalidosError("El nombre del rol no puede estar vacío");
    return nombre;
}

void RolService::asignar_conjuntos(int64_t rol_id, const DatosRol& datos) {
    roles_.asignar_permisos(rol_id, datos.permisos);
    std::set<std::string> ocultos;
    // A code that is both granted and hidden is stored only as granted: permisos {a, b} with
    // permisos_ocultos {b, c} stores {c} as hidden. set_difference needs both ranges sorted alike,
    // which std::set ensures.
    std::set_difference(datos.permisos_ocultos.begin(), datos.permisos_ocultos.end(), datos.permisos.begin(),
                        datos.permisos.end(), std::inserter(ocultos, ocultos.end()));
    roles_.asignar_permisos_ocultos(rol_id, ocultos);
}

}  // namespace varnel
