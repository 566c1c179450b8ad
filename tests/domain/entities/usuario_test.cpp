/*
 * Checks the search for a user whose supervisor code matches a typed one. A fake hasher with a
 * readable format replaces the real one and counts its verifications, so the tests can assert both
 * the answer and how many checks it took.
 */
#include "domain/entities/usuario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace varnel {
namespace {

// Verifier "h:<code>" accepts exactly <code>; "roto" stands for an unreadable verifier.
class HasherDePrueba : public IPasswordHasher {
public:
    std::string hashear(std::string_view p) const override { return "h:" + std::string(p); }
    bool verificar(std::string_view p, std::string_view h) const noexcept override {
        // The interface method is const, so the counter has to be mutable.
        ++verificaciones;
        return h == "h:" + std::string(p);
    }
    mutable int verificaciones = 0;
};

// An empty optional gives a user without a code, distinct from one whose stored verifier is empty
// text.
Usuario con_codigo(int64_t id, std::optional<std::string> verificador) {
    Usuario u;
    u.id = id;
    u.username = "u" + std::to_string(id);
    u.codigo_supervisor_hash = std::move(verificador);
    return u;
}

TEST(CoincideCodigoSupervisor, CasosDelCodigo) {
    // The matching user comes last, so "1234" succeeds only if neither the missing verifier nor
    // the unreadable one ends the search.
    const std::vector<Usuario> usuarios{con_codigo(1, std::nullopt), con_codigo(2, "roto"),
                                        con_codigo(3, "h:1234")};
    struct Caso {
        std::optional<std::string_view> codigo;
        bool esperado;
    } casos[] = {
        {std::nullopt, false}, {"", false},      {"   \t", false}, {"1234", true},
        {"  1234 ", true},     {"12 34", false}, {"9999", false},
    };
    for (const auto& c : casos) {
        // A fresh hasher per case starts the count at zero.
        HasherDePrueba hasher;
        EXPECT_EQ(coincide_codigo_supervisor(usuarios, c.codigo, hasher), c.esperado)
            << (c.codigo ? std::string(*c.codigo) : "<none>");
        // A missing or blank code is refused before any user is examined. Otherwise only the ends
        // are trimmed: "  1234 " matches, while "12 34" keeps its inner blank and does not.
        if (!c.codigo || c.codigo->find_first_not_of(" \t") == std::string_view::npos) {
            EXPECT_EQ(hasher.verificaciones, 0);
        }
    }
}

TEST(CoincideCodigoSupervisor, SinUsuariosYSinVerificadores) {
    HasherDePrueba hasher;
    EXPECT_FALSE(coincide_codigo_supervisor({}, "1234", hasher));
    // An empty verifier is skipped like an absent one and never reaches the hasher.
    EXPECT_FALSE(coincide_codigo_supervisor({con_codigo(1, std::nullopt), con_codigo(2, "")}, "1234", hasher));
    EXPECT_EQ(hasher.verificaciones, 0);  // users without a code cost nothing
}

TEST(CoincideCodigoSupervisor, SeDetieneEnElPrimeroQueCoincide) {
    HasherDePrueba hasher;
    // Two users share the code, and a count of one shows that the second is not tried.
    EXPECT_TRUE(coincide_codigo_supervisor({con_codigo(1, "h:1"), con_codigo(2, "h:1"), con_codigo(3, "h:2")},
                                           "1", hasher));
    EXPECT_EQ(hasher.verificaciones, 1);
}

}  // namespace
}  // namespace varnel
