/*
 * Checks how stock movements are registered and read back, on a temporary database with two
 * products and one user. Registering returns a complete record, with names, defaults and rounded
 * decimals, which has to equal what a later read by id gives. The listings are tested for order,
 * newest first with the later registration winning a tie, and for their default caps. Time comes
 * from the test clock, which stands still until a test advances it.
 */
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"

#include <gtest/gtest.h>

#include "infrastructure/repositories/sql_producto_repository.h"
#include "support/base_temporal.h"
#include "support/datos_catalogo.h"
#include "support/filas_minimas.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;

class SqlStockMovimientoRepositoryTest : public ::testing::Test {
protected:
  // The product repository is needed just for these inserts; the tests keep the ids. Nothing is
  // committed, so these rows live in the same open context that repo uses.
  SqlStockMovimientoRepositoryTest() : ctx(base.contexto()), repo(*ctx) {
      SqlProductoRepository productos(*ctx);
      producto_id = *productos.guardar(pruebas::producto_nuevo("1", "Harina 000")).id;
      otro_id = *productos.guardar(pruebas::producto_nuevo("2", "Azúcar")).id;
      usuario_id = pruebas::insertar_usuario(*ctx, "ana", "Ana Pérez");
  }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlStockMovimientoRepository repo;
    int64_t producto_id = 0;
    int64_t otro_id = 0;
    int64_t usuario_id = 0;
};

TEST_F(SqlStockMovimientoRepositoryTest, RegistrarDevuelveLoLeidoConNombresYValoresPorDefecto) {
    const auto m = repo.registrar(producto_id, TipoMovimientoStock::TRANSFERENCIA_SALIDA,
                                  Decimal("2.5"), usuario_id, Decimal("10"), Decimal("7.5"),
                                  "Transferencia 12", 12);
    ASSERT_TRUE(m.id);
    EXPECT_EQ(m.producto_nombre, "Harina 000");
    EXPECT_EQ(m.usuario_nombre, "Ana Pérez");
    EXPECT_EQ(m.tipo, TipoMovimientoStock::TRANSFERENCIA_SALIDA);
    // Quantities come back with three decimals, so 2.5 reads "2.500" and 10 reads "10.000".
    EXPECT_EQ(m.cantidad.to_string(), "2.500");
    EXPECT_EQ(m.stock_anterior->to_string(), "10.000");
    EXPECT_EQ(m.stock_resultante->to_string(), "7.500");
    EXPECT_EQ(m.motivo, "Transferencia 12");
    EXPECT_EQ(m.referencia_id, 12);
    EXPECT_EQ(m.origen, "local");
    EXPECT_EQ(m.fecha, base.reloj().ahora_utc());
    // Looks at the raw row for what the record does not show: the text stored for the enum value,
    // and a uuid of 36 characters (32 hex digits and 4 hyphens).
    auto s = ctx->preparar("SELECT tipo, length(uuid) FROM stock_movimientos WHERE id = ?");
    s.vincular(1, *m.id);
    ASSERT_TRUE(s.siguiente());
    EXPECT_EQ(s.texto(0), "transf_salida");
    EXPECT_EQ(s.entero(1), 36);

    const auto sin_nada = repo.registrar(producto_id, TipoMovimientoStock::VENTA, Decimal(1),
                                         std::nullopt, std::nullopt, std::nullopt);
    // A movement without a user has an empty name, while the missing reason and stock values stay
    // nullopt.
    EXPECT_EQ(sin_nada.usuario_nombre, "");
    EXPECT_EQ(sin_nada.motivo, std::nullopt);
    EXPECT_EQ(sin_nada.stock_anterior, std::nullopt);

    // Nothing is read back: what it returns is what a read gives, past the column's scale too.
    const auto redondeado = repo.registrar(otro_id, TipoMovimientoStock::MERMA, Decimal("1.23456"), usuario_id,
                                           Decimal("0.0005"), Decimal("-1.2341"), " ", 3);
    for (const auto& dado : {m, sin_nada, redondeado}) {
        const auto leido = repo.obtener_por_id(*dado.id);
        ASSERT_TRUE(leido);
        // Decimals are compared as text because their equality ignores the scale: 2.5 equals
        // 2.500, yet the two print differently.
        auto texto = [](const StockMovimiento& x) {
            auto d = [](const std::optional<Decimal>& v) { return v ? v->to_string() : "-"; };
            return std::to_string(*x.id) + x.producto_nombre + x.usuario_nombre + x.origen + x.cantidad.to_string() +
                   d(x.stock_anterior) + d(x.stock_resultante) + x.motivo.value_or("-") +
                   std::to_string(x.referencia_id.value_or(-1)) + std::to_string(x.usuario_id.value_or(-1)) +
                   std::to_string(x.producto_id) + std::to_string(static_cast<int>(x.tipo)) +
                   std::to_string(x.fecha.time_since_epoch().count());
        };
        EXPECT_EQ(texto(dado), texto(*leido));
    }
}

