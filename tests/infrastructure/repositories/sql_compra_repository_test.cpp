/*
 * Tests how purchases and their lines are saved, updated by state, deleted and queried. A draft
 * can be rewritten whole, while saving a confirmed or annulled purchase changes only its state and
 * reason. Updates leave an entry in the outbox of pending rows, and deleting the purchase removes
 * it. The fixture commits a user, a supplier and three products, and the tests build purchases
 * from product lines and free-text lines, then check both the returned objects and the tables.
 */
#include "infrastructure/repositories/sql_compra_repository.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/sync/pendientes_store.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono;

// Tests pick products by position: 0 is Yerba, 1 is Azúcar and 2 is Café.
class SqlCompraRepositoryTest : public ::testing::Test {
protected:
    SqlCompraRepositoryTest() : ctx(base.contexto()), repo(*ctx) {
        usuario = pruebas::insertar_usuario(*ctx);
        proveedor = pruebas::insertar_fila(
            *ctx,
            "INSERT INTO proveedores (razon_social, creado_en, actualizado_en) VALUES "
            "('Mayorista', '2024-03-15 12:00:00', '2024-03-15 12:00:00')");
        for (const char* nombre : {"Yerba", "Azúcar", "Café"})
            productos.push_back(pruebas::insertar_producto(*ctx, nombre));
        ctx->commit();
    }

    // The product carries only its id, so a name seen after saving must have been read from the
    // database.
    CompraDetalle linea(int64_t producto_id, const char* cantidad, const char* precio) {
        Producto p;
        p.id = producto_id;
        return CompraDetalle{p, Decimal(cantidad), Dinero(precio), std::nullopt, std::nullopt};
    }

    // A line without a product: the text takes its place, and the quantity is 1, so the price is
    // also the subtotal.
    static CompraDetalle concepto(const char* texto, const char* precio) {
        return CompraDetalle{std::nullopt, Decimal(1), Dinero(precio), std::nullopt,
                             std::string(texto)};
    }

    Compra compra(year_month_day fecha, std::vector<CompraDetalle> items,
                  EstadoCompra estado = EstadoCompra::BORRADOR) {
        Compra c;
        c.proveedor_id = proveedor;
        c.nro_comprobante = "0001-00001234";
        c.tipo_comprobante = "Factura A";
        c.usuario_id = usuario;
        c.fecha = fecha;
        c.estado = estado;
        c.items = std::move(items);
        return c;
    }

    // Call it only with a purchase returned by the repository: a line that was not saved has no id
    // to dereference.
    std::vector<int64_t> ids_de_lineas(const Compra& c) {
        std::vector<int64_t> ids;
        for (const auto& item : c.items) ids.push_back(*item.id);
        return ids;
    }

    int64_t contar(const std::string& sql) { return pruebas::contar(*ctx, sql); }

    // Returns the ids of purchases marked in the outbox; an id listed twice would show up as a
    // duplicate here.
    std::vector<int64_t> pendientes() { return pendientes_store::listar(*ctx, "compras"); }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlCompraRepository repo;
    int64_t usuario = 0, proveedor = 0;
    std::vector<int64_t> productos;
};

constexpr year_month_day DIA{2024y, March, 10d};

TEST_F(SqlCompraRepositoryTest, InsertsAndReadsBackLinesProductsAndTotals) {
    // 2.5 x 10.01 = 25.025, which rounds to 25.03. Adding 0.50 gives 25.53, minus the discount of
    // 2.53 is 23.00, plus taxes of 5.88 is 28.88.
    Compra c = compra(DIA, {linea(productos[0], "2.5", "10.01"), concepto("Flete", "0.50")});
    c.descuento = Dinero("2.53");
    c.impuestos = Dinero("5.88");
    c.afecta_stock = false;
    const Compra guardada = repo.guardar(c);

    ASSERT_TRUE(guardada.id);
    // guardar leaves its argument alone; the id exists only on the returned purchase, so callers
    // must go on with that one.
    EXPECT_FALSE(c.id);
    EXPECT_EQ(guardada.estado, EstadoCompra::BORRADOR);
    EXPECT_EQ(guardada.fecha, DIA);
    EXPECT_EQ(guardada.nro_comprobante, "0001-00001234");
    EXPECT_EQ(guardada.tipo_comprobante, "Factura A");
    EXPECT_EQ(guardada.usuario_id, usuario);
    EXPECT_FALSE(guardada.afecta_stock);
    EXPECT_FALSE(guardada.motivo_anulacion);
    ASSERT_EQ(guardada.items.size(), 2u);
    EXPECT_EQ(guardada.items[0].nombre(), "Yerba");  // the product as stored, not as passed
    EXPECT_EQ(guardada.items[0].cantidad.to_string(), "2.500");
    EXPECT_EQ(guardada.items[1].concepto, "Flete");
    EXPECT_FALSE(guardada.items[1].producto);
    EXPECT_EQ(guardada.calcular_total(), Dinero("28.88"));
    // The total and subtotal columns are written by the save and could differ from what the object
    // calculates, so they are checked too. ROUND absorbs binary fractions.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM compras WHERE ROUND(total, 2) = 28.88"), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM compra_detalle WHERE ROUND(subtotal, 2) = 25.03"), 1);
    EXPECT_TRUE(pendientes().empty());  // only changes after the first save are marked

    // Renames the products after the purchase was saved. The new name shows up on the old line, so
    // the purchase keeps a link to the product and not a copy of its name.
    ctx->ejecutar_script("UPDATE productos SET nombre = 'Yerba Suave'");
    EXPECT_EQ(repo.obtener_por_id(*guardada.id)->items[0].nombre(), "Yerba Suave");
    EXPECT_FALSE(repo.obtener_por_id(*guardada.id + 1));
}

