/*
 * Tests the waiter repository with real Argon2 hashes. The table keeps the hash of a code and not
 * the code, so a lookup has to verify the typed code against stored hashes; the fixture's hasher
 * wraps the real one and counts those verifications. The tests cover how codes are trimmed and
 * compared, which waiters a lookup may return, and updates by id.
 */
#include "infrastructure/repositories/sql_mozo_repository.h"

#include <gtest/gtest.h>

#include <atomic>

#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

// Real Argon2 at a cheap cost, counting verifications.
class HasherContado : public IPasswordHasher {
public:
    std::string hashear(std::string_view codigo) const override { return real_.hashear(codigo); }
    bool verificar(std::string_view codigo, std::string_view hash) const noexcept override {
        // Counted before delegating, so failed verifications count as well; the member is mutable
        // because verificar is const.
        ++verificaciones;
        return real_.verificar(codigo, hash);
    }
    mutable std::atomic<int> verificaciones{0};

private:
    Argon2PasswordHasher real_{ParametrosArgon2{.iteraciones = 1, .memoria_kib = 64, .paralelismo = 1}};
};

class SqlMozoRepositoryTest : public ::testing::Test {
protected:
    // Takes the plain code and hashes it here, since the repository receives a ready hash in
    // codigo_hash.
    Mozo guardar(std::string nombre, std::string_view codigo, bool activo = true) {
        return repo.guardar(
            Mozo{.nombre = std::move(nombre), .codigo_hash = hasher.hashear(codigo), .activo = activo});
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
    HasherContado hasher;
    // Declared last because it takes both the context and the hasher, which must already be
    // constructed.
    SqlMozoRepository repo{*ctx, hasher};
};

TEST_F(SqlMozoRepositoryTest, GuardaSoloElVerificadorYListaPorNombre) {
    const Mozo pedro = guardar("Pedro", "7");
    const Mozo ana = guardar("Ana", "12", false);
    ASSERT_TRUE(pedro.id);
    EXPECT_TRUE(pedro.activo);
    EXPECT_EQ(repo.obtener_por_id(*ana.id), ana);
    EXPECT_FALSE(repo.obtener_por_id(999));
    EXPECT_EQ(pruebas::contar(*ctx, "SELECT COUNT(*) FROM mozos WHERE codigo_hash IN ('7', '12')"), 0);
    EXPECT_TRUE(pedro.codigo_hash.starts_with("$argon2id$"));

    ASSERT_EQ(repo.listar_todos().size(), 2u);
    EXPECT_EQ(repo.listar_todos()[0].nombre, "Ana");
    ASSERT_EQ(repo.listar_activos().size(), 1u);
    EXPECT_EQ(repo.listar_activos()[0].id, pedro.id);
}

TEST_F(SqlMozoRepositoryTest, BuscaPorCodigoRecortadoYExacto) {
    const Mozo siete = guardar("Pedro", "7");
    const Mozo cero_siete = guardar("Ana", "07");

    struct Caso {
        const char* codigo;
        std::optional<int64_t> esperado;
    };
    // Only the surrounding whitespace is dropped: 7 and 07 are different codes because the text is
    // compared, not the number, and 70 does not match on its first digit.
    const Caso casos[] = {
        {"7", siete.id}, {" 7 ", siete.id}, {"\t07\n", cero_siete.id}, {"8", std::nullopt}, {"70", std::nullopt},
    };
    for (const Caso& c : casos) {
        const auto mozo = repo.obtener_por_codigo(c.codigo);
        EXPECT_EQ(mozo ? mozo->id : std::nullopt, c.esperado) << "'" << c.codigo << "'";
    }

    // Reset because the lookups above have already counted verifications.
    hasher.verificaciones = 0;
    EXPECT_FALSE(repo.obtener_por_codigo(""));
    EXPECT_FALSE(repo.obtener_por_codigo("   "));
    EXPECT_EQ(hasher.verificaciones, 0);  // a blank code is never tried
}

TEST_F(SqlMozoRepositoryTest, SoloActivosYElPrimeroPorNombre) {
    Mozo pedro = guardar("Pedro", "7");
    pedro.activo = false;
    pedro = repo.guardar(pedro);
    // The stored hash still fits the code, so only the inactive flag keeps Pedro from being found.
    EXPECT_FALSE(repo.obtener_por_codigo("7"));

    pedro.activo = true;
    repo.guardar(pedro);
    EXPECT_EQ(repo.obtener_por_codigo("7")->id, pedro.id);

    // Two verifiers of one code (the service refuses it; the repository answers in name order).
    const Mozo ana = guardar("Ana", "7");
    EXPECT_EQ(repo.obtener_por_codigo("7")->id, ana.id);
}

TEST_F(SqlMozoRepositoryTest, ActualizaNombreVerificadorYEstado) {
    Mozo mozo = guardar("Pedro", "7");
    mozo.nombre = "Pedro G.";
    mozo.codigo_hash = hasher.hashear("9");
    const Mozo actualizado = repo.guardar(mozo);
    EXPECT_EQ(actualizado, mozo);
    // The update replaced the hash, so the old code stops working at once, within the same
    // context.
    EXPECT_FALSE(repo.obtener_por_codigo("7"));
    EXPECT_EQ(repo.obtener_por_codigo("9")->nombre, "Pedro G.");
}

TEST_F(SqlMozoRepositoryTest, IdInexistenteEsErrorSimpleYNoDejaNada) {
    guardar("Pedro", "7");
    Mozo fantasma{.id = 42, .nombre = "Nadie", .codigo_hash = hasher.hashear("1")};
    EXPECT_EQ(test::mensaje_de<RegistroInexistente>([&] { repo.guardar(fantasma); }), "Mozo 42 no existe");
    // Pedro's row is the one counted; the failed update must not fall back to an insert.
    EXPECT_EQ(pruebas::contar(*ctx, "SELECT COUNT(*) FROM mozos"), 1);
}

}  // namespace
}  // namespace varnel
