/*
 * Looks the user up by name, then lets the injected verifier compare the password with the stored
 * hash.
 */
#include "services/auth_service.h"

#include <utility>

#include "domain/exceptions/errores.h"

namespace varnel {

AuthService::AuthService(IUsuarioRepository& usuario_repo, VerificadorPassword verificar_password)
    : usuario_repo_(usuario_repo), verificar_password_(std::move(verificar_password)) {}

Usuario AuthService::login(const std::string& username, const std::string& password) {
    std::optional<Usuario> usuario = usuario_repo_.obtener_por_username(username);
    // Shares its message with a wrong password, so the login screen cannot reveal which check
    // failed.
    if (!usuario || !usuario->activo) throw CredencialesInvalidasError(MENSAJE_CREDENCIALES);
    if (!verificar_password_(password, usuario->password_hash))
        throw CredencialesInvalidasError(MENSAJE_CREDENCIALES);
    return std::move(*usuario);
}

}  // namespace varnel
