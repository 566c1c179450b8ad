/*
 * Keeps the kitchen printer records: a call first proves the permission in a transaction of its
 * own, then any save runs in a second one, with the load of the stored record between them. Form
 * data is trimmed and checked in one place before it reaches a save, and both changes of state
 * share one path. Only the list of installed printers asks for no permission.
 */
#include "services/comandera_service.h"

#include <exception>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "log/log.h"

namespace varnel {

namespace {

// The form's data as stored, checked in the order the form checks it.
Comandera validada(const DatosComandera& datos) {
    // Trimming comes before the checks, so a code of spaces alone is refused as empty and " K1 "
    // is kept as "K1". The id and the active flag are left for the caller to set.
    Comandera c;
    c.codigo = recortar(datos.codigo);
    c.nombre = recortar(datos.nombre);
    c.impresora = recortar(datos.impresora);
    if (c.codigo.empty()) throw DatosInvalidosError("La comandera necesita un código.");
    if (c.nombre.empty()) throw DatosInvalidosError("La comandera necesita un nombre.");
    if (c.impresora.empty()) throw DatosInvalidosError("Elegí la impresora de la comandera.");
    // A blank description is stored as none, not as an empty text.
    if (datos.descripcion && !es_blanco(*datos.descripcion)) c.descripcion = recortar(*datos.descripcion);
    c.codepage = recortar(datos.codepage);
    if (c.codepage.empty()) c.codepage = "cp850";
    c.es_general = datos.es_general;
    return c;
}

}  // namespace

ComanderaService::ComanderaService(const DependenciasComanderaService& d)
    : comanderas_(d.comandera_repo), impresora_(d.impresora_comandera), autorizador_(d.autorizador),
      uow_(d.unit_of_work), impresoras_(d.impresoras_sistema) {}

// Committed on its own, so that a supervisor's grant is kept.
void ComanderaService::requerir(const Usuario& usuario) {
    en_transaccion(uow_, [&] { autorizador_.requiere(usuario, permisos::CONFIGURACION_MESAS); });
}

// Throws on an unknown id, so callers can change the result without testing it.
Comandera ComanderaService::cargar(int64_t comandera_id) {
    std::optional<Comandera> comandera = comanderas_.obtener_por_id(comandera_id);
    if (!comandera) throw RegistroNoEncontradoError("La comandera " + std::to_string(comandera_id) + " no existe");
    return std::move(*comandera);
}

// A taken code is refused by the repository with its duplicate message; saving one as general
// clears the flag on every other station in the same commit.
Comandera ComanderaService::guardar(const Comandera& comandera) {
    return en_transaccion(uow_, [&] { return comanderas_.guardar(comandera); });
}

std::vector<Comandera> ComanderaService::listar(const Usuario& usuario_actual) {
    requerir(usuario_actual);
    return comanderas_.listar_todas();
}

std::string ComanderaService::proximo_codigo(const Usuario& usuario_actual) {
    requerir(usuario_actual);
    return comanderas_.proximo_codigo();
}

std::vector<std::string> ComanderaService::listar_impresoras_windows() {
    try {
        return impresoras_.listar();
    } catch (const std::exception& e) {
        // The form lets the user type a name.
        log_excepcion(e, "No se pudieron listar las impresoras instaladas");
        return {};
    }
}

Comandera ComanderaService::crear(const Usuario& usuario_actual, const DatosComandera& datos) {
    requerir(usuario_actual);
    Comandera comandera = validada(datos);
    comandera.activo = true;
    return guardar(comandera);
}

Comandera ComanderaService::actualizar(const Usuario& usuario_actual, int64_t comandera_id,
                                       const DatosComandera& datos) {
    requerir(usuario_actual);
    // Loaded before the form is checked: an unknown id is reported ahead of an empty name.
    const Comandera guardada = cargar(comandera_id);
    Comandera comandera = validada(datos);
    // The record is rebuilt from the form, which carries neither id nor active flag; without these
    // two copies the edit would lose its identity and its state.
    comandera.id = guardada.id;
    comandera.activo = guardada.activo;
    // Saving a station as general takes the flag from the others, so an inactive one must not
    // reach the save with it set.
    comandera.es_general = comandera.es_general && comandera.activo;
    return guardar(comandera);
}

Comandera ComanderaService::cambiar_estado(const Usuario& usuario, int64_t comandera_id, bool activo) {
    requerir(usuario);
    Comandera comandera = cargar(comandera_id);
    comandera.activo = activo;
    // Can clear the flag but never set it: a general station switched off is stored with false,
    // and switching it on again starts from that false.
    comandera.es_general = comandera.es_general && activo;
    return guardar(comandera);
}

Comandera ComanderaService::dar_de_baja(const Usuario& usuario_actual, int64_t comandera_id) {
    return cambiar_estado(usuario_actual, comandera_id, false);
}

Comandera ComanderaService::reactivar(const Usuario& usuario_actual, int64_t comandera_id) {
    return cambiar_estado(usuario_actual, comandera_id, true);
}

bool ComanderaService::probar(const Usuario& usuario_actual, int64_t comandera_id) {
    requerir(usuario_actual);
    // An unknown id still throws here, before the printer is reached.
    return impresora_.probar(cargar(comandera_id));
}

}  // namespace varnel
