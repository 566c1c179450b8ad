/*
 * Checks how SqlFormaPagoRepository stores a payment method together with its instalment plan.
 * Saving returns the method as stored, with the plan sorted by number of instalments; a second
 * save replaces the plan rows, so ids kept from an earlier read no longer name them. The last
 * tests cover inactive methods, which leave only the active listing, and an update of an id that
 * is not there, which must fail and store no plan.
 */
#include "infrastructure/repositories/sql_forma_pago_repository.h"

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

class SqlFormaPagoRepositoryTest : public ::testing::Test {
  protected:
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
    SqlFormaPagoRepository repo{*ctx};

    // The plan lists 6 instalments before 3, so reading the rows back in insertion order would
    // fail the ordering checks.
    static FormaPago credito() {
        return FormaPago{.nombre = "Visa crédito",
                         .tipo = "tarjeta",
                         .tipo_aplicacion = TipoAplicacionPago::CREDITO,
                         .cuotas = {{.cantidad_cuotas = 6, .coeficiente = Decimal("1.3500")},
                                    {.cantidad_cuotas = 3, .coeficiente = Decimal("1.1700")}}};
    }
};

TEST_F(SqlFormaPagoRepositoryTest, PlanIsReadByInstalmentsAndReplacedOnEverySave) {
    const FormaPago guardada = repo.guardar(credito());
    ASSERT_TRUE(guardada.id);
    EXPECT_EQ(guardada.tipo_aplicacion, TipoAplicacionPago::CREDITO);
    ASSERT_EQ(guardada.cuotas.size(), 2u);
    EXPECT_EQ(guardada.cuotas[0].cantidad_cuotas, 3);
    EXPECT_EQ(guardada.cuotas[0].coeficiente.to_string(), "1.1700");
    EXPECT_EQ(guardada.cuotas[1].cantidad_cuotas, 6);

    const FormaPago otra_vez = repo.guardar(guardada);
    ASSERT_EQ(otra_vez.cuotas.size(), 2u);
    EXPECT_NE(otra_vez.cuotas[0].id, guardada.cuotas[0].id);
    EXPECT_NE(otra_vez.cuotas[1].id, guardada.cuotas[1].id);

    FormaPago sin_plan = otra_vez;
    sin_plan.cuotas.clear();
    sin_plan.tipo_aplicacion = TipoAplicacionPago::DEBITO;
    EXPECT_TRUE(repo.guardar(sin_plan).cuotas.empty());
    auto s = ctx->preparar("SELECT COUNT(*) FROM formas_pago_cuotas");
    ASSERT_TRUE(s.siguiente());
    EXPECT_EQ(s.entero(0), 0);
}

TEST_F(SqlFormaPagoRepositoryTest, PlanRowsTakeNewIdsOnEverySaveWhateverTheirOrder) {
    // The method saved last holds the highest row ids, the ones a delete would free.
    const std::vector<std::vector<CuotaFormaPago>> planes = {
        {{.cantidad_cuotas = 3, .coeficiente = Decimal("1.1700")},
         {.cantidad_cuotas = 6, .coeficiente = Decimal("1.3500")}},
        {{.cantidad_cuotas = 12, .coeficiente = Decimal("1.8000")},
         {.cantidad_cuotas = 1, .coeficiente = Decimal("1.0000")}},
        {{.cantidad_cuotas = 1, .coeficiente = Decimal("1.0000")}},
    };
    for (const auto& plan : planes) {
        SCOPED_TRACE(plan.size());
        // Each pass inserts a further method, since credito() has no id; rows of earlier passes
        // stay in the table.
        FormaPago forma = credito();
        forma.cuotas = plan;
        FormaPago guardada = repo.guardar(forma);
        // The second round starts from the rows written by the first, so replacing an already
        // replaced plan is covered too.
        for (int vez = 0; vez < 2; ++vez) {
            const FormaPago otra_vez = repo.guardar(guardada);
            ASSERT_EQ(otra_vez.cuotas.size(), guardada.cuotas.size());
            for (std::size_t i = 0; i < otra_vez.cuotas.size(); ++i) {
                EXPECT_EQ(otra_vez.cuotas[i].cantidad_cuotas, guardada.cuotas[i].cantidad_cuotas);
                EXPECT_EQ(otra_vez.cuotas[i].coeficiente, guardada.cuotas[i].coeficiente);
                // Compared with each earlier id, not just the one at the same position: two rows
                // that swapped ids would pass a check by position.
                for (const auto& anterior : guardada.cuotas) EXPECT_NE(otra_vez.cuotas[i].id, anterior.id);
            }
            guardada = otra_vez;
        }
        auto s = ctx->preparar("SELECT COUNT(*) FROM formas_pago_cuotas WHERE forma_pago_id = ?");
        s.vincular(1, *guardada.id);
        ASSERT_TRUE(s.siguiente());
        EXPECT_EQ(s.entero(0), static_cast<int64_t>(plan.size()));
    }
}

TEST_F(SqlFormaPagoRepositoryTest, InactiveMethodsStayListedAndNamed) {
    const FormaPago efectivo = repo.guardar(FormaPago{.nombre = "Efectivo", .tipo = "efectivo"});
    FormaPago tarjeta = repo.guardar(credito());
    tarjeta.activa = false;
    repo.guardar(tarjeta);

    ASSERT_EQ(repo.listar_activas().size(), 1u);
    EXPECT_EQ(repo.listar_activas()[0].id, efectivo.id);
    ASSERT_EQ(repo.listar().size(), 2u);
    EXPECT_EQ(repo.listar()[1].id, tarjeta.id);
    EXPECT_FALSE(repo.obtener_por_id(*tarjeta.id)->activa);
    EXPECT_FALSE(repo.obtener_por_id(999));
}

TEST_F(SqlFormaPagoRepositoryTest, UpdatingAMissingIdWritesNothing) {
    FormaPago fantasma = credito();
    // A set id turns the save into an update, and no row 42 exists.
    fantasma.id = 42;
    try {
        repo.guardar(fantasma);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Forma de pago 42 no existe");
        // The pointer form of dynamic_cast gives null on a mismatch, so this asserts that the
        // error is a plain runtime error outside the domain hierarchy.
        EXPECT_EQ(dynamic_cast<const DomainError*>(&e), nullptr);
    }
    auto s = ctx->preparar("SELECT COUNT(*) FROM formas_pago_cuotas");
    ASSERT_TRUE(s.siguiente());
    // Neither of the two instalments of credito() may remain without its method.
    EXPECT_EQ(s.entero(0), 0);
}

}  // namespace
}  // namespace varnel
