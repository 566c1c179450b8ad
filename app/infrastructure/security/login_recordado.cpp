/*
 * Passes text to and from ProteccionDatos. Availability is asked once, at construction, which may
 * create the key file; an exception while decrypting becomes an empty result.
 */
#include "infrastructure/security/login_recordado.h"

#include <utility>

namespace varnel {

LoginRecordado::LoginRecordado(ProteccionDatos proteccion)
    : proteccion_(std::move(proteccion)), disponible_(proteccion_.disponible()) {}

std::string LoginRecordado::cifrar(std::string_view texto_plano) const {
    return proteccion_.proteger(texto_plano);
}

std::optional<std::string> LoginRecordado::descifrar(std::string_view texto_cifrado) const noexcept {
    try {
        return proteccion_.desproteger(texto_cifrado);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace varnel
