/*
 * Checks the figures derived in the reports: percentage change between two periods, averages per
 * period, and the margin and cost share of menus. The common rule is that a percentage over a zero
 * base is absent, not zero.
 */
#include "domain/entities/reportes.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(ResultadoPeriodoTest, PercentageChangesAgainstThePreviousPeriod) {
    struct Caso {
        const char* anterior;
        const char* actual;
        std::optional<const char*> variacion;
    };
    // The change is relative to the earlier figure: from 100 to 150 is 50. A fall to zero is a
    // real -100, whereas a start from zero has no percentage even if both are zero.
    const Caso casos[] = {
        {"100", "150", "50"},
        {"100", "50", "-50"},
        {"100", "0", "-100"},
        {"0", "150", std::nullopt},
        {"0", "0", std::nullopt},
        {"3", "1", "-66.66666666666666666666666667"},  // 28 significant digits, unrounded
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.anterior) + " -> " + c.actual);
        const auto v = variacion_pct(Decimal(c.anterior), Decimal(c.actual));
        // Must stop on a mismatch, since the expected value is dereferenced below.
        ASSERT_EQ(v.has_value(), c.variacion.has_value());
        if (v) {
            EXPECT_EQ(*v, Decimal(*c.variacion));
        }
    }
}

TEST(ResultadoPeriodoTest, AveragesAndChangesOfTheThreeFigures) {
    // Each amount is followed by its count, current period first. The averages are 900 / 3 = 300
    // and 400 / 2 = 200, so the amount grows by 500 / 400 = 125 percent and the average by 50.
    const auto r = ResultadoPeriodo::crear(Dinero("900.00"), 3, Dinero("400.00"), 2);
    EXPECT_EQ(r.promedio, Dinero("300.00"));
    EXPECT_EQ(r.promedio_anterior, Dinero("200.00"));
    EXPECT_EQ(r.variacion_monto_pct(), Decimal(125));
    EXPECT_EQ(r.variacion_cantidad_pct(), Decimal(50));
    EXPECT_EQ(r.variacion_promedio_pct(), Decimal(50));

    // A period with no operations averages zero instead of dividing by its count. 100 / 3 is
    // rounded to cents.
    const auto sin_anterior = ResultadoPeriodo::crear(Dinero("100.00"), 3, Dinero(0), 0);
    EXPECT_EQ(sin_anterior.promedio, Dinero("33.33"));
    EXPECT_EQ(sin_anterior.promedio_anterior, Dinero(0));
    EXPECT_FALSE(sin_anterior.variacion_monto_pct());
    EXPECT_FALSE(sin_anterior.variacion_cantidad_pct());
    EXPECT_FALSE(sin_anterior.variacion_promedio_pct());
}

TEST(RentabilidadMenusTest, MarginAndCostShare) {
    RentabilidadMenus r;
    r.ingreso_menus = Dinero("1000.00");
    r.costo_estimado = Dinero("250.00");
    EXPECT_EQ(r.margen_bruto(), Dinero("750.00"));
    EXPECT_EQ(r.porcentaje_costo(), Decimal(25));

    // Without income the cost still counts, so the margin goes negative, but its share of income
    // is undefined.
    r.ingreso_menus = Dinero(0);
    EXPECT_EQ(r.margen_bruto(), Dinero("-250.00"));
    EXPECT_FALSE(r.porcentaje_costo());
}

}  // namespace
}  // namespace varnel
