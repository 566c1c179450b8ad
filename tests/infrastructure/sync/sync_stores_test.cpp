/*
 * Checks the sync cursors and the marks of pending records against a temporary database. The
 * stores write inside the caller's transaction and leave the commit to it, so the tests commit,
 * roll back or open a second Contexto to see what is really stored. The clock belongs to the
 * temporary database and moves only when a test advances it, which makes the stored times exact.
 * The last test bypasses the stores and checks the defaults and constraints of the transfer tables
 * with plain SQL.
 */
#include <gtest/gtest.h>

#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/formas_almacenamiento.h"
#include "infrastructure/sync/checkpoint_store.h"
#include "infrastructure/sync/pendientes_store.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

using namespace std::chrono;

class SyncStoresTest : public ::testing::Test {
protected:
    SyncStoresTest() : ctx(base.contexto()) {}

    // Reads the column with SQL because leer gives only the cursor's value. It uses EXPECT_TRUE
    // since GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    std::string actualizado_en(const char* entidad) {
        auto s = ctx->preparar("SELECT actualizado_en FROM sync_checkpoints WHERE entidad = ?");
        s.vincular(1, entidad);
        EXPECT_TRUE(s.siguiente());
        return s.texto(0);
    }

    // Must stay declared before ctx: the constructor obtains ctx from it, and members are
    // destroyed in reverse order, so the connection goes first.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
};

TEST_F(SyncStoresTest, UnCursorNuncaEscritoValeCeroYAvanzarLoCreaOReemplaza) {
    EXPECT_EQ(checkpoint_store::leer(*ctx, "ventas"), 0);
    // Reading a cursor that has no row returns 0 without leaving a transaction open.
    EXPECT_FALSE(ctx->en_transaccion());

    checkpoint_store::avanzar(*ctx, "ventas", 10);
    EXPECT_EQ(actualizado_en("ventas"), "2024-03-15 12:00:00.000000");
    base.reloj().avanzar(seconds{5});
    // This is the largest value of 56 bits. It lies above 2^53, so it would not survive a passage
    // through a double and shows that the cursor keeps its integer exactly.
    const int64_t huella = (int64_t{1} << 56) - 1;
    checkpoint_store::avanzar(*ctx, "ventas", huella);
    EXPECT_EQ(checkpoint_store::leer(*ctx, "ventas"), huella);
    EXPECT_EQ(actualizado_en("ventas"), "2024-03-15 12:00:05.000000");

    EXPECT_TRUE(ctx->en_transaccion());  // the caller commits
    ctx->rollback();
    // Neither advance was committed, so the rollback removes the row itself and the cursor reads
    // 0, not 10.
    EXPECT_EQ(checkpoint_store::leer(*ctx, "ventas"), 0);
}

TEST_F(SyncStoresTest, MarcarDosVecesDejaUnaEntradaConElMomentoRenovado) {
    pendientes_store::marcar(*ctx, "ventas", 7);
    base.reloj().avanzar(minutes{1});
    pendientes_store::marcar(*ctx, "ventas", 7);
    pendientes_store::marcar(*ctx, "ventas", 3);
    pendientes_store::marcar(*ctx, "compras", 7);
    ctx->commit();
    auto marcas = pendientes_store::listar_marcas(*ctx, "ventas");
    InstanteUtc despues = sys_days{year{2024} / March / 15} + hours{12} + minutes{1};
    // Mark 7 carries the second time, 12:01, and appears once. The marks come in id order although
    // 3 was added last.
    EXPECT_EQ(marcas, (std::vector<MarcaPendiente>{{3, despues}, {7, despues}}));
    EXPECT_EQ(pendientes_store::listar(*ctx, "compras"), (std::vector<int64_t>{7}));
}

TEST_F(SyncStoresTest, LimpiarQuitaLasMarcasDadasDeEseTipo) {
    for (int64_t id : {1, 2, 3}) pendientes_store::marcar(*ctx, "compras", id);
    pendientes_store::marcar(*ctx, "ventas", 2);
    // An empty list clears nothing; it does not mean all the marks of that type.
    pendientes_store::limpiar(*ctx, "compras", {});
    // The unknown 99 is ignored, and the mark for sale 2 survives because ids are matched within
    // their type.
    pendientes_store::limpiar(*ctx, "compras", {1, 2, 99});
    EXPECT_EQ(pendientes_store::listar(*ctx, "compras"), (std::vector<int64_t>{3}));
    EXPECT_EQ(pendientes_store::listar(*ctx, "ventas"), (std::vector<int64_t>{2}));
}