TEST_F(SqlStockMovimientoRepositoryTest, MovimientosDeOtrasTerminalesNombranSuTerminal) {
    // The rows name product 1 literally, which is the id of the fixture's first insert. Neither
    // has a user: the remote one takes its terminal as the name, the reconciliation one has no
    // terminal and gets "".
    ctx->ejecutar_script(
        "INSERT INTO stock_movimientos (producto_id, tipo, cantidad, origen, remoto_secuencia, "
        "terminal_origen) VALUES (1, 'compra', 3, 'remoto', 71, 'Caja 2');"
        "INSERT INTO stock_movimientos (producto_id, tipo, cantidad, origen) "
        "VALUES (1, 'ajuste_negativo', 1, 'conciliacion')");
    const auto lista = repo.listar_por_producto(producto_id);
    ASSERT_EQ(lista.size(), 2u);
    for (const auto& m : lista) {
        EXPECT_EQ(m.usuario_id, std::nullopt);
        EXPECT_EQ(m.usuario_nombre, m.origen == "remoto" ? "Caja 2" : "");
    }
}

TEST_F(SqlStockMovimientoRepositoryTest, ListadosMasNuevosPrimeroYConTope) {
    for (int i = 0; i < 600; ++i) {
        base.reloj().avanzar(1s);
        // Multiples of 3 go to otro_id: 200 of the 600 movements, leaving 400 for producto_id. The
        // quantity equals i, so it tells which movement a listing returned.
        repo.registrar(i % 3 == 0 ? otro_id : producto_id, TipoMovimientoStock::AJUSTE_POSITIVO,
                       Decimal(i), usuario_id, std::nullopt, std::nullopt);
    }
    // Without an argument the cap is 200, which leaves quantities 599 down to 400.
    const auto recientes = repo.listar_recientes();
    ASSERT_EQ(recientes.size(), 200u);
    EXPECT_EQ(recientes.front().cantidad, Decimal(599));
    EXPECT_EQ(recientes.back().cantidad, Decimal(400));

    const auto del_producto = repo.listar_por_producto(producto_id, 3);
    ASSERT_EQ(del_producto.size(), 3u);
    EXPECT_EQ(del_producto[0].cantidad, Decimal(599));
    EXPECT_EQ(del_producto[1].cantidad, Decimal(598));
    // 597 is a multiple of 3 and belongs to the other product, so 596 follows 598.
    EXPECT_EQ(del_producto[2].cantidad, Decimal(596));
    EXPECT_EQ(repo.listar_por_producto(producto_id).size(), 400u);
    EXPECT_EQ(repo.listar_por_producto(otro_id).size(), 200u);
    EXPECT_EQ(repo.obtener_por_id(99999), std::nullopt);
}

TEST_F(SqlStockMovimientoRepositoryTest, MovimientosDelMismoInstanteSalenElUltimoPrimero) {
    // One batch shares its timestamp: the order is still the order of registration.
    for (int i = 1; i <= 3; ++i) {
        // The clock is not advanced, so the three dates are equal and cannot decide the order by
        // themselves.
        repo.registrar(producto_id, TipoMovimientoStock::AJUSTE_POSITIVO, Decimal(i), usuario_id,
                       std::nullopt, std::nullopt);
    }
    for (const auto& lista : {repo.listar_recientes(), repo.listar_por_producto(producto_id)}) {
        ASSERT_EQ(lista.size(), 3u);
        EXPECT_EQ(lista[0].cantidad, Decimal(3));
        EXPECT_EQ(lista[2].cantidad, Decimal(1));
    }
}

TEST_F(SqlStockMovimientoRepositoryTest, ProductoConMasDeQuinientosDevuelveLosMasNuevos) {
    for (int i = 0; i < 600; ++i) {
        base.reloj().avanzar(1s);
        repo.registrar(producto_id, TipoMovimientoStock::VENTA, Decimal(i), usuario_id,
                       std::nullopt, std::nullopt);
    }
    // The default cap per product is 500: of quantities 0 to 599, the oldest hundred fall out and
    // 100 is the last one listed.
    const auto lista = repo.listar_por_producto(producto_id);
    ASSERT_EQ(lista.size(), 500u);
    EXPECT_EQ(lista.front().cantidad, Decimal(599));
    EXPECT_EQ(lista.back().cantidad, Decimal(100));
}

}  // namespace
}  // namespace varnel
