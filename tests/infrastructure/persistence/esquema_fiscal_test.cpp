/*
 * Checks the rules of the fiscal tables directly in SQL: one row per non-blank serie_activa,
 * unique clave and identidad, and events that must point to an existing operation. The fixture's
 * operacion helper inserts rows in state 'enviando' through one shared context. Duplicates are
 * expected to surface as ErrorUnicidad and a missing reference as ErrorIntegridad.
 */
#include <gtest/gtest.h>

#include <string>

#include "infrastructure/persistence/errores_persistencia.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

// The fiscal register's tables, written as its writer will write them.
class EsquemaFiscalTest : public ::testing::Test {
protected:
    void operacion(const std::string& id, const std::string& clave, const std::string& identidad,
                   std::optional<std::string> serie_activa) {
        // The serie column is the same literal in every row, so only clave, identidad and
        // serie_activa can decide whether an insert is accepted.
        ctx->preparar(
               "INSERT INTO fiscal_operaciones (id, clave, serie, identidad, serie_activa, estado,"
               " solicitud) VALUES (?, ?, 'homologacion:20123456786:3:6', ?, ?, 'enviando', '{}')")
            .vincular_todos(id, clave, identidad)
            .vincular(4, serie_activa)
            .ejecutar();
    }

    pruebas::BaseTemporal base;
    // Built from base, so it must stay declared after it; it is then also destroyed first.
    std::unique_ptr<Contexto> ctx = base.contexto();
};

TEST_F(EsquemaFiscalTest, UnaSolaPendientePorSerieYCualquierCantidadSinSerie) {
    const std::string serie = "homologacion:20123456786:3:6";
    operacion("op-1", serie + ":venta:1", serie + ":1", std::nullopt);
    operacion("op-2", serie + ":venta:2", serie + ":2", std::nullopt);
    operacion("op-3", serie + ":venta:3", serie + ":3", serie);
    EXPECT_THROW(operacion("op-4", serie + ":venta:4", serie + ":4", serie), ErrorUnicidad);
    // Blank text is bound as NULL.
    operacion("op-5", serie + ":venta:5", serie + ":5", std::string());
    // A literal '' bypasses the binding, so two rows now hold the same real empty text, and the
    // uniqueness rule must ignore it.
    ctx->preparar("UPDATE fiscal_operaciones SET serie_activa = '' WHERE id IN ('op-1', 'op-2')")
        .ejecutar();

    auto s = ctx->preparar("SELECT COUNT(*), MIN(fecha) FROM fiscal_operaciones");
    ASSERT_TRUE(s.siguiente());
    // op-1, op-2, op-3 and op-5; the rejected op-4 left no row.
    EXPECT_EQ(s.entero(0), 4);
    // The insert never names fecha, so the schema supplies it.
    EXPECT_FALSE(s.es_nulo(1));
}

TEST_F(EsquemaFiscalTest, ClaveEIdentidadSonUnicas) {
    const std::string serie = "produccion:20123456786:3:6";
    operacion("op-1", serie + ":venta:1", serie + ":1", std::nullopt);
    // Each attempt repeats just one of the two values, so each constraint is proved separately.
    EXPECT_THROW(operacion("op-2", serie + ":venta:1", serie + ":2", std::nullopt), ErrorUnicidad);
    EXPECT_THROW(operacion("op-3", serie + ":venta:3", serie + ":1", std::nullopt), ErrorUnicidad);
}

TEST_F(EsquemaFiscalTest, EventosYRelacionesReferencianOperaciones) {
    const std::string serie = "produccion:20123456786:3:6";
    operacion("op-1", serie + ":venta:1", serie + ":1", std::nullopt);
    operacion("nc-1", serie + ":ajuste:u", serie + ":2", std::nullopt);
    ctx->preparar(
           "INSERT INTO fiscal_eventos (id, operacion_id, tipo, detalle)"
           " VALUES ('ev-1', 'op-1', 'SOLICITUD_CAE', '{}')")
        .ejecutar();
    ctx->preparar(
           "INSERT INTO fiscal_relaciones (nota_id, original_id, clase, motivo, usuario_id)"
           " VALUES ('nc-1', 'op-1', 'credito', 'Devolución', 1)")
        .ejecutar();
    EXPECT_THROW(ctx->preparar("INSERT INTO fiscal_eventos (id, operacion_id, tipo, detalle)"
                               " VALUES ('ev-2', 'op-x', 'SOLICITUD_CAE', '{}')")
                     .ejecutar(),
                 ErrorIntegridad);
}

}  // namespace
}  // namespace varnel
