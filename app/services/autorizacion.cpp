/*
 * Decides a permission check from the role's grants, then from the elevation hook, and words the
 * refusal.
 */
#include "services/autorizacion.h"

#include <algorithm>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"

namespace varnel {

namespace {

// Lower-cases the first character ("É" -> "é").
std::string primera_en_minuscula(const std::string& texto) {
    if (texto.empty()) return texto;
    // In UTF-8 a lead byte of 0xC3 starts a two-byte letter such as "É"; cutting after one byte
    // would split it.
    const std::size_t largo = static_cast<unsigned char>(texto[0]) == 0xC3 ? 2 : 1;
    return minusculas(std::string_view(texto).substr(0, largo)) + texto.substr(std::min(largo, texto.size()));
}

}  // namespace

Autorizador::Autorizador(IAutorizacionRepository& autorizacion_repo) : repo_(autorizacion_repo) {}

void Autorizador::requiere(const Usuario& usuario, std::string_view permiso) {
    if (repo_.rol_tiene_permiso(usuario.rol_id, permiso)) return;
    const std::string codigo(permiso);
    // The hook comes last in the chain, so it is not called while elevation is suspended or when
    // the permission is hidden from the role.
    if (elevador && !elevacion_suspendida() &&
        !repo_.permisos_ocultos_de_rol(usuario.rol_id).contains(codigo) && elevador(usuario, codigo)) {
        return;
    }
    throw PermisoDenegadoError(mensaje_rechazo(permiso));
}

std::string Autorizador::mensaje_rechazo(std::string_view permiso) {
    return "Tu usuario no tiene permiso para " + primera_en_minuscula(permisos::descripcion(permiso)) + ".";
}

Autorizador::SinElevacion::SinElevacion(Autorizador& autorizador) : autorizador_(autorizador) {
    // A counter rather than a flag: with two nested guards, ending the inner one goes from 2 to 1
    // and elevation stays suspended.
    ++autorizador_.suspension_;
}

Autorizador::SinElevacion::~SinElevacion() { --autorizador_.suspension_; }

}  // namespace varnel
