/*
 * Checks how a money value is built, printed, compared and calculated. Amounts enter as text,
 * integers or Decimal, are rounded to cents on construction, and are then read back through the
 * plain amount text and the display text. Sums, differences and order comparisons need both sides
 * in one currency and throw otherwise, while equality across currencies simply answers no.
 */
#include "domain/value_objects/dinero.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

#include "support/mensaje_de.h"

namespace varnel {
namespace {

using test::mensaje_de;

// Binary floating point cannot hold amounts such as 0.10 exactly, so a double or float must be
// rejected at compile time, with or without a currency, and must not convert silently either.
static_assert(!std::is_constructible_v<Dinero, double>);
static_assert(!std::is_constructible_v<Dinero, float, std::string>);
static_assert(!std::is_convertible_v<double, Dinero>);

TEST(Dinero, CuantizaAlCentavoYSeEscribeConSeparadoresFijos) {
    struct Caso {
        const char* monto;
        const char* centavos;
        const char* texto;
    };
    const Caso casos[] = {
        {"0", "0.00", "$ 0,00"},
        {"5", "5.00", "$ 5,00"},
        {"1234.56", "1234.56", "$ 1.234,56"},
        {"1234567.891", "1234567.89", "$ 1.234.567,89"},
        {"-1234.56", "-1234.56", "$ -1.234,56"},
        {"999.995", "1000.00", "$ 1.000,00"},
        {"0.005", "0.01", "$ 0,01"},
        {"-0.005", "-0.01", "$ -0,01"},
        {"2.345", "2.35", "$ 2,35"},
        {"-2.345", "-2.35", "$ -2,35"},
        {"-0.5", "-0.50", "$ -0,50"},
        {"1000000", "1000000.00", "$ 1.000.000,00"},
        {"999", "999.00", "$ 999,00"},
        {"-100000", "-100000.00", "$ -100.000,00"},
        {"0.004", "0.00", "$ 0,00"},
        {"-0.004", "0.00", "$ 0,00"},
    };
    // Ties move away from zero: 0.005 gives 0.01 and -0.005 gives -0.01. An amount that rounds to
    // zero loses its sign, so -0.004 prints as 0,00 without a minus.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.monto);
        const Dinero d(c.monto);
        EXPECT_EQ(d.monto().to_string(), c.centavos);
        EXPECT_EQ(d.to_string(), c.texto);
        // Text and Decimal must take the same rounding path, or two equal inputs would give
        // unequal money.
        EXPECT_EQ(Dinero(Decimal(c.monto)), d);
    }
    EXPECT_EQ(Dinero(-42).to_string(), "$ -42,00");
    EXPECT_EQ(Dinero::cero().monto().to_string(), "0.00");
    EXPECT_EQ(Dinero().moneda(), "ARS");
    EXPECT_EQ(Dinero::cero("USD").moneda(), "USD");
}

TEST(Dinero, RechazaTextoQueNoEsNumero) {
    // The comma is refused even though the display text writes one, so displayed amounts cannot be
    // fed back in as input.
    for (const char* texto : {"", "abc", "1,5", "$ 5", "5.0.0"}) {
        SCOPED_TRACE(texto);
        EXPECT_THROW(Dinero{texto}, std::invalid_argument);
    }
}

TEST(Dinero, IgualdadPorMontoYMoneda) {
    EXPECT_EQ(Dinero(5), Dinero("5.00"));
    EXPECT_EQ(Dinero(5), Dinero(Decimal("5.000")));
    EXPECT_NE(Dinero(5, "ARS"), Dinero(5, "USD"));
    EXPECT_NE(Dinero("5.01"), Dinero(5));
}

TEST(Dinero, OperacionesExigenLaMismaMoneda) {
    const Dinero pesos(5, "ARS");
    const Dinero dolares(5, "USD");
    const auto mensaje = [](auto&& operacion) {
        return mensaje_de<std::invalid_argument>(operacion);
    };
    const std::string esperado = "No se pueden operar montos de distinta moneda: ARS vs USD";
    EXPECT_EQ(mensaje([&] { (void)(pesos + dolares); }), esperado);
    EXPECT_EQ(mensaje([&] { (void)pesos.restar(dolares); }), esperado);
    EXPECT_EQ(mensaje([&] { (void)(pesos < dolares); }), esperado);
    EXPECT_EQ(mensaje([&] { (void)(pesos <= dolares); }), esperado);
    EXPECT_EQ(mensaje([&] { (void)(pesos > dolares); }), esperado);
    EXPECT_EQ(mensaje([&] { (void)(pesos >= dolares); }), esperado);
    // The message names the left operand first, so swapping the operands swaps the currencies in
    // it.
    EXPECT_EQ(mensaje([&] { (void)(dolares - pesos); }),
              "No se pueden operar montos de distinta moneda: USD vs ARS");
}

TEST(Dinero, SumaRestaOrdenYProducto) {
    const Dinero a("10.50", "USD");
    const Dinero b("0.75", "USD");
    EXPECT_EQ(a + b, Dinero("11.25", "USD"));
    EXPECT_EQ((a + b).moneda(), "USD");
    // 0.75 - 10.50 is allowed to go below zero. The display text also keeps "$" for USD, so it
    // does not tell the currency.
    EXPECT_EQ((b - a).to_string(), "$ -9,75");
    EXPECT_TRUE((b - a).es_negativo());
    EXPECT_FALSE(Dinero::cero().es_negativo());
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(a <= Dinero("10.50", "USD"));
    EXPECT_TRUE(a > b);
    EXPECT_TRUE(b >= b);

    struct Caso {
        const char* monto;
        const char* factor;
        const char* resultado;
    };
    const Caso productos[] = {
        {"10.00", "0.333", "3.33"},       {"10.00", "0.335", "3.35"},
        {"1234.56", "1.1575", "1429.00"},  // 1429.0032, an instalment coefficient
        {"99.99", "2.125", "212.48"},      // 212.47875 for a weighed quantity
        {"-10.00", "0.335", "-3.35"},     {"250.00", "0.21", "52.50"},
    };
    // The factor keeps its full decimals and only the product is rounded: 10.00 x 0.333 gives
    // 3.33, whereas a factor cut to 0.33 would give 3.30.
    for (const auto& c : productos) {
        SCOPED_TRACE(std::string(c.monto) + " x " + c.factor);
        EXPECT_EQ(Dinero(c.monto).multiplicar(Decimal(c.factor)).monto().to_string(), c.resultado);
    }
    EXPECT_EQ(Dinero("7.25").multiplicar(Decimal(3)), Dinero("21.75"));
    EXPECT_EQ(Dinero("7.25", "USD").multiplicar(Decimal(3)).moneda(), "USD");
}

}  // namespace
}  // namespace varnel
