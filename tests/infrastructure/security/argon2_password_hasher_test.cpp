/*
 * Checks that a password hash carries its variant, costs and salt as text, so verification needs
 * only the password and that text. Hashes made with cheap and default parameters are verified
 * again, a fixed argon2i text must verify too, and malformed or altered texts must give false
 * without throwing.
 */
#include "infrastructure/security/argon2_password_hasher.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// Cheap parameters keep the tests fast; verification reads them from the stored text.
const ParametrosArgon2 BARATOS{.iteraciones = 1, .memoria_kib = 64, .paralelismo = 1};

TEST(Argon2PasswordHasher, HashesConSalDistintaVerificanAmbos) {
    const std::string a = hashear_password("contraseña", BARATOS);
    const std::string b = hashear_password("contraseña", BARATOS);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.starts_with("$argon2id$v=19$m=64,t=1,p=1$")) << a;
    EXPECT_TRUE(verificar_password("contraseña", a));
    EXPECT_TRUE(verificar_password("contraseña", b));
    // The n in place of ñ must count as another password, with no folding of accents.
    EXPECT_FALSE(verificar_password("contrasena", a));
    EXPECT_FALSE(verificar_password("", a));
}

TEST(Argon2PasswordHasher, ParametrosPorOmision) {
    const std::string h = Argon2PasswordHasher().hashear("1234");
    EXPECT_TRUE(h.starts_with("$argon2id$v=19$m=19456,t=2,p=4$")) << h;
    EXPECT_TRUE(Argon2PasswordHasher().verificar("1234", h));
}

TEST(Argon2PasswordHasher, OtrasVariantesVerifican) {
    // Known vector of argon2i and a hash of another cost.
    EXPECT_TRUE(verificar_password(
        "password", "$argon2i$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$wWKIMhR9lyDFvRz9YTZweHKfbftvj+qf+YFY4NeBbtA"));
    EXPECT_TRUE(verificar_password("", hashear_password("", BARATOS)));
}

TEST(Argon2PasswordHasher, ValoresIlegiblesDanFalso) {
    const std::string bueno = hashear_password("x", BARATOS);
    // The password is the right one for `bueno`, so its altered copies fail because of the text
    // alone. Replacing 8 characters from index 1 turns `argon2id` into `argon2d`, still readable
    // but a different computation; the added zero byte would go unnoticed if the text were read as
    // a C string.
    const std::string casos[] = {
        "",
        "x",
        "$2b$12$abcdefghijklmnopqrstuuQ1Bz3bqvKT9J9Z5p3e8v5nH9lJ8pGyq",
        "$argon2id$",
        "$argon2id$v=19$m=64,t=1,p=1$$",
        "$argon2id$v=19$m=64,t=1,p=1$!!!$???",
        bueno.substr(0, bueno.size() - 4),
        bueno + "A",
        std::string(bueno).replace(1, 8, "argon2d"),
        bueno + std::string(1, '\0'),
    };
    for (const auto& h : casos) EXPECT_FALSE(verificar_password("x", h)) << h;
}

}  // namespace
}  // namespace varnel
