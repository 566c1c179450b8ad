#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "domain/ports/password_hasher.h"

namespace varnel {

// Cost of new hashes: argon2id, 19 MiB, 2 passes, 4 lanes (one verification stays far
// below 50 ms on a shop terminal). Stored hashes carry their own parameters, so changing
// these never breaks the verification of older ones.
struct ParametrosArgon2 {
    uint32_t iteraciones = 2;
    uint32_t memoria_kib = 19456;
    uint32_t paralelismo = 4;
    uint32_t largo_sal = 16;
    uint32_t largo_hash = 32;
};

// The encoded argon2id hash (PHC string) of the text, with a fresh random salt.
// Throws std::runtime_error only when the library (missing or failing) or the random source fails.
std::string hashear_password(std::string_view password_plano,
                             const ParametrosArgon2& parametros = {});

// True when the text matches the stored encoded hash (any Argon2 variant, version and
// parameters); false for a mismatch and for anything it cannot verify. Never throws.
bool verificar_password(std::string_view password_plano, std::string_view password_hash) noexcept;

class Argon2PasswordHasher : public IPasswordHasher {
public:
    explicit Argon2PasswordHasher(ParametrosArgon2 parametros = {}) : parametros_(parametros) {}

    std::string hashear(std::string_view password_plano) const override {
        return hashear_password(password_plano, parametros_);
    }
    bool verificar(std::string_view password_plano,
                   std::string_view password_hash) const noexcept override {
        return verificar_password(password_plano, password_hash);
    }

private:
    ParametrosArgon2 parametros_;
};

}  // namespace varnel
