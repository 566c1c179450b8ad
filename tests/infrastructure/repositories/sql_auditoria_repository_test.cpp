/*
 * Runs the audit repository against a temporary database and checks the stored detail text, the
 * search by action and time range, and the effect of a rollback. The fixture first commits a role
 * and a user, because every record names the user who acted. Repository and raw queries share one
 * context, so a test can read rows that it has not committed. Record times come from the temporary
 * base's clock, which the tests can set by hand.
 */
#include "infrastructure/repositories/sql_auditoria_repository.h"

#include <gtest/gtest.h>

#include "infrastructure/persistence/formas_almacenamiento.h"
#include "infrastructure/repositories/sql_rol_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;

class SqlAuditoriaRepositoryTest : public ::testing::Test {
protected:
    SqlAuditoriaRepositoryTest() : ctx(base.contexto()), auditoria(*ctx) {
        Usuario u;
        u.username = "ana";
        u.password_hash = "h";
        u.nombre_completo = "Ana";
        u.rol_id = SqlRolRepository(*ctx).crear("Cajero", std::nullopt).id;
        usuario_id = *SqlUsuarioRepository(*ctx).guardar(u).id;
        // Committed so that a rollback inside a test undoes only what that test wrote, not the
        // user its records refer to.
        ctx->commit();
    }

    // Reads the column directly, so the stored text is compared without going through the
    // repository. The id must exist, since the result of the fetch is not checked; a NULL column
    // gives nullopt.
    std::optional<std::string> detalle_guardado(int64_t id) {
        auto s = ctx->preparar("SELECT detalle_json FROM auditoria WHERE id = ?");
        s.vincular(1, id);
        s.siguiente();
        return s.texto_opcional(0);
    }

    // Members are built in this order: the base has to exist before it can supply the context, and
    // the context before the repository is built on it.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlAuditoriaRepository auditoria;
    int64_t usuario_id = 0;
};

TEST_F(SqlAuditoriaRepositoryTest, RegistrarGuardaElDetalleEnSuForma) {
    const auto sin_detalle = auditoria.registrar(usuario_id, "reabrir_mesa", "venta", 7);
    const auto vacio = auditoria.registrar(usuario_id, "reabrir_mesa", "venta", 7, DetalleAuditoria{});
    const auto con_detalle = auditoria.registrar(
        usuario_id, "eliminar_item_venta", "producto", 3,
        DetalleAuditoria{{"producto_nombre", "Ñoquis"}, {"cantidad", Decimal("2.000")}, {"monto", Decimal("10.50")},
                         {"mesa_numero", nullptr}});
    // An omitted detail and an empty one are both stored as NULL, not as an empty object.
    EXPECT_EQ(detalle_guardado(*sin_detalle.id), std::nullopt);
    EXPECT_EQ(detalle_guardado(*vacio.id), std::nullopt);
    // Keys keep the order in which they were given, decimals become quoted strings with their
    // trailing zeros, and a null value keeps its key.
    const std::string esperado =
        R"({"producto_nombre": "Ñoquis", "cantidad": "2.000", "monto": "10.50", "mesa_numero": null})";
    EXPECT_EQ(detalle_guardado(*con_detalle.id), esperado);

    EXPECT_EQ(con_detalle, (RegistroAuditoria{con_detalle.id, usuario_id, "eliminar_item_venta", "producto", 3,
                                              base.reloj().ahora_utc(), esperado}));
}

TEST_F(SqlAuditoriaRepositoryTest, ListarPorAccionIncluyeLosExtremosEnOrdenCronologico) {
    const InstanteUtc desde = base.reloj().ahora_utc();
    const InstanteUtc hasta = desde + 1h;
    std::vector<int64_t> ids;
    for (auto [desplazamiento, accion] : std::vector<std::pair<std::chrono::microseconds, const char*>>{
             {-1us, "eliminar_item_venta"},
             {1h, "eliminar_item_venta"},
             {0us, "eliminar_item_venta"},
             {30min, "anular_venta"},
             {1h + 1us, "eliminar_item_venta"}}) {
        base.reloj().fijar(desde + desplazamiento);
        ids.push_back(*auditoria.registrar(usuario_id, accion, "producto", 1).id);
    }
    std::vector<int64_t> encontrados;
    for (const auto& r : auditoria.listar_por_accion("eliminar_item_venta", desde, hasta))
        encontrados.push_back(*r.id);
    // Both ends of the range count: ids[2] lies at +0 and ids[1] at +1h. One microsecond outside
    // either end is excluded, and the 30-minute row has another action.
    EXPECT_EQ(encontrados, (std::vector<int64_t>{ids[2], ids[1]}));
}

TEST_F(SqlAuditoriaRepositoryTest, UnaFilaDeUnaTransaccionDeshechaNoQueda) {
    const auto hora = base.reloj().ahora_utc();
    auditoria.registrar(usuario_id, "anular_venta", "venta", 1, DetalleAuditoria{{"motivo", "x"}});
    ctx->rollback();
    // The range reaches an hour to each side of the record's time, so only the rollback can
    // explain an empty result.
    EXPECT_TRUE(auditoria.listar_por_accion("anular_venta", hora - 1h, hora + 1h).empty());
}

}  // namespace
}  // namespace varnel
