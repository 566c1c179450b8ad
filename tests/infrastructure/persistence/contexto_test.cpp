/*
 * Pins down what one context promises about its transaction, and what the layers above it add.
 * Reads leave no transaction open, the first write opens one, and it lasts until commit, rollback
 * or the closing of the context. The unit of work, the scoped transaction and the savepoints all
 * act on that same context, so tests write through the context and finish through the wrapper.
 * Counting on the same context shows pending work too, while counting on a fresh one shows only
 * what was committed.
 */
#include "infrastructure/persistence/contexto.h"

#include <gtest/gtest.h>
#include <SQLiteCpp/Database.h>

#include "domain/repositories/unit_of_work.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

using pruebas::BaseTemporal;

class ContextoTest : public ::testing::Test {
protected:
    // The context closes at the end of SetUp, so each test starts with the table committed and no
    // context open.
    void SetUp() override {
        auto ctx = base.contexto();
        ctx->ejecutar_script("CREATE TABLE notas (id INTEGER PRIMARY KEY, texto TEXT NOT NULL)");
        ctx->commit();
    }

    static int64_t contar(Contexto& ctx) {
        auto s = ctx.preparar("SELECT COUNT(*) FROM notas");
        // COUNT(*) yields a row even on an empty table, so the result of the step needs no check.
        s.siguiente();
        return s.entero(0);
    }

    static void insertar(Contexto& ctx, const std::string& texto) {
        ctx.preparar("INSERT INTO notas (texto) VALUES (?)").vincular(1, texto).ejecutar();
    }

    BaseTemporal base;
};

TEST_F(ContextoTest, CadaConexionTieneLosPragmasDelProyecto) {
    auto ctx = base.contexto();
    auto pragma = [&](const char* nombre) {
        auto s = ctx->preparar(std::string("PRAGMA ") + nombre);
        EXPECT_TRUE(s.siguiente());
        return s.texto(0);
    };
    EXPECT_EQ(pragma("foreign_keys"), "1");
    EXPECT_EQ(pragma("journal_mode"), "wal");
    EXPECT_EQ(pragma("busy_timeout"), "30000");
    EXPECT_EQ(pragma("synchronous"), "2");  // FULL: each commit is on disk when it returns
}

TEST_F(ContextoTest, LeerNoAbreTransaccionYLaPrimeraEscrituraSi) {
    auto ctx = base.contexto();
    EXPECT_EQ(contar(*ctx), 0);
    EXPECT_FALSE(ctx->en_transaccion());
    insertar(*ctx, "a");
    EXPECT_TRUE(ctx->en_transaccion());
    EXPECT_EQ(contar(*ctx), 1);  // sees its own work
    ctx->commit();
    EXPECT_FALSE(ctx->en_transaccion());
}

TEST_F(ContextoTest, UnContextoLargoVeLoQueOtrosConfirmanDespuesDeLeer) {
    auto largo = base.contexto();
    EXPECT_EQ(contar(*largo), 0);
    auto otro = base.contexto();
    insertar(*otro, "x");
    EXPECT_EQ(contar(*largo), 0);  // not committed yet
    otro->commit();
    // The earlier counts must not leave a read snapshot open, or this long-lived context would
    // still answer 0 after the other one commits.
    EXPECT_EQ(contar(*largo), 1);
}

TEST_F(ContextoTest, RollbackDescartaTodoLoNoConfirmado) {
    auto ctx = base.contexto();
    insertar(*ctx, "guardada");
    ctx->commit();
    insertar(*ctx, "descartada");
    insertar(*ctx, "descartada 2");
    ctx->rollback();
    EXPECT_EQ(contar(*ctx), 1);
    ctx->rollback();  // nothing open: no-op
    ctx->commit();
}

TEST_F(ContextoTest, CerrarUnContextoSinConfirmarDescartaSusCambios) {
    {
        auto ctx = base.contexto();
        insertar(*ctx, "perdida");
    }
    // Read from a new context, since the one that wrote the row is gone; 0 means closing it did
    // not commit.
    EXPECT_EQ(contar(*base.contexto()), 0);
}

TEST_F(ContextoTest, LaMismaSentenciaPuedeUsarseAnidada) {
    auto ctx = base.contexto();
    insertar(*ctx, "a");
    insertar(*ctx, "b");
    // The outer statement is still being stepped when the same SQL is prepared again inside the
    // loop. Each needs its own position: the inner one restarts at "a" on each pass while the
    // outer moves from "a" to "b", giving "aa" and then "ba". With a shared cursor the outer loop
    // would lose its place.
    auto externa = ctx->preparar("SELECT texto FROM notas ORDER BY id");
    std::vector<std::string> vistos;
    while (externa.siguiente()) {
        auto interna = ctx->preparar("SELECT texto FROM notas ORDER BY id");
        ASSERT_TRUE(interna.siguiente());
        vistos.push_back(externa.texto(0) + interna.texto(0));
    }
    EXPECT_EQ(vistos, (std::vector<std::string>{"aa", "ba"}));
}

TEST_F(ContextoTest, SqlInvalidoOMultipleEsErrorDeBaseDeDatos) {
    auto ctx = base.contexto();
    EXPECT_THROW(ctx->preparar("SELEC 1"), ErrorBaseDatos);
    // A second statement must be refused rather than silently left out; a lone trailing semicolon,
    // as below, is accepted.
    EXPECT_THROW(ctx->preparar("SELECT 1; SELECT 2"), ErrorBaseDatos);
    EXPECT_NO_THROW(ctx->preparar("SELECT 1;"));
}

