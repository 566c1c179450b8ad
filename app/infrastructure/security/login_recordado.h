#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "infrastructure/security/proteccion_datos.h"

namespace varnel {

// Protects the password that the login screen remembers, bound to the current user account
// (the user scope of ProteccionDatos), as text for the per-user settings.
class LoginRecordado {
public:
    explicit LoginRecordado(ProteccionDatos proteccion = ProteccionDatos::usuario());

    // Whether a password can be remembered here; fixed for the life of the object. When false
    // the login hides "Recordar contraseña" and nothing is stored in clear instead.
    bool recordar_password_disponible() const { return disponible_; }

    // The protected text. Only called when remembering is available; throws
    // std::runtime_error otherwise.
    std::string cifrar(std::string_view texto_plano) const;

    // The clear text, or none on any failure (not a protected value, damaged, protected under
    // another account or machine). Never throws.
    std::optional<std::string> descifrar(std::string_view texto_cifrado) const noexcept;

private:
    ProteccionDatos proteccion_;
    bool disponible_;
};

}  // namespace varnel
