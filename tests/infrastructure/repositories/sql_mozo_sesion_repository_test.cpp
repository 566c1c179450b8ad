/*
 * Tests waiter sessions, which are looked up by the SHA-256 digest of a token and count as valid
 * only while they are neither revoked nor expired. Expiry is judged against the clock of the
 * temporary database, which the tests move forward by hand. Creating, touching and revoking write
 * through the context, so records read earlier keep their old values and another context sees the
 * changes only after a commit.
 */
#include "infrastructure/repositories/sql_mozo_sesion_repository.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "infrastructure/security/sha256.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"

namespace varnel {
namespace {

using namespace std::chrono;

class SqlMozoSesionRepositoryTest : public ::testing::Test {
protected:
    // Sessions refer to an existing waiter, as the failing insert for id 999 further down shows,
    // so two are stored first.
    SqlMozoSesionRepositoryTest() {
        Argon2PasswordHasher hasher{ParametrosArgon2{.iteraciones = 1, .memoria_kib = 64, .paralelismo = 1}};
        SqlMozoRepository mozos{*ctx, hasher};
        pedro = *mozos.guardar(Mozo{.nombre = "Pedro", .codigo_hash = hasher.hashear("7")}).id;
        ana = *mozos.guardar(Mozo{.nombre = "Ana", .codigo_hash = hasher.hashear("8")}).id;
    }

    InstanteUtc ahora() { return base.reloj().ahora_utc(); }

