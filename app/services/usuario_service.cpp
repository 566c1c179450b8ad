/*
 * Runs the operations on user accounts, each of which demands the user-management permission
 * before it touches the repositories. Every write does its checks and its save inside one
 * transaction, so a check that throws leaves nothing stored. Creating and editing share the same
 * cap check and the same hashing of the supervisor code. Deactivating and reactivating go through
 * one helper that flips the active flag and saves the account as it was read.
 */
#include "services/usuario_service.h"

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"

namespace varnel {

namespace {

// Both ends are valid: 0 and 100 pass, while -1 and 100.01 throw.
void validar_tope(const Decimal& tope) {
    if (tope < Decimal(0) || tope > Decimal(100)) {
        throw DatosInvalidosError("El tope de descuento debe estar entre 0 y 100");
    }
}

}  // namespace

UsuarioService::UsuarioService(IUsuarioRepository& usuario_repo, IRolRepository& rol_repo,
                               Autorizador& autorizador, IUnitOfWork& unit_of_work,
                               const IPasswordHasher& hasher)
    : usuarios_(usuario_repo), roles_(rol_repo), autorizador_(autorizador), uow_(unit_of_work), hasher_(hasher) {}

std::vector<Usuario> UsuarioService::listar(const Usuario& usuario_actual, std::string_view texto) {
    autorizador_.requiere(usuario_actual, permisos::USUARIOS_GESTIONAR);
    return texto.empty() ? usuarios_.listar_activos() : usuarios_.buscar_por_texto(texto);
}

std::vector<Rol> UsuarioService::listar_roles(const Usuario& usuario_actual) {
    autorizador_.requiere(usuario_actual, permisos::USUARIOS_GESTIONAR);
    return roles_.listar();
}

Usuario UsuarioService::crear(const Usuario& usuario_actual, const DatosUsuario& datos) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::USUARIOS_GESTIONAR);
        validar_tope(datos.tope_descuento);
        Usuario nuevo;
        nuevo.username = datos.username;
        // The password is hashed exactly as received, spaces included; only the supervisor code is
        // trimmed first.
        nuevo.password_hash = hasher_.hashear(datos.password);
        nuevo.nombre_completo = datos.nombre_completo;
        nuevo.rol_id = datos.rol_id;
        nuevo.activo = true;
        nuevo.tope_descuento = datos.tope_descuento;
        nuevo.codigo_supervisor_hash = verificador_de(datos.codigo_supervisor);
        return usuarios_.guardar(nuevo);
    });
}

Usuario UsuarioService::actualizar(const Usuario& usuario_actual, int64_t usuario_id,
                                   const std::string& nombre_completo, int64_t rol_id,
                                   const Decimal& tope_descuento, const std::string& codigo_supervisor,
                                   bool quitar_codigo_supervisor) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::USUARIOS_GESTIONAR);
        validar_tope(tope_descuento);
        Usuario usuario = existente(usuario_id);
        // The new role is compared with the stored one, so administrators can still edit their own
        // name or cap as long as they send their current rol_id.
        if (usuario_actual.id == usuario_id && usuario.rol_id != rol_id) {
            throw DatosInvalidosError("No podés cambiar tu propio rol. Pedile a otro administrador que lo haga.");
        }
        usuario.nombre_completo = nombre_completo;
        usuario.rol_id = rol_id;
        usuario.tope_descuento = tope_descuento;
        // Removal wins over a new code sent in the same call. Without removal, a blank code yields
        // no hash and the stored one stays, so callers need not resend it to keep it.
        if (quitar_codigo_supervisor) {
            usuario.codigo_supervisor_hash.reset();
        } else if (auto verificador = verificador_de(codigo_supervisor)) {
            usuario.codigo_supervisor_hash = std::move(verificador);
        }
        return usuarios_.guardar(usuario);
    });
}

Usuario UsuarioService::dar_de_baja(const Usuario& usuario_actual, int64_t usuario_id) {
    return en_transaccion(uow_, [&] {
        // Nobody can lock themselves out; this is tested before the permission, which
        // cambiar_activo checks.
        if (usuario_actual.id == usuario_id) {
            throw DatosInvalidosError("No podés dar de baja tu propio usuario");
        }
        return cambiar_activo(usuario_actual, usuario_id, false);
    });
}

Usuario UsuarioService::reactivar(const Usuario& usuario_actual, int64_t usuario_id) {
    return en_transaccion(uow_, [&] { return cambiar_activo(usuario_actual, usuario_id, true); });
}

// Opens no transaction of its own, so it must be called from inside one, as dar_de_baja and
// reactivar do.
Usuario UsuarioService::cambiar_activo(const Usuario& usuario_actual, int64_t usuario_id, bool activo) {
    autorizador_.requiere(usuario_actual, permisos::USUARIOS_GESTIONAR);
    Usuario usuario = existente(usuario_id);
    usuario.activo = activo;
    return usuarios_.guardar(usuario);
}

Usuario UsuarioService::existente(int64_t usuario_id) {
    auto usuario = usuarios_.obtener_por_id(usuario_id);
    if (!usuario) {
        throw RegistroNoEncontradoError("El usuario " + std::to_string(usuario_id) + " no existe");
    }
    return *usuario;
}

std::optional<std::string> UsuarioService::verificador_de(std::string_view codigo) const {
    // Trimming comes before hashing, so " 1234 " and "1234" hash the same text, and a code made
    // only of spaces counts as no code.
    const std::string limpio = recortar(codigo);
    if (limpio.empty()) return std::nullopt;
    return hasher_.hashear(limpio);
}

}  // namespace varnel
