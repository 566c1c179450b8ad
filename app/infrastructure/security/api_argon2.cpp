/*
 * Looks up four libargon2 functions by name at run time and offers them as one table through
 * argon2_api().
 */
#include "infrastructure/security/api_argon2.h"

#include <stdexcept>
#include <string>

#include "infrastructure/bibliotecas/biblioteca_diferida.h"

namespace varnel {

namespace {

ApiArgon2 cargar() {
#ifdef Q_OS_WIN
    // Static, so the library object outlives this call, as the returned function pointers do.
    static BibliotecaDiferida biblioteca("libargon2", {"argon2", "libargon2"});
#else
    static BibliotecaDiferida biblioteca("libargon2", {"libargon2.so.1"});
#endif
    ApiArgon2 a{};
    biblioteca.resolver(a.encodedlen, "argon2_encodedlen");
    biblioteca.resolver(a.id_hash_encoded, "argon2id_hash_encoded");
    biblioteca.resolver(a.verify, "argon2_verify");
    biblioteca.resolver(a.error_message, "argon2_error_message");
    return a;
}

}  // namespace

const ApiArgon2& argon2_api() {
    // Passes cargar itself, not its result, so tabla_de_funciones controls when loading happens.
    return tabla_de_funciones<std::runtime_error>(cargar, "No se pudo procesar la contraseña: ");
}

}  // namespace varnel
