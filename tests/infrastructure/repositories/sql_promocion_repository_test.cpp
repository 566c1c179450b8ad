/*
 * Runs the SQL repositories for promotions, and for the rows that record a promotion on a sale,
 * against a database supplied by the test support code. The fixture inserts and commits the parent
 * rows first, so tests have real ids to refer to and a later rollback can't take those rows away.
 * Both repositories work on one Contexto, so what one writes the other sees before any commit. The
 * tests cover round trips, rewriting of condition lists, date filtering and deletion rules, and
 * count table rows directly where a returned object could not reveal leftovers.
 */
#include "infrastructure/repositories/sql_promocion_repository.h"

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/sql_promocion_aplicacion_repository.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

class SqlPromocionRepositoryTest : public ::testing::Test {
protected:
    // The four products are kept in insertion order, so tests can pick them by index and list them
    // deliberately out of order. The final commit leaves these rows outside the transaction a test
    // later opens or rolls back.
    SqlPromocionRepositoryTest() : ctx(base.contexto()), repo(*ctx), aplicaciones(*ctx) {
        usuario = pruebas::insertar_usuario(*ctx);
        venta = pruebas::insertar_venta(*ctx, usuario);
        for (const char* nombre : {"Yerba", "Azúcar", "Café", "Té"})
            productos.push_back(pruebas::insertar_producto(*ctx, nombre));
        rubro = pruebas::insertar_rubro(*ctx);
        cliente = pruebas::insertar_cliente(*ctx);
        forma_pago = pruebas::insertar_forma_pago(*ctx);
        ctx->commit();
    }

    // Leaves id empty, which makes guardar insert instead of update. Fields not set here keep the
    // defaults of Promocion.
    static Promocion promocion(std::string nombre, year_month_day desde, year_month_day hasta) {
        Promocion p;
        p.nombre = std::move(nombre);
        p.valor_descuento = Decimal(10);
        p.fecha_desde = desde;
        p.fecha_hasta = hasta;
        return p;
    }

    // Counts through the fixture's own context, so rows that are written but not yet committed are
    // included.
    int64_t contar(const std::string& sql) { return pruebas::contar(*ctx, sql); }

    // Builds a row consistent with its kind: an applied one takes 15 percent of 1000, giving 150,
    // while an excluded one has zero base and zero discount and is not marked as automatic.
    PromocionAplicacion aplicacion(int64_t promocion_id, bool excluida) {
        PromocionAplicacion a;
        a.venta_id = venta;
        a.promocion_id = promocion_id;
        a.nombre_promocion = "Promo";
        a.valor_descuento = Decimal(15);
        a.monto_base = Decimal(excluida ? 0 : 1000);
        a.monto_descuento = Decimal(excluida ? 0 : 150);
        a.usuario_id = usuario;
        // The extra microsecond gives 12:30:00.000001, so a column or conversion that cut the time
        // to seconds or milliseconds would break the equality checks.
        a.fecha = sys_days{2024y / March / 15d} + 12h + 30min + 1us;
        a.aplicada_automaticamente = !excluida;
        a.excluida = excluida;
        return a;
    }

    // Declaration order matters: members are built from top to bottom, ctx needs base, and both
    // repositories need *ctx. Destruction runs the other way, so the repositories go before the
    // context they refer to.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlPromocionRepository repo;
    SqlPromocionAplicacionRepository aplicaciones;
    int64_t usuario = 0, venta = 0, rubro = 0, cliente = 0, forma_pago = 0;
    std::vector<int64_t> productos;
};

// Default validity range for tests in which the dates play no part.
constexpr year_month_day DESDE{2024y, March, 1d};
constexpr year_month_day HASTA{2024y, March, 31d};

TEST_F(SqlPromocionRepositoryTest, SavesAndReadsBackEveryFieldAndListInOrder) {
    Promocion p = promocion("Happy hour", DESDE, HASTA);
    p.tipo_descuento = TipoDescuentoPromocion::MONTO_FIJO;
    p.valor_descuento = Decimal("250.50");
    p.descripcion = "Después de las 19";
    p.activo = false;
    p.cantidad_minima = Decimal("2.5");
    p.hora_desde = 19h;
    // This is 00:05:30.000250, earlier in the day than the 19:00 start, so the repository must
    // accept a time window whose end precedes its start and keep its microseconds.
    p.hora_hasta = 5min + 30s + 250us;
    p.no_acumulable = false;
    p.redondeo_modo = ModoRedondeo::ARRIBA;
    p.redondeo_a = Decimal(100);
    p.prioridad = 80;
    p.rubros_ids = {rubro, rubro};  // repeated ids are stored twice
    // Neither product list follows insertion order, and the weekdays below are unsorted too, so
    // reading them back sorted would fail the comparison.
    p.productos_incluidos_ids = {productos[2], productos[0]};
    p.productos_excluidos_ids = {productos[3], productos[1]};
    p.clientes_ids = {cliente};
    p.formas_pago_ids = {forma_pago};
    p.dias_semana = {4, 0, 6};

    const Promocion guardada = repo.guardar(p);
    ASSERT_TRUE(guardada.id);
    // guardar hands the new id back in its result and leaves the argument untouched, so saving the
    // same object again inserts another row.
    EXPECT_FALSE(p.id);
    Promocion esperada = p;
    esperada.id = guardada.id;
    EXPECT_EQ(guardada, esperada);
    ctx->commit();

    // A second context reads the committed row, which shows that the data reached the database and
    // is not just state held by the first context.
    auto otro = base.contexto();
    EXPECT_EQ(SqlPromocionRepository(*otro).obtener_por_id(*guardada.id), esperada);
    EXPECT_FALSE(repo.obtener_por_id(*guardada.id + 1));
}

