/*
 * Exercises Fernet encryption on whole strings and on streams, with the published vector as fixed
 * point. In-memory results are the reference for the streaming forms, which pull input from a
 * reader callback and push output to a writer callback. Time and IV are passed in where tokens
 * must match byte for byte, and left out where a round trip is enough. Bad keys, tokens that must
 * not open and exceptions thrown by the callbacks are covered as well.
 */
#include "infrastructure/security/fernet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "infrastructure/security/base64.h"

namespace varnel {
namespace {

// The format's published vector: key, time 1985-10-26T08:20:00Z, IV 00..0f, "hello".
constexpr const char* CLAVE = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";
constexpr const char* TOKEN =
    "gAAAAAAdwJ6wAAECAwQFBgcICQoLDA0ODy021cpGVWKZ_eEwCGM4BLLF_5CV9dOPmrhuVUPgJobwOz7JcbmrR64jVmpU4IwqDA==";

// With both time and IV fixed, encryption is deterministic and its tokens can be compared for
// equality.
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
    // The choice between A and B guarantees a real change whatever was there. Character 40 starts
    // the group that holds byte 30, past the 25 bytes of version, time and IV, so ciphertext is
    // altered.
    alterado[40] = alterado[40] == 'A' ? 'B' : 'A';
    for (const std::string& token : {otra.cifrar("hello"), alterado, std::string("no es un token"), std::string(),
                                    std::string(TOKEN).substr(0, 60)}) {
        SCOPED_TRACE(token);
        EXPECT_THROW(f.descifrar(token), TokenFernetInvalido);
    }
}

TEST(Fernet, RechazaClavesQueNoSonDe32Bytes) {
    // Length alone can't tell these apart: 31 bytes also encode to 44 characters. The last key has
    // the right 32 bytes but in the standard alphabet, where 0xfb yields `+` instead of `-`; the
    // same bytes pass below through `clave_de_bytes`.
    for (const std::string& clave : {std::string(), std::string("corta"), base64_url(std::string(31, 'k')),
                                    base64(std::string(32, '\xfb'))}) {
        SCOPED_TRACE(clave);
        EXPECT_THROW(Fernet{clave}, std::invalid_argument);
    }
    EXPECT_NO_THROW(Fernet{Fernet::clave_de_bytes(std::string(32, '\xfb'))});
}

// A reader over `datos` that hands out at most `pieza` bytes per call.
LectorFlujo lector(const std::string& datos, size_t pieza) {
    auto pos = std::make_shared<size_t>(0);
    return [&datos, pieza, pos](char* destino, size_t maximo) {
        const size_t n = std::min({pieza, maximo, datos.size() - *pos});
        std::memcpy(destino, datos.data() + *pos, n);
        *pos += n;
        return n;
    };
}

std::string binario(size_t n) {
    // The fixed seed gives the same bytes on each run, so a failure can be reproduced.
    std::mt19937 azar(7);
    std::string datos(n, '\0');
    for (char& c : datos) c = static_cast<char>(azar());
    return datos;
}

std::string cifrado_en_flujo(const Fernet& f, const std::string& datos, size_t pieza,
                             std::chrono::sys_seconds momento, const std::string& iv) {
    std::string token;
    f.cifrar_flujo(lector(datos, pieza), [&](std::string_view t) { token += t; }, momento, iv);
    return token;
}

std::string descifrado_en_flujo(const Fernet& f, const std::string& token, size_t pieza) {
    std::string claro;
    f.descifrar_flujo(lector(token, pieza), [&](std::string_view t) { claro += t; });
    return claro;
}

// The streaming forms make and read the very bytes of the whole-buffer forms, whatever the
// sizes of the pieces the reader hands out (chunk borders, Base64 groups, the held-back
// signature split across pieces).
TEST(FernetFlujo, CoincideConLaFormaEnMemoriaParaCualquierTamanoYPieza) {
    const Fernet f(CLAVE);
    const auto momento = std::chrono::sys_seconds(std::chrono::seconds(499162800));
    // Sizes around the 16-byte cipher block test the padding: 15 gains one byte, 16 gains a whole
    // block. The last size passes 3 MiB without being a multiple of the block.
    for (size_t largo : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{(3u << 20) + 5}}) {
        const std::string datos = binario(largo);
        const std::string esperado = f.cifrar(datos, momento, iv_fijo());
        for (size_t pieza : {size_t{1} << 20, size_t{7}, size_t{100003}}) {
            // Pieces of 7 bytes over 3 MiB would take some 449,000 reader calls, so that pair is
            // skipped.
            if (pieza < 100 && largo > 100000) continue;
            SCOPED_TRACE(std::to_string(largo) + " / " + std::to_string(pieza));
            EXPECT_EQ(cifrado_en_flujo(f, datos, pieza, momento, iv_fijo()), esperado);
            EXPECT_EQ(descifrado_en_flujo(f, esperado, pieza), datos);
        }
    }
    EXPECT_EQ(cifrado_en_flujo(f, "hello", 2, momento, iv_fijo()), TOKEN);
    // The token has 100 characters, so the last piece of 3 holds the final `=` together with the
    // line ending.
    EXPECT_EQ(descifrado_en_flujo(f, std::string(TOKEN) + "\r\n", 3), "hello");
    // A fresh token each time: new IV.
    std::string a, b;
    f.cifrar_flujo(lector("x", 1), [&](std::string_view t) { a += t; });
    f.cifrar_flujo(lector("x", 1), [&](std::string_view t) { b += t; });
    EXPECT_NE(a, b);
    EXPECT_EQ(f.descifrar(a), "x");
}

