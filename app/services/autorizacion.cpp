#include "services/autorizacion.h"

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"

namespace varnel {

namespace {

// Lower-cases the first character: ASCII, or a Latin-1 capital in UTF-8 ("É" -> "é").
std::string primera_en_minuscula(std::string texto) {
    if (texto.empty()) return texto;
    const auto c0 = static_cast<unsigned char>(texto[0]);
    if (c0 >= 'A' && c0 <= 'Z') {
        texto[0] = static_cast<char>(c0 - 'A' + 'a');
    } else if (c0 == 0xC3 && texto.size() > 1) {
        const auto c1 = static_cast<unsigned char>(texto[1]);
        if (c1 >= 0x80 && c1 <= 0x9E && c1 != 0x97) texto[1] = static_cast<char>(c1 + 0x20);
    }
    return texto;
}

}  // namespace

Autorizador::Autorizador(IAutorizacionRepository& autorizacion_repo) : repo_(autorizacion_repo) {}

void Autorizador::requiere(const Usuario& usuario, std::string_view permiso) {
    const std::string codigo(permiso);
    if (repo_.permisos_de_rol(usuario.rol_id).contains(codigo)) return;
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
    ++autorizador_.suspension_;
}

Autorizador::SinElevacion::~SinElevacion() { --autorizador_.suspension_; }

}  // namespace varnel
