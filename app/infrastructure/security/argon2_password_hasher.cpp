/*
 * Turns passwords into self-describing Argon2 texts and checks passwords against them. Hashing
 * takes a salt from libcrypto and lets libargon2 write variant, costs, salt and hash into one
 * string. Verification needs just that string: the prefix selects the variant and the library
 * reads the rest. Hashing reports failure by exception, while verification turns it into false.
 */
#include "infrastructure/security/argon2_password_hasher.h"

#include <spdlog/spdlog.h>

#include <stdexcept>
#include <vector>

#include "infrastructure/security/api_argon2.h"
#include "infrastructure/security/api_openssl.h"

namespace varnel {

std::string hashear_password(std::string_view password_plano, const ParametrosArgon2& p) {
    const ApiArgon2& argon2 = argon2_api();
    std::vector<unsigned char> sal(p.largo_sal);
    if (openssl_api().rand_bytes(sal.data(), static_cast<int>(sal.size())) != 1)
        throw std::runtime_error("No se pudo generar la sal del hash");
    // This length counts the closing NUL the library writes, so the buffer has room for it; the
    // resize further down drops it.
    std::string codificado(argon2.encodedlen(p.iteraciones, p.memoria_kib, p.paralelismo, p.largo_sal,
                                             p.largo_hash, Argon2_id),
                           '\0');
    const int rc = argon2.id_hash_encoded(p.iteraciones, p.memoria_kib, p.paralelismo, password_plano.data(),
                                          password_plano.size(), sal.data(), sal.size(), p.largo_hash,
                                          codificado.data(), codificado.size());
    if (rc != ARGON2_OK)
        throw std::runtime_error(std::string("Argon2: ") + argon2.error_message(rc));
    codificado.resize(codificado.find('\0'));
    return codificado;
}

bool verificar_password(std::string_view password_plano, std::string_view password_hash) noexcept {
    try {
        argon2_type tipo;
        // The closing "$" is part of each prefix, so "$argon2i$" cannot match an argon2id text.
        if (password_hash.starts_with("$argon2id$"))
            tipo = Argon2_id;
        else if (password_hash.starts_with("$argon2i$"))
            tipo = Argon2_i;
        else if (password_hash.starts_with("$argon2d$"))
            tipo = Argon2_d;
        else
            return false;
        // The library reads a C string: an embedded NUL would cut the stored value short.
        if (password_hash.find('\0') != std::string_view::npos) return false;
        // A string_view need not end in NUL, so the library gets a terminated copy.
        const std::string codificado(password_hash);
        return argon2_api().verify(codificado.c_str(), password_plano.data(), password_plano.size(), tipo) ==
               ARGON2_OK;
    } catch (const std::runtime_error& e) {
        // A missing library: no password matches, and the log says why.
        spdlog::error("{}", e.what());
        return false;
    } catch (...) {
        return false;
    }
}

}  // namespace varnel
