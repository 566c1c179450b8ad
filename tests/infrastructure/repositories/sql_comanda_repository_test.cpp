/*
 * Checks that a comanda and its lines survive saving, saving again and reading back, and that
 * numbering and listing work per sale. The fixture inserts the rows a comanda refers to, and the
 * tests vary a valid template from nueva. A save without an id inserts; one with an id updates the
 * header and replaces the lines. Failures are expected as RegistroInexistente for an unknown id
 * and ErrorIntegridad for data the database refuses.
 */
#include "infrastructure/repositories/sql_comanda_repository.h"

#include <gtest/gtest.h>

#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/sql_comandera_repository.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono;

// Provides two sales so that numbering and listing can be shown to keep them apart. The member
// initializers run before the constructor body, which is why the body can already use ctx.
class SqlComandaRepositoryTest : public ::testing::Test {
protected:
    SqlComandaRepositoryTest() {
        usuario_id = pruebas::insertar_usuario(*ctx);
        venta_id = pruebas::insertar_venta(*ctx, usuario_id);
        otra_venta_id = pruebas::insertar_venta(*ctx, usuario_id);
        SqlComanderaRepository comanderas{*ctx};
        comandera_id = *comanderas
                            .guardar(Comandera{.codigo = "1", .nombre = "Cocina", .impresora = "P"})
                            .id;
    }

