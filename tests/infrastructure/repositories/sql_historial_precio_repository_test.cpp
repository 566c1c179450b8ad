/*
 * Tests the price history repository: recording one change, grouping bulk changes by lot, and the
 * queries by date. The fixture stores ten products and two users, and the tests then move the
 * clock of the temporary database by hand, so the instants they expect are exact. A change belongs
 * to a lot only if a lot id is passed; manual ones have none and stay out of the lot listing.
 */
#include "infrastructure/repositories/sql_historial_precio_repository.h"

#include <gtest/gtest.h>

#include "infrastructure/repositories/sql_producto_repository.h"
#include "support/base_temporal.h"
#include "support/datos_catalogo.h"
#include "support/filas_minimas.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using T = TipoHistorialPrecio;
using O = OrigenHistorialPrecio;

class SqlHistorialPrecioRepositoryTest : public ::testing::Test {
protected:
  // Products go in before the tests run because a change refers to them by id; ids[0] is the
  // product with code 1 and ids[9] the one with code 10.
  SqlHistorialPrecioRepositoryTest() : ctx(base.contexto()), repo(*ctx) {
      SqlProductoRepository productos(*ctx);
      for (int i = 1; i <= 10; ++i)
          ids.push_back(
              *productos
                   .guardar(pruebas::producto_nuevo(std::to_string(i), "P" + std::to_string(i)))
                   .id);
      ana = pruebas::insertar_usuario(*ctx, "ana", "Ana");
      beto = pruebas::insertar_usuario(*ctx, "beto", "Beto");
  }

    HistorialPrecio cambio(int64_t producto, T tipo, O origen = O::MANUAL,
                           std::optional<std::string> lote = std::nullopt) {
        return repo.registrar(producto, tipo, Decimal("10"), Decimal("12.345"), origen, ana, lote);
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlHistorialPrecioRepository repo;
    std::vector<int64_t> ids;
    int64_t ana = 0;
    int64_t beto = 0;
};

TEST_F(SqlHistorialPrecioRepositoryTest, RegistrarDevuelveLoLeido) {
    const auto h = repo.registrar(ids[0], T::COSTO, Decimal("0.1"), Decimal("0.2"), O::MASIVO, beto,
                                  std::string(32, 'a'));
    ASSERT_TRUE(h.id);
    EXPECT_EQ(h.producto_id, ids[0]);
    EXPECT_EQ(h.tipo, T::COSTO);
    // Passed in as 0.1 and read back with two decimals, so the result carries the stored scale and
    // not the argument's.
    EXPECT_EQ(h.precio_anterior.to_string(), "0.10");
    EXPECT_EQ(h.precio_nuevo.to_string(), "0.20");
    EXPECT_EQ(h.origen, O::MASIVO);
    EXPECT_EQ(h.usuario_id, beto);
    EXPECT_EQ(h.fecha, base.reloj().ahora_utc());
    EXPECT_EQ(h.lote_id, std::string(32, 'a'));
    EXPECT_EQ(cambio(ids[1], T::VENTA).lote_id, std::nullopt);
}

TEST_F(SqlHistorialPrecioRepositoryTest, LotesAgrupadosMasNuevosPrimeroSinCambiosManuales) {
    const std::string viejo(32, '1'), nuevo(32, '2');
    const auto inicio_viejo = base.reloj().ahora_utc();
    for (int i = 0; i < 10; ++i) {
        cambio(ids[i], T::COSTO, O::MASIVO, viejo);
        cambio(ids[i], T::VENTA, O::MASIVO, viejo);
        // Both changes of a product share one instant and the next product comes 1 ms later, so
        // the lot holds 20 changes over ten instants.
        base.reloj().avanzar(1ms);
    }
    base.reloj().avanzar(1h);
    cambio(ids[0], T::VENTA);  // manual
    const auto inicio_nuevo = base.reloj().ahora_utc();
    repo.registrar(ids[1], T::VENTA, Decimal(1), Decimal(2), O::MASIVO, beto, nuevo);
    base.reloj().avanzar(1s);
    cambio(ids[2], T::VENTA, O::MASIVO, nuevo);

    const auto lotes = repo.listar_lotes();
    ASSERT_EQ(lotes.size(), 2u);
    EXPECT_EQ(lotes[0].lote_id, nuevo);
    EXPECT_EQ(lotes[0].fecha, inicio_nuevo);
    // Beto wrote first in this lot and Ana a second later; the lot reports the lower user id,
    // while its date is that of the first change.
    EXPECT_EQ(lotes[0].usuario_id, std::min(ana, beto));
    EXPECT_EQ(lotes[0].cantidad, 2);
    EXPECT_EQ(lotes[1].lote_id, viejo);
    EXPECT_EQ(lotes[1].fecha, inicio_viejo);
    EXPECT_EQ(lotes[1].cantidad, 20);
    EXPECT_EQ(repo.listar_lotes(1).size(), 1u);

    const auto eventos = repo.listar_por_lote(viejo);
    ASSERT_EQ(eventos.size(), 20u);
    EXPECT_EQ(eventos[0].producto_id, ids[0]);
    EXPECT_EQ(eventos[0].tipo, T::COSTO);
    EXPECT_EQ(eventos[1].tipo, T::VENTA);
    EXPECT_EQ(eventos[19].producto_id, ids[9]);
    EXPECT_TRUE(repo.listar_por_lote(std::string(32, 'f')).empty());
}

TEST_F(SqlHistorialPrecioRepositoryTest, UltimasFechasYProductosConCambioDesde) {
    cambio(ids[1], T::COSTO);
    base.reloj().avanzar(1h);
    // The limit equals the instant of the next three changes, so the results below show that it is
    // inclusive.
    const auto desde = base.reloj().ahora_utc();
    cambio(ids[1], T::VENTA);
    cambio(ids[2], T::COSTO);
    cambio(ids[2], T::COSTO);
    base.reloj().avanzar(1h);
    cambio(ids[3], T::VENTA);
    const auto ultima = base.reloj().ahora_utc();

    const auto fechas = repo.obtener_ultimas_fechas({ids[0], ids[1], ids[3]});
    EXPECT_EQ(fechas.size(), 2u);
    EXPECT_EQ(fechas.count(ids[0]), 0u);
    EXPECT_EQ(fechas.at(ids[1]), desde);
    EXPECT_EQ(fechas.at(ids[3]), ultima);
    EXPECT_TRUE(repo.obtener_ultimas_fechas({}).empty());

    EXPECT_EQ(repo.listar_producto_ids_con_cambio(T::COSTO, desde), (std::set<int64_t>{ids[2]}));
    EXPECT_EQ(repo.listar_producto_ids_con_cambio(T::VENTA, desde),
              (std::set<int64_t>{ids[1], ids[3]}));
    // Two hours back reaches past the first change, made one hour before desde, so ids[1] joins
    // ids[2]; ids[3] had only a VENTA change.
    EXPECT_EQ(repo.listar_producto_ids_con_cambio(T::COSTO, desde - 2h),
              (std::set<int64_t>{ids[1], ids[2]}));
}

}  // namespace
}  // namespace varnel