TEST_F(SyncStoresTest, UnaMarcaRenovadaDuranteElEnvioNoSeLimpia) {
    pendientes_store::marcar(*ctx, "ventas", 1);
    pendientes_store::marcar(*ctx, "ventas", 2);
    // Committed before the other connection writes, since SQLite admits one writer at a time.
    ctx->commit();
    auto leidas = pendientes_store::listar_marcas(*ctx, "ventas");  // the push reads them

    auto otro = base.contexto();  // a sale changes while the push runs, same clock reading
    pendientes_store::marcar(*otro, "ventas", 2);
    otro->commit();

    // Takes the marks as they were read and not just their ids. Mark 1 is unchanged and goes; mark
    // 2 was renewed in between and stays for the next push, even though the clock did not move.
    pendientes_store::limpiar_enviadas(*ctx, "ventas", leidas);
    ctx->commit();
    EXPECT_EQ(pendientes_store::listar(*ctx, "ventas"), (std::vector<int64_t>{2}));
}

TEST_F(SyncStoresTest, LoQueHaceLaTransaccionDelLlamadorSeDeshaceConElla) {
    pendientes_store::marcar(*ctx, "ventas", 1);
    checkpoint_store::avanzar(*ctx, "ventas", 4);
    ctx->commit();

    // The caller's work fails after it marked, cleared and moved a cursor.
    pendientes_store::marcar(*ctx, "ventas", 2);
    pendientes_store::limpiar(*ctx, "ventas", {1});
    checkpoint_store::avanzar(*ctx, "ventas", 9);
    EXPECT_TRUE(ctx->en_transaccion());
    // A second connection sees only committed data, so it still lists mark 1 while ctx has already
    // cleared it.
    auto otro = base.contexto();
    EXPECT_EQ(pendientes_store::listar(*otro, "ventas"), (std::vector<int64_t>{1}));  // not committed
    ctx->rollback();

    EXPECT_EQ(pendientes_store::listar(*ctx, "ventas"), (std::vector<int64_t>{1}));
    EXPECT_EQ(checkpoint_store::leer(*ctx, "ventas"), 4);
}

TEST_F(SyncStoresTest, TransferenciasUnicasPorPortalYConValoresPorDefecto) {
    // The columns left out here are the ones whose defaults are read back below.
    ctx->preparar("INSERT INTO transferencias_stock (portal_id, rol, estado) VALUES (?, ?, ?)")
        .vincular_todos(500, "destino", "por_recibir")
        .ejecutar();
    int64_t id = ctx->ultimo_id();
    ctx->preparar(
           "INSERT INTO transferencias_stock_items (transferencia_id, codigo_interno, cantidad)"
           " VALUES (?, ?, ?)")
        .vincular_todos(id, "A1", int64_t{3})
        .ejecutar();
    auto s = ctx->preparar(
        "SELECT t.deposito_origen, t.deposito_destino, t.reportada, t.creada_en, i.nombre,"
        " i.cantidad_confirmada FROM transferencias_stock t"
        " JOIN transferencias_stock_items i ON i.transferencia_id = t.id");
    ASSERT_TRUE(s.siguiente());
    EXPECT_EQ(s.texto(0), "");
    EXPECT_EQ(s.texto(1), "");
    EXPECT_TRUE(s.bandera(2));
    EXPECT_NO_THROW(s.instante(3));
    // The date and time take 19 characters, the point one and the fraction six.
    EXPECT_EQ(s.texto(3).size(), 26u);  // six fraction digits
    EXPECT_EQ(s.texto(4), "");
    EXPECT_TRUE(s.es_nulo(5));

    // The portal id alone must be unique: repeating 500 fails even with another role and state.
    EXPECT_THROW(ctx->preparar("INSERT INTO transferencias_stock (portal_id, rol, estado) VALUES (500, 'origen', 'por_enviar')")
                     .ejecutar(),
                 ErrorUnicidad);
    // Transfer 999 does not exist, so the line is refused by its foreign key.
    EXPECT_THROW(ctx->preparar("INSERT INTO transferencias_stock_items (transferencia_id, codigo_interno, cantidad)"
                               " VALUES (999, 'B', 1)")
                     .ejecutar(),
                 ErrorIntegridad);
}

}  // namespace
}  // namespace varnel
