/*
 * Exercises SqlFacturaRepository against a temporary database of its own in each test: storing and
 * rereading an authorised invoice, the columns an update may change, the errors that come up from
 * the database, and the local numbering. Each test drives the repository through the fixture's
 * single context, so writes are visible to later reads at once and a rollback undoes them. Where
 * the stored text or the counter itself matters, the tests read the tables with SQL on that same
 * context.
 */
#include "infrastructure/repositories/sql_factura_repository.h"

#include <gtest/gtest.h>

#include "infrastructure/persistence/errores_persistencia.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono;

class SqlFacturaRepositoryTest : public ::testing::Test {
protected:
    SqlFacturaRepositoryTest() {
        const int64_t usuario_id = pruebas::insertar_usuario(*ctx);
        venta_id = pruebas::insertar_venta(*ctx, usuario_id);
        otra_venta_id = pruebas::insertar_venta(*ctx, usuario_id);
        // The tests roll this context back, which would take the user and both sales with it if
        // they were still uncommitted.
        ctx->commit();
    }

    Factura autorizada(int64_t venta, int64_t numero = 15) const {
        Factura factura{.venta_id = venta,
                        .tipo_comprobante = TipoComprobante::FACTURA_B,
                        .punto_venta = 3,
                        .numero = numero};
        factura.autorizar_con_cae("74123456789012", 2024y / March / 25d);
        return factura;
    }

    // Declaration order matters: the context comes from base and the repository from the context,
    // and all three exist before the constructor body runs.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
    SqlFacturaRepository repo{*ctx};
    int64_t venta_id = 0, otra_venta_id = 0;
};

TEST_F(SqlFacturaRepositoryTest, GuardaLaAutorizacionYLaLeePorVenta) {
    EXPECT_FALSE(repo.obtener_por_venta_id(venta_id));
    const Factura guardada = repo.guardar(autorizada(venta_id));
    ASSERT_TRUE(guardada.id);
    Factura esperada = autorizada(venta_id);
    esperada.id = guardada.id;
    EXPECT_EQ(guardada, esperada);
    EXPECT_EQ(repo.obtener_por_venta_id(venta_id), guardada);
    EXPECT_FALSE(repo.obtener_por_venta_id(otra_venta_id));

    auto s = ctx->preparar("SELECT fecha_emision, cae_vencimiento, modo, estado FROM facturas");
    ASSERT_TRUE(s.siguiente());
    EXPECT_EQ(s.instante(0), base.reloj().ahora_utc());
    EXPECT_EQ(s.texto(1), "2024-03-25");
    EXPECT_EQ(s.texto(2), "CAE");
    EXPECT_EQ(s.texto(3), "autorizada_cae");
}

TEST_F(SqlFacturaRepositoryTest, ActualizarCambiaSoloLaAutorizacion) {
    Factura factura = repo.guardar(autorizada(venta_id));
    // Number, point of sale and sale are changed only in memory: the save is an update because the
    // id is set, and it must bring back 15, 3 and the first sale.
    factura.numero = 99;
    factura.punto_venta = 8;
    factura.venta_id = otra_venta_id;
    factura.estado = EstadoFactura::REGULARIZADA;
    factura.cae = "80000000000001";
    const Factura releida = repo.guardar(factura);
    EXPECT_EQ(releida.numero, 15);
    EXPECT_EQ(releida.punto_venta, 3);
    EXPECT_EQ(releida.venta_id, venta_id);
    EXPECT_EQ(releida.estado, EstadoFactura::REGULARIZADA);
    EXPECT_EQ(releida.cae, "80000000000001");
}

TEST_F(SqlFacturaRepositoryTest, SinAutorizarOSegundaDeLaVentaFallanEnLaBase) {
    EXPECT_THROW(repo.guardar(Factura{.venta_id = venta_id, .punto_venta = 3, .numero = 1}),
                 ErrorIntegridad);  // "modo" is required
    ctx->rollback();

    repo.guardar(autorizada(venta_id));
    // The counter starts at 1 although invoice 15 is already stored, so it does not look at the
    // numbers in facturas.
    EXPECT_EQ(repo.siguiente_numero(3, TipoComprobante::FACTURA_B), 1);
    // Passed on untranslated, without rolling the context back: the caller does.
    EXPECT_THROW(repo.guardar(autorizada(venta_id, 16)), ErrorUnicidad);
    EXPECT_TRUE(ctx->en_transaccion());
    // Getting 2 shows that the 1 taken before the failed save is still pending in the open
    // transaction.
    EXPECT_EQ(repo.siguiente_numero(3, TipoComprobante::FACTURA_B), 2);
    ctx->rollback();

    Factura fantasma = autorizada(otra_venta_id);
    fantasma.id = 77;
    EXPECT_EQ(test::mensaje_de<RegistroInexistente>([&] { repo.guardar(fantasma); }),
              "Factura 77 no existe");
    EXPECT_FALSE(repo.obtener_por_venta_id(otra_venta_id));
}

TEST_F(SqlFacturaRepositoryTest, NumeracionLocalPorPuntoDeVentaYTipo) {
    EXPECT_EQ(repo.siguiente_numero(3, TipoComprobante::FACTURA_B), 1);
    EXPECT_EQ(repo.siguiente_numero(3, TipoComprobante::FACTURA_B), 2);
    EXPECT_EQ(repo.siguiente_numero(3, TipoComprobante::FACTURA_A), 1);
    EXPECT_EQ(repo.siguiente_numero(4, TipoComprobante::FACTURA_B), 1);
    ctx->commit();

    // A rolled-back number is handed out again.
    EXPECT_EQ(repo.siguiente_numero(3, TipoComprobante::FACTURA_B), 3);
    ctx->rollback();
    EXPECT_EQ(repo.siguiente_numero(3, TipoComprobante::FACTURA_B), 3);
    EXPECT_EQ(repo.siguiente_numero(5, TipoComprobante::FACTURA_C), 1);
    ctx->rollback();
    EXPECT_EQ(repo.siguiente_numero(5, TipoComprobante::FACTURA_C), 1);

    auto s = ctx->preparar(
        "SELECT ultimo_numero FROM numeracion_comprobantes"
        " WHERE punto_venta = 3 AND tipo_comprobante = 'factura_b'");
    ASSERT_TRUE(s.siguiente());
    // Two were committed; the number 3 was taken twice and rolled back twice, and the column holds
    // the last number given, not the next.
    EXPECT_EQ(s.entero(0), 2);
}

}  // namespace
}  // namespace varnel