TEST_F(ContextoTest, ElEngineCuentaContextosYTrasDisponerNoAbreMas) {
    auto& engine = *base.engine();
    EXPECT_EQ(engine.contextos_abiertos(), 0);
    auto a = base.contexto();
    {
        auto b = base.contexto();
        EXPECT_EQ(engine.contextos_abiertos(), 2);
    }
    EXPECT_EQ(engine.contextos_abiertos(), 1);
    // Disposing stops new contexts only: a was opened before, so it still reads and is still
    // counted until it is reset.
    engine.disponer();
    EXPECT_THROW(base.contexto(), ErrorBaseDatos);
    EXPECT_EQ(contar(*a), 0);  // an open context keeps working
    a.reset();
    EXPECT_EQ(engine.contextos_abiertos(), 0);
}

TEST_F(ContextoTest, UnitOfWorkConfirmaODeshaceElContexto) {
    auto ctx = base.contexto();
    SqlUnitOfWork uow(*ctx);
    insertar(*ctx, "a");
    uow.rollback();
    EXPECT_EQ(contar(*ctx), 0);
    insertar(*ctx, "b");
    uow.commit();
    EXPECT_EQ(contar(*base.contexto()), 1);
}

TEST_F(ContextoTest, TransaccionAcotadaDeshaceSinCommitYConfirmaConCommit) {
    auto ctx = base.contexto();
    SqlUnitOfWork uow(*ctx);
    EXPECT_THROW(
        {
            TransaccionAcotada tx(uow);
            insertar(*ctx, "a");
            throw std::runtime_error("falla");
        },
        std::runtime_error);
    // This context would see its own pending row, so 0 proves the insert was rolled back, not just
    // left uncommitted.
    EXPECT_EQ(contar(*ctx), 0);
    {
        TransaccionAcotada tx(uow);
        insertar(*ctx, "b");
        tx.commit();
    }
    EXPECT_EQ(contar(*base.contexto()), 1);
}

TEST_F(ContextoTest, EnTransaccionConfirmaAlTerminarYDeshaceAnteExcepcion) {
    auto ctx = base.contexto();
    SqlUnitOfWork uow(*ctx);
    // The lambda's return value comes back through en_transaccion after the commit; in the second
    // call the exception gets through as well, once "b" is undone.
    int n = en_transaccion(uow, [&] {
        insertar(*ctx, "a");
        return 7;
    });
    EXPECT_EQ(n, 7);
    EXPECT_THROW(en_transaccion(uow,
                                [&] {
                                    insertar(*ctx, "b");
                                    throw std::logic_error("x");
                                }),
                 std::logic_error);
    EXPECT_EQ(contar(*base.contexto()), 1);
}

TEST_F(ContextoTest, UnPuntoDeGuardadoDeshaceSoloSuParteDeLaTransaccion) {
    auto ctx = base.contexto();
    SqlUnitOfWork uow(*ctx);
    {
        PuntoDeGuardado antes(uow);  // opens the transaction
        EXPECT_TRUE(uow.en_transaccion());
        insertar(*ctx, "a");
        antes.liberar();
    }
    {
        PuntoDeGuardado malo(uow);
        insertar(*ctx, "b");
        {
            PuntoDeGuardado dentro(uow);
            insertar(*ctx, "c");
            // Releasing the inner savepoint does not commit "c"; it only merges it into the
            // enclosing one, whose fate it then shares.
            dentro.liberar();
        }
        malo.deshacer();  // takes "c" along: it was inside
    }
    {
        PuntoDeGuardado sin_terminar(uow);
        insertar(*ctx, "d");
    }  // undone by its destructor
    {
        // A repository's failed write goes back to the savepoint only, which stays open.
        PuntoDeGuardado fallido(uow);
        insertar(*ctx, "x");
        ctx->deshacer_fallo();
        // Only "a" remains: "b", "c" and "d" were undone earlier and "x" just now, while the
        // transaction that holds "a" is still open.
        EXPECT_EQ(contar(*ctx), 1);
        fallido.deshacer();
    }

    {
        PuntoDeGuardado despues(uow);
        insertar(*ctx, "e");
        despues.liberar();
    }
    EXPECT_TRUE(uow.en_transaccion());
    EXPECT_EQ(contar(*base.contexto()), 0);  // nothing committed yet
    uow.commit();
    auto otro = base.contexto();
    auto s = otro->preparar("SELECT group_concat(texto, '') FROM (SELECT texto FROM notas ORDER BY id)");
    ASSERT_TRUE(s.siguiente());
    // Rows come out in id order: "a" and "e" were released, and the four between them were undone
    // at their savepoints.
    EXPECT_EQ(s.texto(0), "ae");

    // A transaction that ended under the savepoint: going back to it must not pass as done.
    PuntoDeGuardado perdido(uow);
    insertar(*ctx, "f");
    // Ends the whole transaction, and the savepoint with it, so perdido has nothing left to go
    // back to.
    uow.rollback();
    EXPECT_THROW(perdido.deshacer(), ErrorBaseDatos);
    // The failed return must not leave a new transaction open either.
    EXPECT_FALSE(uow.en_transaccion());
}

}  // namespace
}  // namespace varnel
