/*
 * Covers the user repository on a temporary database: insert and update through one save call,
 * duplicate and missing users, lookup by user name, text search, and supervisor codes. A record
 * without an id is inserted and one with an id is updated; either way the stored version is
 * returned and the argument stays as it was. The role that users point to is committed by the
 * fixture, because a duplicate rolls back the whole context.
 */
#include "infrastructure/repositories/sql_usuario_repository.h"

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/sql_rol_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

class SqlUsuarioRepositoryTest : public ::testing::Test {
protected:
    SqlUsuarioRepositoryTest() : ctx(base.contexto()), usuarios(*ctx), roles(*ctx) {
        rol_id = roles.crear("Cajero", std::nullopt).id;
        ctx->commit();
    }

    // Leaves the id unset, so saving the result inserts it. The password hash is a placeholder
    // text that no test here verifies.
    Usuario nuevo(std::string username, std::string nombre = "Persona", bool activo = true) {
        Usuario u;
        u.username = std::move(username);
        u.password_hash = "hash";
        u.nombre_completo = std::move(nombre);
        u.rol_id = rol_id;
        u.activo = activo;
        return u;
    }

    std::vector<std::string> usernames(const std::vector<Usuario>& lista) {
        std::vector<std::string> nombres;
        for (const auto& u : lista) nombres.push_back(u.username);
        return nombres;
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlUsuarioRepository usuarios;
    SqlRolRepository roles;
    int64_t rol_id = 0;
};

TEST_F(SqlUsuarioRepositoryTest, GuardarInsertaYActualizaDevolviendoLoLeido) {
    Usuario u = nuevo("ana", "Ana Pérez");
    u.tope_descuento = Decimal("12.5");
    u.codigo_supervisor_hash = "verificador";
    const Usuario guardado = usuarios.guardar(u);
    ASSERT_TRUE(guardado.id);
    // The id is found in the returned record alone, so callers must continue with that one to
    // update the user.
    EXPECT_FALSE(u.id);
    // The discount cap is kept with two decimals: 12.5 becomes "12.50".
    EXPECT_EQ(guardado.tope_descuento.to_string(), "12.50");
    EXPECT_EQ(guardado.codigo_supervisor_hash, "verificador");
    EXPECT_TRUE(guardado.activo);

    Usuario cambiado = guardado;
    cambiado.activo = false;
    cambiado.codigo_supervisor_hash = "";  // no code
    cambiado.nombre_completo = "Ana María Pérez";
    const Usuario actualizado = usuarios.guardar(cambiado);
    EXPECT_EQ(actualizado.id, guardado.id);
    EXPECT_FALSE(actualizado.activo);
    // An empty supervisor hash is stored as no value, so it reads back as nullopt and not as "".
    EXPECT_EQ(actualizado.codigo_supervisor_hash, std::nullopt);
    EXPECT_EQ(usuarios.obtener_por_id(*guardado.id), actualizado);
    EXPECT_EQ(usuarios.obtener_por_id(*guardado.id + 100), std::nullopt);
}

TEST_F(SqlUsuarioRepositoryTest, DuplicadoDeshaceElContextoYNombraElUsuario) {
    // An inactive user still holds the user name. The commit keeps this row when the second save
    // rolls back.
    usuarios.guardar(nuevo("beto", "Beto", /*activo=*/false));
    ctx->commit();
    // An uncommitted write from another repository on the same context; its absence afterwards
    // shows that the rollback reached beyond the users table.
    const int64_t rol_sin_confirmar = roles.crear("Temporal", std::nullopt).id;
    try {
        usuarios.guardar(nuevo("beto"));
        FAIL() << "se esperaba RegistroDuplicadoError";
    } catch (const RegistroDuplicadoError& e) {
        EXPECT_STREQ(e.what(), "Ya existe un usuario con el nombre de usuario 'beto'");
    }
    EXPECT_FALSE(ctx->en_transaccion());
    for (const auto& r : roles.listar()) EXPECT_NE(r.id, rol_sin_confirmar);
    // Blank text finds inactive users too, so the count of 1 is the committed beto.
    EXPECT_EQ(usuarios.buscar_por_texto("").size(), 1u);
}

TEST_F(SqlUsuarioRepositoryTest, IdInexistenteEsUnErrorSimple) {
    Usuario fantasma = nuevo("nadie");
    fantasma.id = 99;
    try {
        usuarios.guardar(fantasma);
        FAIL() << "se esperaba un error";
    } catch (const DomainError&) {
        FAIL() << "no debe ser un DomainError";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Usuario 99 no existe");
    }
}

TEST_F(SqlUsuarioRepositoryTest, NombresDeUsuarioDistinguenMayusculas) {
    const auto a = usuarios.guardar(nuevo("Ana"));
    const auto b = usuarios.guardar(nuevo("ana"));
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(usuarios.obtener_por_username("Ana")->id, a.id);
    EXPECT_EQ(usuarios.obtener_por_username("ana")->id, b.id);
    EXPECT_EQ(usuarios.obtener_por_username("ANA"), std::nullopt);
}

TEST_F(SqlUsuarioRepositoryTest, ListarActivosYBuscarPorTexto) {
    usuarios.guardar(nuevo("jgomez", "Juana Gómez"));
    usuarios.guardar(nuevo("plopez", "Pedro López", /*activo=*/false));
    usuarios.guardar(nuevo("mruiz", "Marta Ruiz"));
    EXPECT_EQ(usernames(usuarios.listar_activos()), (std::vector<std::string>{"jgomez", "mruiz"}));

    // Each word of the text has to appear in the full name or the user name, in whatever order and
    // letter case. "ruiz juana" finds nobody because its words belong to two different users.
    // Results keep the order of insertion, not the alphabetical one.
    struct Caso {
        const char* texto;
        std::vector<std::string> esperados;
    } casos[] = {
        {"", {"jgomez", "plopez", "mruiz"}},
        {"   ", {"jgomez", "plopez", "mruiz"}},
        {"pedro PLOPEZ", {"plopez"}},  // one word in the name, the other in the user name; inactive too
        {"plopez pedro", {"plopez"}},
        {"ruiz juana", {}},
        {"gómez", {"jgomez"}},
        {"z", {"jgomez", "plopez", "mruiz"}},
    };
    for (const auto& c : casos) EXPECT_EQ(usernames(usuarios.buscar_por_texto(c.texto)), c.esperados) << c.texto;
}

TEST_F(SqlUsuarioRepositoryTest, CodigoDeSupervisorDeUnUsuarioInactivoDejaDeServir) {
    // One pass over 64 KiB makes hashing cheap enough for a test.
    const Argon2PasswordHasher hasher({.iteraciones = 1, .memoria_kib = 64, .paralelismo = 1});
    Usuario jefa = nuevo("jefa");
    jefa.codigo_supervisor_hash = hasher.hashear("4321");
    jefa = usuarios.guardar(jefa);
    // Spaces around the typed code are ignored.
    EXPECT_TRUE(coincide_codigo_supervisor(usuarios.listar_activos(), " 4321 ", hasher));
    jefa.activo = false;
    // The saved record still carries its hash; the code stops working because the user drops out
    // of listar_activos, the list that is searched.
    usuarios.guardar(jefa);
    EXPECT_FALSE(coincide_codigo_supervisor(usuarios.listar_activos(), "4321", hasher));
}

}  // namespace
}  // namespace varnel