    // The id is unset, so guardar treats the result as new. One line has a whole quantity and no
    // note, the other a fraction and a note, which covers both forms in a single round trip.
    Comanda nueva(int64_t numero, TipoComanda tipo = TipoComanda::PEDIDO) {
        return Comanda{.venta_id = venta_id,
                       .numero = numero,
                       .comandera_id = comandera_id,
                       .usuario_id = usuario_id,
                       .mesa_numero = 4,
                       .tipo = tipo,
                       .creada_en = base.reloj().ahora_utc(),
                       .items = {{.producto_nombre = "Milanesa", .cantidad = Decimal("2")},
                                 {.producto_nombre = "Flan",
                                  .cantidad = Decimal("0.5"),
                                  .nota = "sin dulce"}}};
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
    SqlComandaRepository repo{*ctx};
    int64_t usuario_id = 0, venta_id = 0, otra_venta_id = 0, comandera_id = 0;
};

TEST_F(SqlComandaRepositoryTest, GuardaYLeeLaComandaConSusRenglones) {
    const Comanda guardada = repo.guardar(nueva(1));
    ASSERT_TRUE(guardada.id);
    EXPECT_EQ(guardada.tipo, TipoComanda::PEDIDO);
    EXPECT_EQ(guardada.estado, EstadoComanda::PENDIENTE);
    EXPECT_EQ(guardada.creada_en, base.reloj().ahora_utc());
    EXPECT_FALSE(guardada.impresa_en);
    EXPECT_FALSE(guardada.mozo_id);
    ASSERT_EQ(guardada.items.size(), 2u);
    EXPECT_TRUE(guardada.items[0].id);
    // Quantities come back with three decimals whatever was passed in: 2 becomes 2.000 and 0.5
    // becomes 0.500.
    EXPECT_EQ(guardada.items[0].cantidad.to_string(), "2.000");
    EXPECT_EQ(guardada.items[1].cantidad.to_string(), "0.500");
    EXPECT_EQ(guardada.items[1].nota, "sin dulce");
    EXPECT_FALSE(guardada.items[0].nota);
    // Compares whole objects, so what guardar returns must match a fresh read in whatever fields
    // the equality covers, line ids included if it looks at them.
    EXPECT_EQ(repo.obtener_por_id(*guardada.id), guardada);
    EXPECT_FALSE(repo.obtener_por_id(999));
}

TEST_F(SqlComandaRepositoryTest, GuardarDeNuevoDejaSoloLosRenglonesActualesEnOrden) {
    Comanda comanda = repo.guardar(nueva(1));
    comanda.estado = EstadoComanda::IMPRESA;
    comanda.impresa_en = base.reloj().ahora_utc() + seconds(3);
    comanda.reintentos = 2;
    // The new lines carry no ids and are not in alphabetical order, so the order checked below can
    // only be the one given here.
    comanda.items = {{.producto_nombre = "Café", .cantidad = Decimal("1")},
                     {.producto_nombre = "Agua", .cantidad = Decimal("3")},
                     {.producto_nombre = "Medialuna", .cantidad = Decimal("2")}};
    // Saved twice on purpose: if lines were appended, the table would hold 2 + 3 + 3 = 8 of them
    // instead of 3.
    repo.guardar(comanda);
    const Comanda releida = repo.guardar(comanda);

    EXPECT_EQ(releida.estado, EstadoComanda::IMPRESA);
    EXPECT_EQ(releida.impresa_en, comanda.impresa_en);
    EXPECT_EQ(releida.reintentos, 2);
    ASSERT_EQ(releida.items.size(), 3u);
    EXPECT_EQ(releida.items[0].producto_nombre, "Café");
    EXPECT_EQ(releida.items[1].producto_nombre, "Agua");
    EXPECT_EQ(releida.items[2].producto_nombre, "Medialuna");
    EXPECT_EQ(pruebas::contar(*ctx, "SELECT COUNT(*) FROM comanda_detalle"), 3);
}

TEST_F(SqlComandaRepositoryTest, NumeracionYListadoPorVenta) {
    EXPECT_EQ(repo.proximo_numero(venta_id), 1);
    const Comanda original = repo.guardar(nueva(1));
    // The jump to 5 leaves a gap, so the next number must be the highest plus one, 6, and not the
    // count plus one, 4.
    Comanda reimpresion = nueva(5, TipoComanda::REIMPRESION);
    reimpresion.comanda_origen_id = original.id;
    repo.guardar(reimpresion);
    // Saved after number 5 but listed before it, which shows that the list is sorted by number and
    // not by insertion.
    repo.guardar(nueva(2, TipoComanda::ANULACION));
    EXPECT_EQ(repo.proximo_numero(venta_id), 6);
    EXPECT_EQ(repo.proximo_numero(otra_venta_id), 1);

    const auto comandas = repo.listar_por_venta(venta_id);
    ASSERT_EQ(comandas.size(), 3u);
    EXPECT_EQ(comandas[0].numero, 1);
    EXPECT_EQ(comandas[1].numero, 2);
    EXPECT_EQ(comandas[1].tipo, TipoComanda::ANULACION);
    EXPECT_EQ(comandas[2].numero, 5);
    EXPECT_EQ(comandas[2].tipo, TipoComanda::REIMPRESION);
    EXPECT_EQ(comandas[2].comanda_origen_id, original.id);
    EXPECT_EQ(comandas[2].items.size(), 2u);
    EXPECT_TRUE(repo.listar_por_venta(otra_venta_id).empty());
}

TEST_F(SqlComandaRepositoryTest, IdInexistenteEsErrorSimpleYNoTocaRenglones) {
    const Comanda existente = repo.guardar(nueva(1));
    Comanda fantasma = nueva(2);
    // An id that is set asks for an update. With no such row the save must fail before any line is
    // written, so the counts stay at one comanda and two lines.
    fantasma.id = 999;
    EXPECT_EQ(test::mensaje_de<RegistroInexistente>([&] { repo.guardar(fantasma); }),
              "Comanda 999 no existe");
    EXPECT_EQ(pruebas::contar(*ctx, "SELECT COUNT(*) FROM comandas"), 1);
    EXPECT_EQ(pruebas::contar(*ctx, "SELECT COUNT(*) FROM comanda_detalle"), 2);
    EXPECT_EQ(repo.obtener_por_id(*existente.id), existente);
}

TEST_F(SqlComandaRepositoryTest, ReferenciasYFechaFaltantesFallanEnLaBase) {
    // Each case starts from a fresh template and spoils one value, so one failure does not hide
    // another. The missing date and the bad references surface as the same error type.
    Comanda sin_fecha = nueva(1);
    sin_fecha.creada_en.reset();
    EXPECT_THROW(repo.guardar(sin_fecha), ErrorIntegridad);

    Comanda sin_venta = nueva(1);
    sin_venta.venta_id = 999;
    EXPECT_THROW(repo.guardar(sin_venta), ErrorIntegridad);

    Comanda sin_producto = nueva(1);
    // Here the header is valid and the reference that fails belongs to a line.
    sin_producto.items[0].producto_id = 999;
    EXPECT_THROW(repo.guardar(sin_producto), ErrorIntegridad);
}

}  // namespace
}  // namespace varnel
