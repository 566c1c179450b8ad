/*
 * Checks the conditions a promotion puts on a sale (time band, weekday, dates, products, customer
 * and payment method) and how its discount is adjusted to leave a rounded price. Time band and
 * weekday work together: a band may cross midnight, so the weekday is judged on the day the band
 * began. Two parameterised suites carry the cases with most edges, the band and the rounding, and
 * plain tests cover the rest. A promotion without a given condition accepts whatever that
 * condition would have tested.
 */
#include "domain/entities/promocion.h"

#include <gtest/gtest.h>

#include <string>

namespace varnel {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The weekday matters: these two consecutive days are a Friday and a Saturday, so a band starting
// on the first can end on the second.
constexpr year_month_day VIERNES{2026y, December, 18d};
constexpr year_month_day SABADO{2026y, December, 19d};

// Microsecond resolution lets a case step just past a limit, as in 5min + 1us.
FechaHoraLocal local(year_month_day dia, microseconds hora) { return local_days{dia} + hora; }

Promocion con_franja(std::optional<microseconds> desde, std::optional<microseconds> hasta) {
    Promocion p;
    p.hora_desde = desde;
    p.hora_hasta = hasta;
    return p;
}

// How the engine asks: the band on the moment, the weekday on the day the band started.
bool califica(const Promocion& p, FechaHoraLocal momento) {
    // On Saturday at 00:03, in a band from 19:00 to 00:05, the day tested is Friday. Passing the
    // moment itself to cumple_dia would lose the minutes after midnight for a Friday promotion.
    return p.cumple_horario(momento) && p.cumple_dia(p.inicio_de_franja(momento));
}

TEST(PromocionTest, WeekdaysStartOnMonday) {
    Promocion p;
    // Days count from 0 for Monday to 6 for Sunday. The chrono C encoding starts at Sunday, so its
    // numbers cannot be stored here without conversion.
    p.dias_semana = {0};
    EXPECT_TRUE(p.cumple_dia(local(year_month_day{2026y, December, 21d}, 10h)));  // Monday
    EXPECT_FALSE(p.cumple_dia(local(year_month_day{2026y, December, 20d}, 10h)));  // Sunday
    EXPECT_EQ(dia_semana(local(year_month_day{2026y, December, 20d}, 0h)), 6);
    EXPECT_EQ(dia_semana(local(VIERNES, 23h + 59min)), 4);
    // An empty day list means no restriction, not that no day qualifies.
    EXPECT_TRUE(Promocion{}.cumple_dia(local(VIERNES, 0h)));
}

// One moment against one band. Being inside the hours and qualifying are kept apart because a
// moment can meet the first and still fail on its weekday; an empty day list leaves the hours
// alone to decide.
struct CasoFranja {
    const char* nombre;
    std::optional<microseconds> desde;
    std::optional<microseconds> hasta;
    std::vector<int> dias;
    FechaHoraLocal momento;
    bool en_horario;
    year_month_day dia_de_inicio;
    bool califica;
};

class PromocionFranjaTest : public ::testing::TestWithParam<CasoFranja> {};

TEST_P(PromocionFranjaTest, BandAndStartingDay) {
    const auto& c = GetParam();
    Promocion p = con_franja(c.desde, c.hasta);
    p.dias_semana = c.dias;
    EXPECT_EQ(p.cumple_horario(c.momento), c.en_horario);
    const auto inicio = p.inicio_de_franja(c.momento);
    EXPECT_EQ(year_month_day{floor<days>(inicio)}, c.dia_de_inicio);
    // inicio_de_franja may change the date but keeps the time of day, so its result is not the
    // hour at which the band opens.
    EXPECT_EQ(inicio - floor<days>(inicio), c.momento - floor<days>(c.momento));
    EXPECT_EQ(califica(p, c.momento), c.califica);
}

// The end is earlier than the start, which is what makes this band run past midnight.
const microseconds H19 = 19h;
const microseconds H0005 = 5min;

// The date moves back one day whenever a start hour exists and the time of day is earlier than it,
// even outside the band: Saturday 00:06 belongs to Friday but is past 00:05, so the hours reject
// it. Saturday 19:30 is inside the hours, but that band starts on Saturday and the Friday list
// rejects it. In "solo_desde" the hours do not restrict, yet the start still assigns 00:03 to
// Friday.
INSTANTIATE_TEST_SUITE_P(
    Casos, PromocionFranjaTest,
    ::testing::Values(
        // 19:00-00:05 on Fridays only.
        CasoFranja{"viernes_2300", H19, H0005, {4}, local(VIERNES, 23h), true, VIERNES, true},
        CasoFranja{"viernes_1900", H19, H0005, {4}, local(VIERNES, 19h), true, VIERNES, true},
        CasoFranja{"sabado_0000", H19, H0005, {4}, local(SABADO, 0h), true, VIERNES, true},
        CasoFranja{"sabado_0003", H19, H0005, {4}, local(SABADO, 3min), true, VIERNES, true},
        CasoFranja{"sabado_0005", H19, H0005, {4}, local(SABADO, 5min), true, VIERNES, true},
        CasoFranja{"sabado_0005_1us", H19, H0005, {4}, local(SABADO, 5min + 1us), false, VIERNES,
                   false},
        CasoFranja{"sabado_0006", H19, H0005, {4}, local(SABADO, 6min), false, VIERNES, false},
        CasoFranja{"sabado_1930", H19, H0005, {4}, local(SABADO, 19h + 30min), true, SABADO, false},
        CasoFranja{"viernes_1859", H19, H0005, {4}, local(VIERNES, 18h + 59min), false,
                   year_month_day{2026y, December, 17d}, false},
        // A band within one day, both ends included.
        CasoFranja{"dia_inicio", 9h, 18h, {}, local(VIERNES, 9h), true, VIERNES, true},
        CasoFranja{"dia_fin", 9h, 18h, {}, local(VIERNES, 18h), true, VIERNES, true},
        CasoFranja{"dia_despues", 9h, 18h, {}, local(VIERNES, 18h + 1us), false, VIERNES, false},
        CasoFranja{"dia_antes", 9h, 18h, {}, local(SABADO, 8h), false, VIERNES, false},
        // Start equal to end: only that exact time of day.
        CasoFranja{"igual_exacto", 12h, 12h, {}, local(VIERNES, 12h), true, VIERNES, true},
        CasoFranja{"igual_despues", 12h, 12h, {}, local(VIERNES, 12h + 1us), false, VIERNES,
                   false},
        CasoFranja{"igual_antes", 12h, 12h, {}, local(VIERNES, 12h - 1us), false,
                   year_month_day{2026y, December, 17d}, false},
        // One end only is no band; without a start the moment stays on its own day.
        CasoFranja{"solo_desde", H19, std::nullopt, {4}, local(SABADO, 3min), true, VIERNES,
                   true},
        CasoFranja{"solo_hasta", std::nullopt, H0005, {4}, local(SABADO, 3min), true, SABADO,
                   false},
        CasoFranja{"sin_franja", std::nullopt, std::nullopt, {}, local(SABADO, 3h), true, SABADO,
                   true}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(PromocionTest, OneBandEndIsNoBand) {
    EXPECT_FALSE(con_franja(9h, std::nullopt).tiene_horario());
    EXPECT_FALSE(con_franja(std::nullopt, 9h).tiene_horario());
    // Two equal ends still form a band, so it does restrict; a missing end lifts the restriction
    // altogether.
    EXPECT_TRUE(con_franja(9h, 9h).tiene_horario());
}

TEST(PromocionTest, ValidityAndStateByDate) {
    Promocion p;
    // Both dates belong to the period: the 10th and the 20th are valid, the 9th and the 21st are
    // not.
    p.fecha_desde = year_month_day{2026y, December, 10d};
    p.fecha_hasta = year_month_day{2026y, December, 20d};
    struct Caso {
        bool activo;
        year_month_day hoy;
        bool vigente;
        EstadoPromocion estado;
    };
    // State and validity are separate answers. Before its first day a promotion is ACTIVA but not
    // valid, so the state alone cannot decide whether to apply it. Being switched off outranks
    // expiry: on the 21st the inactive one is INACTIVA, not VENCIDA.
    const Caso casos[] = {
        {true, year_month_day{2026y, December, 9d}, false, EstadoPromocion::ACTIVA},
        {true, year_month_day{2026y, December, 10d}, true, EstadoPromocion::ACTIVA},
        {true, year_month_day{2026y, December, 20d}, true, EstadoPromocion::ACTIVA},
        {true, year_month_day{2026y, December, 21d}, false, EstadoPromocion::VENCIDA},
        {false, year_month_day{2026y, December, 15d}, false, EstadoPromocion::INACTIVA},
        {false, year_month_day{2026y, December, 21d}, false, EstadoPromocion::INACTIVA},
    };
    for (const auto& c : casos) {
        p.activo = c.activo;
        SCOPED_TRACE(static_cast<unsigned>(c.hoy.day()));
        EXPECT_EQ(p.esta_vigente(c.hoy), c.vigente);
        EXPECT_EQ(p.estado(c.hoy), c.estado);
    }
}

TEST(PromocionTest, ProductConditionIgnoresExclusionsAlone) {
    Promocion p;
    // An exclusion only removes products and selects none, so on its own it does not count as a
    // product condition.
    p.productos_excluidos_ids = {7};
    EXPECT_FALSE(p.tiene_condicion_producto());
    p.rubros_ids = {3};
    EXPECT_TRUE(p.tiene_condicion_producto());
    // Emptied so that the next check depends on the included products alone.
    p.rubros_ids.clear();
    p.productos_incluidos_ids = {5};
    EXPECT_TRUE(p.tiene_condicion_producto());
}

TEST(PromocionTest, CustomerCondition) {
    Promocion p;
    EXPECT_TRUE(p.cumple_cliente(std::nullopt));
    p.clientes_ids = {4, 9};
    // Once customers are listed, a sale without a customer is refused just like one for a customer
    // outside the list.
    EXPECT_FALSE(p.cumple_cliente(std::nullopt));
    EXPECT_FALSE(p.cumple_cliente(5));
    EXPECT_TRUE(p.cumple_cliente(9));
}

TEST(PromocionTest, PaymentMethodCondition) {
    Promocion sin_condicion;
    EXPECT_FALSE(sin_condicion.requiere_forma_pago());
    // With no methods required, unknown payment methods are accepted even in the strict mode.
    EXPECT_TRUE(sin_condicion.cumple_forma_pago(std::nullopt, true));

    Promocion solo_efectivo;
    solo_efectivo.formas_pago_ids = {1};
    EXPECT_TRUE(solo_efectivo.requiere_forma_pago());
    struct Caso {
        std::optional<std::vector<int64_t>> dadas;
        bool todas;
        bool esperado;
    };
    // The flag chooses between "at least one given method is allowed" and "all of them are". An
    // empty list fails in both modes, so the strict one cannot pass merely because there is
    // nothing to contradict it. Methods not given at all fail too.
    const Caso casos[] = {
        {std::nullopt, false, false},
        {std::nullopt, true, false},
        {std::vector<int64_t>{}, false, false},
        {std::vector<int64_t>{}, true, false},
        {std::vector<int64_t>{1}, true, true},
        {std::vector<int64_t>{1, 2}, false, true},  // still possible while filling the cart
        {std::vector<int64_t>{1, 2}, true, false},  // split between cash and card
        {std::vector<int64_t>{2}, false, false},
    };
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(solo_efectivo.cumple_forma_pago(casos[i].dadas, casos[i].todas),
                  casos[i].esperado);
    }
}

// Amounts are text so that they become exact decimals; an absent mode means no rounding.
struct CasoRedondeo {
    const char* nombre;
    std::optional<ModoRedondeo> modo;
    const char* multiplo;
    const char* base;
    const char* bruto;
    const char* descuento;
};

class PromocionRedondeoTest : public ::testing::TestWithParam<CasoRedondeo> {};

TEST_P(PromocionRedondeoTest, DiscountLeavesRoundedPrice) {
    const auto& c = GetParam();
    Promocion p;
    p.redondeo_modo = c.modo;
    p.redondeo_a = Decimal(c.multiplo);
    // The price left after the gross discount is what gets rounded, and the result is the base
    // minus that rounded price.
    const Decimal resultado = p.descuento_con_precio_redondeado(Decimal(c.base), Decimal(c.bruto));
    EXPECT_EQ(resultado, Decimal(c.descuento)) << resultado.to_string();
}

// With base 1000 and gross 150 the price is 850: nearest and up both give 900, a discount of 100,
// while down gives 800 and 200. For 990 less 10, rounding 980 up to 1000 would pass the base, so
// the discount stops at 0. A gross of 600 on 500 is capped at 500. With no mode, or a multiple of
// zero or less, the gross discount is returned as it came.
INSTANTIATE_TEST_SUITE_P(
    Casos, PromocionRedondeoTest,
    ::testing::Values(
        CasoRedondeo{"cercano", ModoRedondeo::MAS_CERCANO, "100", "1000", "150", "100"},
        CasoRedondeo{"arriba", ModoRedondeo::ARRIBA, "100", "1000", "150", "100"},
        CasoRedondeo{"abajo", ModoRedondeo::ABAJO, "100", "1000", "150", "200"},
        CasoRedondeo{"arriba_sobre_base", ModoRedondeo::ARRIBA, "50", "990", "10", "0"},
        CasoRedondeo{"bruto_sobre_base", ModoRedondeo::MAS_CERCANO, "10", "500", "600", "500"},
        CasoRedondeo{"centavos", ModoRedondeo::MAS_CERCANO, "0.50", "99.99", "10.00", "9.99"},
        CasoRedondeo{"sin_modo", std::nullopt, "100", "1000", "150", "150"},
        CasoRedondeo{"multiplo_cero", ModoRedondeo::ABAJO, "0", "1000", "150", "150"},
        CasoRedondeo{"multiplo_negativo", ModoRedondeo::ABAJO, "-5", "1000", "150", "150"}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
}  // namespace varnel
