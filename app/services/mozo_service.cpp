/*
 * Lists waiters, changes them and suggests codes for them, on behalf of a user whose permission is
 * confirmed first. The check commits on its own; loading, validation, verifying and hashing then
 * run outside any transaction this class opens, and a second, short transaction covers just the
 * write. Because storage holds verifiers and not codes, a question about a code is answered by
 * trying it against the stored verifiers one after another, so its cost grows with the number of
 * waiters.
 */
#include "services/mozo_service.h"

#include <algorithm>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"

namespace varnel {

namespace {

std::string nombre_obligatorio(const std::string& nombre) {
    std::string limpio = recortar(nombre);
    if (limpio.empty()) throw DatosInvalidosError("El nombre es obligatorio");
    return limpio;
}

}  // namespace

MozoService::MozoService(const DependenciasMozoService& d)
    : mozos_(d.mozo_repo), autorizador_(d.autorizador), uow_(d.unit_of_work), sesiones_(d.mozo_sesion_repo),
      hasher_(d.hasher_codigos) {}

// Committed on its own, so that a supervisor's grant is kept and no write transaction stays
// open while codes are being verified.
void MozoService::requerir(const Usuario& usuario) {
    en_transaccion(uow_, [&] { autorizador_.requiere(usuario, permisos::CONFIGURACION_MESAS); });
}

Mozo MozoService::cargar(int64_t mozo_id) {
    std::optional<Mozo> mozo = mozos_.obtener_por_id(mozo_id);
    if (!mozo) throw RegistroNoEncontradoError("El mozo " + std::to_string(mozo_id) + " no existe");
    return std::move(*mozo);
}

// Costs one verification per waiter until the first match, so callers test for an empty code
// before coming here.
void MozoService::exigir_codigo_libre(const std::string& codigo, std::optional<int64_t> propio) {
    for (const Mozo& otro : mozos_.listar_todos()) {
        // Without `propio`, as in crear, nobody is skipped. With `propio` 7, waiter 7 is passed
        // over, so sending his current code again is not taken for a duplicate.
        if (propio && otro.id == propio) continue;
        if (hasher_.verificar(codigo, otro.codigo_hash))
            throw RegistroDuplicadoError("Ya existe un mozo con el código '" + codigo + "'");
    }
}

std::vector<Mozo> MozoService::listar(const Usuario& usuario_actual) {
    requerir(usuario_actual);
    return mozos_.listar_todos();
}

std::string MozoService::proximo_codigo(const Usuario& usuario_actual) {
    requerir(usuario_actual);
    std::vector<std::string> pool;
    for (Mozo& mozo : mozos_.listar_todos()) pool.push_back(std::move(mozo.codigo_hash));
    // A verifier matches one code only: once matched it leaves the pool, so n waiters cost at
    // most n(n+1)/2 verifications.
    for (long k = 1;; ++k) {
        // With codes "1", "2" and "5" stored, 1 and 2 each match and leave the pool, 3 matches
        // nothing and is returned. A pass that does not return removes one verifier, so the loop
        // ends after n+1 passes at most; an empty pool gives "1". Nothing is reserved: the code is
        // taken only when crear or actualizar saves it.
        const std::string codigo = std::to_string(k);
        const auto usado = std::find_if(pool.begin(), pool.end(),
                                        [&](const std::string& v) { return hasher_.verificar(codigo, v); });
        if (usado == pool.end()) return codigo;
        pool.erase(usado);
    }
}

Mozo MozoService::crear(const Usuario& usuario_actual, const std::string& nombre, const std::string& codigo) {
    requerir(usuario_actual);
    // The name is validated before the code, so an empty name fails without spending a
    // verification.
    Mozo mozo{.nombre = nombre_obligatorio(nombre)};
    const std::string limpio = recortar(codigo);
    if (limpio.empty()) throw DatosInvalidosError("El código es obligatorio");
    exigir_codigo_libre(limpio, std::nullopt);
    mozo.codigo_hash = hasher_.hashear(limpio);
    mozo.activo = true;
    return en_transaccion(uow_, [&] { return mozos_.guardar(mozo); });
}

Mozo MozoService::actualizar(const Usuario& usuario_actual, int64_t mozo_id, const std::string& nombre,
                             const std::string& codigo) {
    requerir(usuario_actual);
    Mozo mozo = cargar(mozo_id);
    mozo.nombre = nombre_obligatorio(nombre);
    const std::string limpio = recortar(codigo);
    if (!limpio.empty()) {
        exigir_codigo_libre(limpio, mozo.id);
        mozo.codigo_hash = hasher_.hashear(limpio);
    }
    return en_transaccion(uow_, [&] { return mozos_.guardar(mozo); });
}

// The waiter is saved even when the flag already had this value, and a repeated deactivation
// revokes his sessions again.
Mozo MozoService::cambiar_estado(const Usuario& usuario, int64_t mozo_id, bool activo) {
    requerir(usuario);
    Mozo mozo = cargar(mozo_id);
    mozo.activo = activo;
    return en_transaccion(uow_, [&] {
        Mozo guardado = mozos_.guardar(mozo);
        // His phones are refused from their next request.
        if (!activo) sesiones_.revocar_por_mozo(mozo_id);
        return guardado;
    });
}

Mozo MozoService::dar_de_baja(const Usuario& usuario_actual, int64_t mozo_id) {
    return cambiar_estado(usuario_actual, mozo_id, false);
}

Mozo MozoService::reactivar(const Usuario& usuario_actual, int64_t mozo_id) {
    return cambiar_estado(usuario_actual, mozo_id, true);
}

}  // namespace varnel