TEST_F(SqlPromocionRepositoryTest, ConditionListsAreRewrittenWhole) {
    Promocion p = promocion("Almacén", DESDE, HASTA);
    p.productos_incluidos_ids = {productos[0], productos[1]};
    p.productos_excluidos_ids = {productos[2]};
    p.dias_semana = {1, 2};
    p.clientes_ids = {cliente};
    Promocion guardada = repo.guardar(p);

    // guardada carries an id, so the next guardar takes the update path. The lists cover three
    // cases: emptied, replaced by another value, and shortened.
    guardada.productos_incluidos_ids.clear();
    guardada.productos_excluidos_ids = {productos[3]};
    guardada.dias_semana = {5};
    guardada.clientes_ids.clear();
    const Promocion releida = repo.guardar(guardada);

    EXPECT_TRUE(releida.productos_incluidos_ids.empty());
    EXPECT_EQ(releida.productos_excluidos_ids, std::vector<int64_t>{productos[3]});
    EXPECT_EQ(releida.dias_semana, std::vector<int>{5});
    EXPECT_TRUE(releida.clientes_ids.empty());
    // Included and excluded products share this table. The first save wrote 2 + 1 = 3 rows and the
    // second wants 0 + 1, so a count of 1 proves that the old rows were removed and not merely
    // hidden on reading.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM promocion_productos"), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM promocion_dias"), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM promocion_clientes"), 0);
}

// The mode and the multiple are independent: with no mode set, the multiple of 5 must still be
// stored and read back.
TEST_F(SqlPromocionRepositoryTest, NoRoundingModeIsStoredAsNullAndKeepsTheMultiple) {
    Promocion p = promocion("Sin redondeo", DESDE, HASTA);
    p.redondeo_a = Decimal(5);
    const Promocion guardada = repo.guardar(p);
    EXPECT_FALSE(guardada.redondeo_modo);
    EXPECT_EQ(guardada.redondeo_a, Decimal(5));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM promociones WHERE redondeo_modo IS NULL AND redondeo_a = 5"), 1);

    // Writes an empty string behind the repository's back. Reading must treat it like NULL, as no
    // rounding mode, instead of failing to parse it.
    ctx->ejecutar_script("UPDATE promociones SET redondeo_modo = ''");
    EXPECT_FALSE(repo.obtener_por_id(*guardada.id)->redondeo_modo);
}

TEST_F(SqlPromocionRepositoryTest, CurrentPromotionsByDateInAscendingId) {
    // Names, priorities and dates in the opposite order of the ids.
    Promocion a = promocion("Zeta", year_month_day{2024y, March, 10d}, year_month_day{2024y, March, 20d});
    a.prioridad = 1;
    Promocion b = promocion("Alfa", year_month_day{2024y, March, 1d}, year_month_day{2024y, March, 15d});
    b.prioridad = 90;
    Promocion inactiva = promocion("Media", DESDE, HASTA);
    inactiva.activo = false;
    // a is saved first and so gets the lower id. Ordering by name, by start date or by highest
    // priority would put b first, so only ordering by id gives the lists expected below.
    const int64_t id_a = *repo.guardar(a).id;
    const int64_t id_b = *repo.guardar(b).id;
    // Active dates cover all of March, so this promotion would turn up in each March query if the
    // activo flag were not checked.
    repo.guardar(inactiva);

    const auto ids_vigentes = [&](year_month_day hoy) {
        std::vector<int64_t> ids;
        for (const auto& p : repo.listar_vigentes(hoy)) ids.push_back(*p.id);
        return ids;
    };
    using V = std::vector<int64_t>;
    // Both ends of a range are inclusive. b runs from the 1st to the 15th and a from the 10th to
    // the 20th, so the 15th returns both, the 16th only a, and the days just outside, 29 February
    // and 21 March, return none.
    EXPECT_EQ(ids_vigentes(year_month_day{2024y, February, 29d}), V{});
    EXPECT_EQ(ids_vigentes(year_month_day{2024y, March, 1d}), V{id_b});
    // The outer parentheses stop the preprocessor from taking the comma inside the braces as a
    // macro argument separator.
    EXPECT_EQ(ids_vigentes(year_month_day{2024y, March, 10d}), (V{id_a, id_b}));
    EXPECT_EQ(ids_vigentes(year_month_day{2024y, March, 15d}), (V{id_a, id_b}));
    EXPECT_EQ(ids_vigentes(year_month_day{2024y, March, 16d}), V{id_a});
    EXPECT_EQ(ids_vigentes(year_month_day{2024y, March, 20d}), V{id_a});
    EXPECT_EQ(ids_vigentes(year_month_day{2024y, March, 21d}), V{});

    // The full listing differs from the one by date in two ways: it includes the inactive
    // promotion and sorts by name.
    std::vector<std::string> nombres;
    for (const auto& p : repo.listar_todas()) nombres.push_back(p.nombre);
    EXPECT_EQ(nombres, (std::vector<std::string>{"Alfa", "Media", "Zeta"}));
}