    // Hashes the token before passing it on and counts the validity from the current test clock,
    // so a later advance of that clock brings the session closer to its end.
    MozoSesion crear(int64_t mozo_id, const std::string& token, microseconds vigencia = hours(16)) {
        return repo.crear(mozo_id, "Moto G", sha256_hex(token), ahora() + vigencia);
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
    SqlMozoSesionRepository repo{*ctx};
    int64_t pedro = 0, ana = 0;
};

TEST_F(SqlMozoSesionRepositoryTest, CreaYEncuentraPorElHashDelToken) {
    const MozoSesion sesion = crear(pedro, "token-a");
    ASSERT_TRUE(sesion.id);
    EXPECT_EQ(sesion.mozo_id, pedro);
    EXPECT_EQ(sesion.dispositivo, "Moto G");
    EXPECT_EQ(sesion.creada_en, ahora());
    EXPECT_EQ(sesion.ultimo_uso_en, ahora());
    EXPECT_EQ(sesion.expira_en, ahora() + hours(16));
    EXPECT_FALSE(sesion.revocada);

    EXPECT_EQ(repo.obtener_por_token_hash(sha256_hex("token-a")), sesion);
    EXPECT_FALSE(repo.obtener_por_token_hash(sha256_hex("token-b")));
    // Only the digest is stored.
    EXPECT_EQ(pruebas::contar(*ctx, "SELECT COUNT(*) FROM mozo_sesiones WHERE token_hash = 'token-a'"), 0);
}

TEST_F(SqlMozoSesionRepositoryTest, RechazaLoQueNoEsUnDigestoYUnHashRepetido) {
    EXPECT_THROW(repo.crear(pedro, "Moto G", "token-en-claro", ahora() + hours(1)), std::invalid_argument);
    EXPECT_EQ(pruebas::contar(*ctx, "SELECT COUNT(*) FROM mozo_sesiones"), 0);
    crear(pedro, "token-a");
    // The digest must be unique across waiters: Ana cannot hold a session with Pedro's token.
    EXPECT_THROW(crear(ana, "token-a"), ErrorUnicidad);
    EXPECT_THROW(crear(999, "token-b"), ErrorIntegridad);
}

TEST_F(SqlMozoSesionRepositoryTest, VencidaEnElInstanteExactoYRevocadaSonComoDesconocidas) {
    crear(pedro, "vence", hours(1));
    // With the default 16 hours this session is far from expiring, so the revocation alone
    // explains why it is not found.
    const MozoSesion revocada = crear(pedro, "revocada");
    repo.revocar(*revocada.id);
    EXPECT_FALSE(repo.obtener_por_token_hash(sha256_hex("revocada")));

    // One microsecond before the end the session still counts; when the clock equals expira_en it
    // does not.
    base.reloj().avanzar(hours(1) - microseconds(1));
    EXPECT_TRUE(repo.obtener_por_token_hash(sha256_hex("vence")));
    base.reloj().avanzar(microseconds(1));
    EXPECT_FALSE(repo.obtener_por_token_hash(sha256_hex("vence")));
    EXPECT_TRUE(repo.listar_activas().empty());
}

TEST_F(SqlMozoSesionRepositoryTest, ListaLasVigentesPorUltimoUso) {
    const MozoSesion hace_una_hora = crear(pedro, "a");
    const MozoSesion hace_un_minuto = crear(ana, "b");
    crear(pedro, "vencida", minutes(30));
    repo.revocar(*crear(ana, "revocada").id);
    // Last use is set to minute 1 here and to minute 59 below; at minute 60 the session used at 59
    // comes first.
    repo.tocar_ultimo_uso(*hace_una_hora.id, ahora() + minutes(1));
    base.reloj().avanzar(hours(1));
    repo.tocar_ultimo_uso(*hace_un_minuto.id, ahora() - minutes(1));

    const auto activas = repo.listar_activas();
    ASSERT_EQ(activas.size(), 2u);
    EXPECT_EQ(activas[0].id, hace_un_minuto.id);
    EXPECT_EQ(activas[0].ultimo_uso_en, ahora() - minutes(1));
    EXPECT_EQ(activas[1].id, hace_una_hora.id);
}

TEST_F(SqlMozoSesionRepositoryTest, TocarYRevocarVanDirectoALaBase) {
    const MozoSesion sesion = crear(pedro, "a");
    const InstanteUtc despues = ahora() + minutes(6);
    repo.tocar_ultimo_uso(*sesion.id, despues);
    EXPECT_EQ(sesion.ultimo_uso_en, ahora());  // the record read earlier keeps its value
    EXPECT_EQ(repo.obtener_por_token_hash(sha256_hex("a"))->ultimo_uso_en, despues);
    // Both calls accept an id that matches no session and report nothing.
    EXPECT_NO_THROW(repo.tocar_ultimo_uso(999, despues));
    EXPECT_NO_THROW(repo.revocar(999));
}

TEST_F(SqlMozoSesionRepositoryTest, RevocarPorMozoCuentaLasQueNoEstabanRevocadas) {
    EXPECT_EQ(repo.revocar_por_mozo(pedro), 0);
    crear(pedro, "vigente");
    crear(pedro, "vencida", minutes(1));
    repo.revocar(*crear(pedro, "revocada").id);
    const MozoSesion de_ana = crear(ana, "ana");
    base.reloj().avanzar(minutes(2));

    // The valid and the expired session are counted; the one revoked beforehand is not, which is
    // why the table holds 3 revoked rows in the next check.
    EXPECT_EQ(repo.revocar_por_mozo(pedro), 2);
    EXPECT_EQ(pruebas::contar(*ctx, "SELECT COUNT(*) FROM mozo_sesiones WHERE revocada = 1"), 3);
    EXPECT_EQ(repo.obtener_por_token_hash(sha256_hex("ana")), de_ana);
    EXPECT_EQ(repo.revocar_por_mozo(pedro), 0);
}

TEST_F(SqlMozoSesionRepositoryTest, UnaRevocacionConfirmadaLaVeOtroContexto) {
    crear(pedro, "a");
    // Without this commit the second context could not find the session at all.
    ctx->commit();
    auto otro = base.contexto();
    SqlMozoSesionRepository repo_otro{*otro};
    const MozoSesion vista = *repo_otro.obtener_por_token_hash(sha256_hex("a"));

    repo.revocar(*vista.id);
    EXPECT_TRUE(repo_otro.obtener_por_token_hash(sha256_hex("a")));  // not committed yet
    ctx->commit();
    EXPECT_FALSE(repo_otro.obtener_por_token_hash(sha256_hex("a")));
}

}  // namespace
}  // namespace varnel
