/*
 * Exercises the schema migrator against a temporary SQLite database and a folder of small SQL
 * scripts that each test writes for itself. A run takes its order from the scripts' number
 * prefixes and registered code steps, and returns the names it applied. What was applied is kept
 * in the database, so a later run skips it. The last test runs the project's real migrations
 * instead.
 */
#include "infrastructure/persistence/migrador.h"

#include <gtest/gtest.h>

#include <fstream>

#include "infrastructure/persistence/errores_persistencia.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

using pruebas::BaseTemporal;
using pruebas::OpcionesBaseTemporal;

class MigradorTest : public ::testing::Test {
protected:
    // With `migrar = false` the database starts without the project's tables, so `tablas()` shows
    // just what the test's own scripts left.
    MigradorTest() : base(OpcionesBaseTemporal{.migrar = false}), ctx(base.contexto()) {
        std::filesystem::create_directory(carpeta());
    }

    std::filesystem::path carpeta() const { return base.carpeta() / "migraciones"; }
    void script(const std::string& nombre, const std::string& sql) {
        std::ofstream(carpeta() / nombre) << sql;
    }
    std::vector<std::string> tablas() {
        auto s = ctx->preparar("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        std::vector<std::string> t;
        while (s.siguiente()) t.push_back(s.texto(0));
        return t;
    }

    // `base` must stay declared before `ctx`: the constructor takes the context from it, and
    // destruction in reverse order closes the context first.
    BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
};

TEST_F(MigradorTest, AplicaEnOrdenUnaVezYRegistraLoAplicado) {
    // Written in reverse, so creation order would insert into a table that doesn't exist yet.
    script("0002_b.sql", "INSERT INTO a (n) VALUES (2);");
    script("0001_a.sql", "CREATE TABLE a (n INTEGER);");
    script("notas.txt", "no es un script");
    Migrador m(carpeta());
    std::vector<int64_t> vistos;
    m.registrar_paso(2, "paso_b", [&](Contexto& c) {
        auto s = c.preparar("SELECT n FROM a");
        while (s.siguiente()) vistos.push_back(s.entero(0));
        c.preparar("INSERT INTO a (n) VALUES (3)").ejecutar();
    });
    EXPECT_EQ(m.migrar(*ctx), (std::vector<std::string>{"0001_a.sql", "0002_b.sql", "paso_b"}));
    EXPECT_EQ(vistos, (std::vector<int64_t>{2}));  // the step runs after the script of its number
    EXPECT_TRUE(m.migrar(*ctx).empty());
    auto s = ctx->preparar("SELECT group_concat(n) FROM a");
    s.siguiente();
    EXPECT_EQ(s.texto(0), "2,3");
    EXPECT_FALSE(ctx->en_transaccion());
}

TEST_F(MigradorTest, UnScriptQueFallaDejaLaBaseComoAntesYSeNombra) {
    script("0001_a.sql", "CREATE TABLE a (n INTEGER);");
    // The first two statements succeed and the third fails on a missing table, so both a CREATE
    // and an INSERT have to be undone.
    script("0002_roto.sql", "CREATE TABLE b (n INTEGER); INSERT INTO a VALUES (1); INSERT INTO nada VALUES (1);");
    try {
        Migrador(carpeta()).migrar(*ctx);
        FAIL();
    } catch (const MigracionError& e) {
        EXPECT_EQ(e.migracion(), "0002_roto.sql");
        EXPECT_NE(std::string(e.what()).find("0002_roto.sql"), std::string::npos);
    }
    // `a` survives because the rollback covers the failing script, not the ones applied before it
    // in the same run.
    EXPECT_EQ(tablas(), (std::vector<std::string>{"a", "esquema_migraciones"}));
    auto s = ctx->preparar("SELECT COUNT(*) FROM a");
    s.siguiente();
    EXPECT_EQ(s.entero(0), 0);

    script("0002_roto.sql", "CREATE TABLE b (n INTEGER);");  // fixed: the next run applies only it
    EXPECT_EQ(Migrador(carpeta()).migrar(*ctx), (std::vector<std::string>{"0002_roto.sql"}));
}

TEST_F(MigradorTest, UnPasoDeCodigoQueFallaSeNombraYSeDeshace) {
    script("0001_a.sql", "CREATE TABLE a (n INTEGER);");
    Migrador m(carpeta());
    m.registrar_paso(1, "hashear_codigos", [](Contexto& c) {
        c.preparar("INSERT INTO a VALUES (1)").ejecutar();
        throw std::runtime_error("sin memoria");
    });
    // Two code steps can't share a number, and the second is refused on registration. A script and
    // a step can: step 1 here runs after `0001_a.sql`.
    EXPECT_THROW(m.registrar_paso(1, "otro", [](Contexto&) {}), std::invalid_argument);
    try {
        m.migrar(*ctx);
        FAIL();
    } catch (const MigracionError& e) {
        EXPECT_EQ(e.migracion(), "hashear_codigos");
    }
    auto s = ctx->preparar("SELECT COUNT(*) FROM a");
    s.siguiente();
    EXPECT_EQ(s.entero(0), 0);
}

TEST_F(MigradorTest, NumerosRepetidosOCarpetaAusenteSeRechazan) {
    // A missing folder is an error, not an empty list of migrations.
    EXPECT_THROW(Migrador(base.carpeta() / "no_existe").migrar(*ctx), MigracionError);
    script("0001_a.sql", "CREATE TABLE a (n INTEGER);");
    script("0001_b.sql", "CREATE TABLE b (n INTEGER);");
    EXPECT_THROW(Migrador(carpeta()).migrar(*ctx), MigracionError);
}

TEST(MigracionesDelProyecto, UnaBaseNuevaTieneLasTablasYUnaSegundaPasadaNoCambiaNada) {
    BaseTemporal base;
    auto ctx = base.contexto();
    for (const char* tabla : {"transferencias_stock", "transferencias_stock_items", "sync_checkpoints",
                              "sync_pendientes", "configuracion", "sucursales"}) {
        auto s = ctx->preparar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
        s.vincular(1, tabla);
        s.siguiente();
        EXPECT_EQ(s.entero(0), 1) << tabla;
    }
    // `BaseTemporal` with default options has already migrated, so this pass finds nothing left to
    // apply.
    EXPECT_TRUE(Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(*ctx).empty());
}

}  // namespace
}  // namespace varnel