TEST_F(SqlCompraRepositoryTest, LineOfAVanishedProductIsLeftOut) {
    const Compra guardada =
        repo.guardar(compra(DIA, {linea(productos[2], "1", "5"), concepto("Flete", "1")}));
    // The second context can see and change only committed data, and an open write transaction
    // here would block it.
    ctx->commit();
    auto otro = base.contexto();
    otro->conexion().exec("PRAGMA foreign_keys=OFF");
    otro->ejecutar_script("DELETE FROM productos WHERE nombre = 'Café'");
    otro->commit();

    const auto releida = SqlCompraRepository(*ctx).obtener_por_id(*guardada.id);
    // The line whose product is gone is skipped without an error, and the free-text line, which
    // never had a product, stays.
    ASSERT_EQ(releida->items.size(), 1u);
    EXPECT_EQ(releida->items[0].nombre(), "Flete");
}

TEST_F(SqlCompraRepositoryTest, DraftRewritesHeaderAndLinesWithNewIds) {
    Compra c = repo.guardar(compra(DIA, {linea(productos[0], "1", "10"), linea(productos[1], "2", "5"),
                                         concepto("Flete", "3")}));
    // Kept to prove that the lines are replaced. SQLite can hand out the highest id again once its
    // row is deleted, so the other purchase saved next holds a higher one and keeps the new ids
    // distinct.
    const auto viejas = ids_de_lineas(c);
    repo.guardar(compra(DIA, {concepto("Otra compra", "1")}));  // old line ids are not the last

    // The new lines come to 4 x 2.50 + 1 = 11.00 before the discount, and two lines take the place
    // of three.
    c.items = {linea(productos[2], "4", "2.50"), concepto("Embalaje", "1")};
    c.nro_comprobante = "0001-00009999";
    c.fecha = year_month_day{2024y, March, 11d};
    c.descuento = Dinero(1);
    const Compra editada = repo.guardar(c);

    ASSERT_EQ(editada.items.size(), 2u);
    EXPECT_EQ(editada.items[0].nombre(), "Café");
    EXPECT_EQ(editada.items[1].nombre(), "Embalaje");
    for (int64_t id : ids_de_lineas(editada))
        EXPECT_EQ(std::find(viejas.begin(), viejas.end(), id), viejas.end());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM compra_detalle WHERE compra_id = " + std::to_string(*c.id)), 2);
    EXPECT_EQ(editada.nro_comprobante, "0001-00009999");
    EXPECT_EQ(editada.fecha, (year_month_day{2024y, March, 11d}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM compras WHERE ROUND(total, 2) = 10"), 1);  // 11 - 1
}

TEST_F(SqlCompraRepositoryTest, ConfirmingAndAnnullingChangeOnlyStateAndReason) {
    Compra c = repo.guardar(compra(DIA, {linea(productos[0], "1", "10")}));
    const auto lineas = ids_de_lineas(c);

    // The stored row is still a draft at this point, but the purchase passed in is confirmed. That
    // is enough for guardar to ignore the changed lines, number and user below.
    c.confirmar();
    c.items = {concepto("Otra cosa", "99")};
    c.nro_comprobante = "cambiado";
    c.usuario_id = usuario + 1;
    Compra confirmada = repo.guardar(c);
    EXPECT_EQ(confirmada.estado, EstadoCompra::CONFIRMADA);
    EXPECT_EQ(ids_de_lineas(confirmada), lineas);
    EXPECT_EQ(confirmada.items[0].nombre(), "Yerba");
    EXPECT_EQ(confirmada.nro_comprobante, "0001-00001234");
    EXPECT_EQ(confirmada.usuario_id, usuario);
    // The total stays at 10 and does not follow the replaced line of 99.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM compras WHERE ROUND(total, 2) = 10"), 1);

    // The reason is passed with spaces around it and is expected back trimmed.
    confirmada.anular("  devolución al proveedor ");
    const Compra anulada = repo.guardar(confirmada);
    EXPECT_EQ(anulada.estado, EstadoCompra::ANULADA);
    EXPECT_EQ(anulada.motivo_anulacion, "devolución al proveedor");
    EXPECT_EQ(ids_de_lineas(anulada), lineas);
}

TEST_F(SqlCompraRepositoryTest, EveryUpdateLeavesOneOutboxEntryAndDeletingClearsIt) {
    Compra c = repo.guardar(compra(DIA, {linea(productos[0], "1", "10")}));
    const Compra otra = repo.guardar(compra(DIA, {}));
    // Three updates of the same purchase must leave one entry, so marking a row that is already
    // marked adds nothing.
    for (int i = 0; i < 3; ++i) c = repo.guardar(c);
    EXPECT_EQ(pendientes(), std::vector<int64_t>{*c.id});
    repo.guardar(otra);
    EXPECT_EQ(pendientes(), (std::vector<int64_t>{*c.id, *otra.id}));

    repo.eliminar(*c.id);
    repo.eliminar(424242);  // nothing to delete, nothing raised
    EXPECT_EQ(pendientes(), std::vector<int64_t>{*otra.id});
    EXPECT_FALSE(repo.obtener_por_id(*c.id));
    // `otra` was saved without lines, so a count of zero shows that the lines of c went with it.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM compra_detalle"), 0);
    EXPECT_TRUE(repo.obtener_por_id(*otra.id));
}

TEST_F(SqlCompraRepositoryTest, UpdatingAMissingIdIsAPlainError) {
    Compra c = compra(DIA, {});
    // Setting an id makes guardar attempt an update, and the failed attempt must not leave 99 in
    // the outbox.
    c.id = 99;
    // A plain error: a DomainError would escape mensaje_de and fail the test.
    EXPECT_EQ(test::mensaje_de<RegistroInexistente>([&] { repo.guardar(c); }), "Compra 99 no existe");
    EXPECT_TRUE(pendientes().empty());
}

TEST_F(SqlCompraRepositoryTest, RecentPurchasesNewestDateThenId) {
    // a and c share a date, and c has the higher id, so c comes first. Sorting by id alone would
    // put c before b.
    const int64_t a = *repo.guardar(compra(year_month_day{2024y, March, 9d}, {})).id;
    const int64_t b = *repo.guardar(compra(year_month_day{2024y, March, 12d}, {})).id;
    const int64_t c = *repo.guardar(compra(year_month_day{2024y, March, 9d}, {})).id;
    const auto ids = [&](int limite) {
        std::vector<int64_t> r;
        for (const auto& compra : repo.listar_recientes(limite)) r.push_back(*compra.id);
        return r;
    };
    EXPECT_EQ(ids(100), (std::vector<int64_t>{b, c, a}));
    // The limit applies after sorting, so the oldest entry is the one dropped.
    EXPECT_EQ(ids(2), (std::vector<int64_t>{b, c}));
}

TEST_F(SqlCompraRepositoryTest, ProductsBoughtSinceADate) {
    const year_month_day antes{2024y, March, 9d};
    // The purchases also get a free-text line, which has no product and must add nothing to the
    // resulting set.
    const auto guardar = [&](year_month_day fecha, EstadoCompra estado, bool afecta_stock,
                             int64_t producto) {
        Compra c = compra(fecha, {linea(producto, "1", "1"), concepto("Flete", "1")}, estado);
        c.afecta_stock = afecta_stock;
        repo.guardar(c);
    };
    guardar(DIA, EstadoCompra::CONFIRMADA, true, productos[0]);   // on the very date
    guardar(DIA, EstadoCompra::CONFIRMADA, true, productos[0]);   // counted once
    guardar(antes, EstadoCompra::CONFIRMADA, true, productos[1]); // too early
    // Products 1 and 2 appear from DIA on only in purchases that do not count: annulled, draft, or
    // not affecting stock. If one of these filters were lost, an extra id would turn up in the
    // first result.
    guardar(DIA, EstadoCompra::ANULADA, true, productos[1]);
    guardar(DIA, EstadoCompra::BORRADOR, true, productos[2]);
    guardar(DIA, EstadoCompra::CONFIRMADA, false, productos[2]);  // does not affect stock

    EXPECT_EQ(repo.listar_producto_ids_con_compra_confirmada_desde(DIA),
              std::set<int64_t>{productos[0]});
    // Moving the start back a day brings in the earlier confirmed purchase of product 1. Product 2
    // stays out, having no purchase that is both confirmed and affecting stock.
    EXPECT_EQ(repo.listar_producto_ids_con_compra_confirmada_desde(antes),
              (std::set<int64_t>{productos[0], productos[1]}));
    // One day after the last purchase there is nothing left, and the answer is an empty set.
    EXPECT_TRUE(repo.listar_producto_ids_con_compra_confirmada_desde(
                        year_month_day{2024y, March, 11d})
                    .empty());
}

}  // namespace
}  // namespace varnel
