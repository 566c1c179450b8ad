#include "infrastructure/security/fernet.h"

#include <gtest/gtest.h>

#include "infrastructure/security/base64.h"

namespace varnel {
namespace {

// The format's published vector: key, time 1985-10-26T08:20:00Z, IV 00..0f, "hello".
constexpr const char* CLAVE = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";
constexpr const char* TOKEN =
    "gAAAAAAdwJ6wAAECAwQFBgcICQoLDA0ODy021cpGVWKZ_eEwCGM4BLLF_5CV9dOPmrhuVUPgJobwOz7JcbmrR64jVmpU4IwqDA==";

std::string iv_fijo() {
    std::string iv;
    for (char i = 0; i < 16; ++i) iv.push_back(i);
    return iv;
}

TEST(Fernet, ReproduceElVectorPublicadoYLoAbre) {
    const Fernet f(CLAVE);
    EXPECT_EQ(f.cifrar("hello", std::chrono::sys_seconds(std::chrono::seconds(499162800)), iv_fijo()), TOKEN);
    EXPECT_EQ(f.descifrar(TOKEN), "hello");
    EXPECT_EQ(f.descifrar(std::string(TOKEN) + "\n"), "hello");
}

TEST(Fernet, IdaYVueltaConClaveNuevaYTextoLargoOBinario) {
    const std::string clave = Fernet::generar_clave();
    EXPECT_EQ(clave.size(), 44u);
    const Fernet f(clave);
    for (const std::string& datos : {std::string(), std::string(16, 'x'), std::string(1000, '\0') + "fin"}) {
        const std::string token = f.cifrar(datos);
        EXPECT_EQ(f.descifrar(token), datos);
        EXPECT_EQ(token.find_first_of("+/"), std::string::npos);
    }
}

TEST(Fernet, UnTokenAjenoDanadoONoTokenNoAbre) {
    const Fernet f(CLAVE);
    const Fernet otra(Fernet::generar_clave());
    std::string alterado = TOKEN;
    alterado[40] = alterado[40] == 'A' ? 'B' : 'A';
    for (const std::string& token : {otra.cifrar("hello"), alterado, std::string("no es un token"), std::string(),
                                    std::string(TOKEN).substr(0, 60)}) {
        SCOPED_TRACE(token);
        EXPECT_THROW(f.descifrar(token), TokenFernetInvalido);
    }
}

TEST(Fernet, RechazaClavesQueNoSonDe32Bytes) {
    for (const std::string& clave : {std::string(), std::string("corta"), base64_url(std::string(31, 'k')),
                                    base64(std::string(32, '\xfb'))}) {
        SCOPED_TRACE(clave);
        EXPECT_THROW(Fernet{clave}, std::invalid_argument);
    }
    EXPECT_NO_THROW(Fernet{Fernet::clave_de_bytes(std::string(32, '\xfb'))});
}

}  // namespace
}  // namespace varnel
