#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "domain/entities/usuario.h"
#include "domain/repositories/usuario_repository.h"

namespace varnel {

// Checks a user name and password against the local users.
class AuthService {
public:
    static constexpr const char* MENSAJE_CREDENCIALES = "Usuario o contraseña incorrectos";

    // (password, stored hash) -> whether they match; never throws.
    using VerificadorPassword = std::function<bool(std::string_view, std::string_view)>;

    AuthService(IUsuarioRepository& usuario_repo, VerificadorPassword verificar_password);

    // The active user whose user name is exactly `username` and whose hash matches `password`;
    // CredencialesInvalidasError otherwise (unknown and inactive users are not checked).
    Usuario login(const std::string& username, const std::string& password);

private:
    IUsuarioRepository& usuario_repo_;
    VerificadorPassword verificar_password_;
};

}  // namespace varnel