TEST(FernetFlujo, DicePorQueNoAbreUnToken) {
    const Fernet f(CLAVE);
    const Fernet otra(Fernet::generar_clave());
    const std::string datos = binario(100000);
    const std::string token = f.cifrar(datos);
    std::string alterado = token;
    alterado[token.size() / 2] = alterado[token.size() / 2] == 'A' ? 'B' : 'A';
    struct Caso {
        std::string nombre;
        const Fernet& clave;
        std::string token;
        FalloFernet fallo;
    };
    // An intact length with wrong key or content gives FIRMA; missing data gives INCOMPLETO; text
    // that can't be a token gives FORMATO. The token has 133432 characters: half plus one leaves a
    // split Base64 group, while 4000 is a whole number of groups, so the loss shows only in the
    // decoded length. Encrypting "ab" gives 73 bytes, hence `==` at the end, and the added
    // characters follow that padding.
    const Caso casos[] = {
        {"otra clave", otra, token, FalloFernet::FIRMA},
        {"un byte cambiado", f, alterado, FalloFernet::FIRMA},
        {"cortado a la mitad", f, token.substr(0, token.size() / 2 + 1), FalloFernet::INCOMPLETO},
        {"cortado en un grupo entero", f, token.substr(0, 4000), FalloFernet::INCOMPLETO},
        {"sin el final", f, token.substr(0, token.size() - 4), FalloFernet::INCOMPLETO},
        {"vacío", f, "", FalloFernet::INCOMPLETO},
        {"otro formato", f, "SQLite format 3", FalloFernet::FORMATO},
        {"otra versión", f, base64_url(std::string(100, '\x81')), FalloFernet::FORMATO},
        {"algo tras el relleno", f, f.cifrar("ab") + "AAAA", FalloFernet::FORMATO},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        try {
            descifrado_en_flujo(caso.clave, caso.token, 4096);
            // Reached only when decryption returns normally, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << "abrió";
        } catch (const TokenFernetInvalido& e) {
            EXPECT_EQ(e.fallo(), caso.fallo) << e.what();
        }
    }
}

TEST(FernetFlujo, UnFalloDelLectorODelEscritorDetieneTodoYSeVuelveALanzar) {
    const Fernet f(CLAVE);
    const std::string datos = binario(5u << 20);
    int llamadas = 0;
    // Claims full reads without filling the buffer, since the content doesn't matter here, and
    // fails on the third call, after work has begun.
    const LectorFlujo falla_al_leer = [&](char*, size_t maximo) -> size_t {
        if (++llamadas == 3) throw std::runtime_error("disco");
        return maximo;
    };
    EXPECT_THROW(f.cifrar_flujo(falla_al_leer, [](std::string_view) {}), std::runtime_error);
    int escritas = 0;
    EXPECT_THROW(f.cifrar_flujo(lector(datos, 1u << 20),
                                [&](std::string_view) {
                                    if (++escritas == 2) throw std::runtime_error("lleno");
                                }),
                 std::runtime_error);
    const std::string token = f.cifrar(datos);
    EXPECT_THROW(f.descifrar_flujo(lector(token, 1u << 20), [](std::string_view) { throw std::runtime_error("lleno"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace varnel