TEST_F(SqlPromocionRepositoryTest, UpdatingAMissingIdIsAPlainError) {
    Promocion p = promocion("Fantasma", DESDE, HASTA);
    p.id = 99;
    // A plain error: a DomainError would escape mensaje_de and fail the test.
    EXPECT_EQ(test::mensaje_de<RegistroInexistente>([&] { repo.guardar(p); }), "Promoción 99 no existe");
    // The failed update must not fall back to inserting the promotion.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM promociones"), 0);
}

TEST_F(SqlPromocionRepositoryTest, DeletesAnUnusedPromotionWithItsConditions) {
    Promocion p = promocion("Borrable", DESDE, HASTA);
    p.rubros_ids = {rubro};
    p.productos_incluidos_ids = {productos[0]};
    p.clientes_ids = {cliente};
    p.formas_pago_ids = {forma_pago};
    p.dias_semana = {3};
    const int64_t id = *repo.guardar(p).id;
    // p still has no id, so this second save creates a separate promotion with the same
    // conditions, which serves as a control for the deletion.
    const int64_t otra = *repo.guardar(p).id;

    EXPECT_FALSE(repo.existe_uso(id));
    repo.eliminar(id);
    repo.eliminar(12345);  // nothing to delete, nothing raised
    EXPECT_FALSE(repo.obtener_por_id(id));
    ASSERT_TRUE(repo.obtener_por_id(otra));
    // Each table held two rows, one per promotion. One left means the deletion removed the
    // conditions of id and spared those of otra.
    for (const char* tabla : {"promocion_rubros", "promocion_productos", "promocion_clientes",
                              "promocion_formas_pago", "promocion_dias"})
        EXPECT_EQ(contar(std::string("SELECT COUNT(*) FROM ") + tabla), 1) << tabla;
}

TEST_F(SqlPromocionRepositoryTest, UseIsSeenEvenInAnExclusionRowAndBlocksDeletion) {
    const int64_t usada = *repo.guardar(promocion("Excluida", DESDE, HASTA)).id;
    const int64_t libre = *repo.guardar(promocion("Libre", DESDE, HASTA)).id;
    // An exclusion gives no discount, yet its row still refers to the promotion and therefore
    // counts as use.
    aplicaciones.registrar(aplicacion(usada, true));
    ctx->commit();

    EXPECT_TRUE(repo.existe_uso(usada));
    EXPECT_FALSE(repo.existe_uso(libre));
    // The refusal surfaces as an integrity error. The promotion was committed before this point,
    // so the rollback below discards only the failed attempt; without that commit it would discard
    // the promotion as well.
    EXPECT_THROW(repo.eliminar(usada), ErrorIntegridad);
    ctx->rollback();
    EXPECT_TRUE(repo.obtener_por_id(usada));
}

TEST_F(SqlPromocionRepositoryTest, ApplicationsRoundTripInWritingOrder) {
    const int64_t id = *repo.guardar(promocion("Promo", DESDE, HASTA)).id;
    EXPECT_TRUE(aplicaciones.listar_por_venta(venta).empty());

    // Turns the automatic row into a manual one with a supervisor and a reason, so the optional
    // fields are filled here and the supervisor is left empty in the second row.
    PromocionAplicacion aplicada = aplicacion(id, false);
    aplicada.cambiada_manualmente = true;
    aplicada.aplicada_automaticamente = false;
    aplicada.supervisor_usuario_id = usuario;
    aplicada.motivo = "Pedido del cliente";
    const auto primera = aplicaciones.registrar(aplicada);
    const auto segunda = aplicaciones.registrar(aplicacion(id, true));
    ASSERT_TRUE(primera.id);
    PromocionAplicacion esperada = aplicada;
    esperada.id = primera.id;
    EXPECT_EQ(primera, esperada);

    const auto leidas = aplicaciones.listar_por_venta(venta);
    // ASSERT stops the test on a wrong size, before the indexing below could run past the end.
    ASSERT_EQ(leidas.size(), 2u);
    EXPECT_EQ(leidas[0], primera);
    EXPECT_EQ(leidas[1], segunda);
    EXPECT_TRUE(leidas[1].excluida);
    EXPECT_FALSE(leidas[1].supervisor_usuario_id);
    EXPECT_TRUE(aplicaciones.listar_por_venta(venta + 1).empty());
}

}  // namespace
}  // namespace varnel
