/*
 * Checks the decimal type used for exact amounts: a whole coefficient plus a scale, with at most
 * 38 digits and 38 decimals. Parsing, arithmetic, rounding, comparison and conversions are each
 * driven by tables that compare the printed text, since that also reveals the scale, which
 * equality ignores. Division to significant digits gets a second opinion: a slow long division
 * written here computes the same quotient digit by digit, and both are compared over fixed cases
 * and a repeatable pseudo-random sequence.
 */
#include "domain/value_objects/decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "support/mensaje_de.h"

namespace varnel {
namespace {

using test::mensaje_de;

// An integer constructor alone would accept a double through implicit conversion and drop its
// decimals. These checks stop the build if that door opens; a real number has to go through
// desde_real, which asks for a scale.
static_assert(!std::is_constructible_v<Decimal, double>);
static_assert(!std::is_constructible_v<Decimal, float>);
static_assert(!std::is_convertible_v<double, Decimal>);

// The largest coefficient allowed, 10^38 - 1.
const std::string NUEVE_38(38, '9');

TEST(Decimal, ParseaTextoPlanoYConservaLaEscala) {
    struct Caso {
        const char* texto;
        const char* forma;
        int escala;
    };
    // The scale is the number of decimals written less the exponent: 1.50e1 has 2 - 1 = 1 and
    // prints 15.0, and 1.5e-3 has 1 + 3 = 4. If that falls below zero, as in 1E+2, the number is
    // filled out with zeros at scale 0. Zero loses its minus sign but keeps its decimals.
    const Caso casos[] = {
        {"1234.5", "1234.5", 1},
        {"-3", "-3", 0},
        {".5", "0.5", 1},
        {"5.", "5", 0},
        {"+0.250", "0.250", 3},
        {"20.000", "20.000", 3},
        {"  7.10 \t", "7.10", 2},
        {"0001.0", "1.0", 1},
        {"-0", "0", 0},
        {"-0.00", "0.00", 2},
        {"1E+2", "100", 0},
        {"1.50e1", "15.0", 1},
        {"1.5e-3", "0.0015", 4},
        {"-0.001", "-0.001", 3},
        {"0.00000000000000000000000000000000000001", "0.00000000000000000000000000000000000001",
         38},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const Decimal d(c.texto);
        EXPECT_EQ(d.to_string(), c.forma);
        EXPECT_EQ(d.escala(), c.escala);
    }
    EXPECT_EQ(Decimal(NUEVE_38).to_string(), NUEVE_38);
    // The 38 digits are counted across the point, here 20 before it and 18 after.
    EXPECT_EQ(Decimal("-" + NUEVE_38.substr(0, 20) + "." + NUEVE_38.substr(20)).to_string(),
              "-" + NUEVE_38.substr(0, 20) + "." + NUEVE_38.substr(20));
}

TEST(Decimal, RechazaTextoQueNoEsUnNumero) {
    // Besides malformed texts, the list holds well-formed numbers that do not fit: a 1 followed by
    // 38 nines and 1e38 both need 39 digits, and 1e-39 needs 39 decimals. Spaces are accepted
    // around a number but not inside it, and digits from other scripts are refused.
    const std::string casos[] = {"",      " ",    "abc", "1,5", "1.2.3", "--1",          "+-1",
                                 "1e",    "e5",   ".",   "-",   "1 000", "NaN",          "inf",
                                 "0x10",  "1e+",  "5a",  "١",   "1_000", "1" + NUEVE_38, "1e38",
                                 "1e-39", "0.5.", "$5"};
    for (const auto& texto : casos) {
        SCOPED_TRACE(texto);
        EXPECT_FALSE(Decimal::try_parse(texto).has_value());
        EXPECT_THROW(Decimal::parse(texto), std::invalid_argument);
    }
    EXPECT_EQ(mensaje_de<std::invalid_argument>([] { Decimal{"1,5"}; }),
              "Número decimal inválido: '1,5'");
}

TEST(Decimal, SumaRestaYProductoExactosConLaEscalaDeLaAritmeticaDecimal) {
    struct Caso {
        const char* a;
        char op;
        const char* b;
        const char* resultado;
    };
    // Sums and differences take the larger of the two scales, and products add them: 12.34 by
    // 0.333 has 2 + 3 = 5 decimals. Trailing zeros stay, so 1.00 - 1.00 prints 0.00.
    const Caso casos[] = {
        {"1.10", '+', "2.205", "3.305"},
        {"1.00", '-', "1.00", "0.00"},
        {"0.1", '-', "0.30", "-0.20"},
        {"20", '*', "1.000", "20.000"},
        {"0.5", '*', "0.5", "0.25"},
        {"-1.5", '*', "2.00", "-3.000"},
        {"12.34", '*', "0.333", "4.10922"},
        {"0", '*', "-2.5", "0.0"},
        {"99999999999999999999.99", '+', "0.01", "100000000000000000000.00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.a) + c.op + c.b);
        const Decimal a(c.a), b(c.b);
        const Decimal r = c.op == '+' ? a + b : c.op == '-' ? a - b : a * b;
        EXPECT_EQ(r.to_string(), c.resultado);
    }
    Decimal acumulado(0);
    // The same loop with doubles ends at 0.9999999999999999.
    for (int i = 0; i < 10; ++i) acumulado += Decimal("0.1");
    EXPECT_EQ(acumulado.to_string(), "1.0");
}

TEST(Decimal, DesbordaPasadosLos38Digitos) {
    // The limit is set in digits and not by the integer type: 10^38 would still fit in a signed
    // 128-bit integer, yet it has 39 digits and must throw.
    const Decimal maximo(NUEVE_38);
    const Decimal diez19("10000000000000000000");
    EXPECT_THROW(maximo + Decimal(1), std::overflow_error);
    EXPECT_THROW(-maximo - Decimal(1), std::overflow_error);
    EXPECT_THROW(diez19 * diez19, std::overflow_error);
    EXPECT_THROW(maximo * maximo, std::overflow_error);
    // At one decimal the nines would need 39 digits. The sum throws rather than rounding the 0.1
    // away.
    EXPECT_THROW(maximo + Decimal("0.1"), std::overflow_error);
    EXPECT_THROW(Decimal("1E-20") * Decimal("1E-19"), std::overflow_error);
    EXPECT_THROW(maximo.cuantizar(1), std::overflow_error);
    // The closest product below the limit: 10^19 by 10^19 - 1 is 10^38 - 10^19, which has exactly
    // 38 digits.
    EXPECT_EQ((diez19 * Decimal("9999999999999999999")).to_string(),
              "99999999999999999990000000000000000000");
}

TEST(Decimal, CuantizaConCadaModoDeRedondeo) {
    struct Caso {
        const char* valor;
        int decimales;
        const char* mitad_arriba;
        const char* mitad_par;
        const char* piso;
        const char* techo;
        const char* truncar;
    };
    // MitadArriba takes a tie away from zero on both sides, so -2.345 becomes -2.35, while
    // MitadPar goes to the even digit, -2.34. A tie needs nothing after the 5, which is why 2.3451
    // goes up in both. Piso and Techo follow the sign of the number, and a negative that rounds to
    // zero prints without a minus.
    const Caso casos[] = {
        {"2.345", 2, "2.35", "2.34", "2.34", "2.35", "2.34"},
        {"-2.345", 2, "-2.35", "-2.34", "-2.35", "-2.34", "-2.34"},
        {"2.355", 2, "2.36", "2.36", "2.35", "2.36", "2.35"},
        {"2.5", 0, "3", "2", "2", "3", "2"},
        {"3.5", 0, "4", "4", "3", "4", "3"},
        {"-2.5", 0, "-3", "-2", "-3", "-2", "-2"},
        {"0.004", 2, "0.00", "0.00", "0.00", "0.01", "0.00"},
        {"-0.004", 2, "0.00", "0.00", "-0.01", "0.00", "0.00"},
        {"2.3451", 2, "2.35", "2.35", "2.34", "2.35", "2.34"},
        {"7", 0, "7", "7", "7", "7", "7"},
        {"1.5", 3, "1.500", "1.500", "1.500", "1.500", "1.500"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        const Decimal d(c.valor);
        EXPECT_EQ(d.cuantizar(c.decimales, Redondeo::MitadArriba).to_string(), c.mitad_arriba);
        EXPECT_EQ(d.cuantizar(c.decimales, Redondeo::MitadPar).to_string(), c.mitad_par);
        EXPECT_EQ(d.cuantizar(c.decimales, Redondeo::Piso).to_string(), c.piso);
        EXPECT_EQ(d.cuantizar(c.decimales, Redondeo::Techo).to_string(), c.techo);
        EXPECT_EQ(d.cuantizar(c.decimales, Redondeo::Truncar).to_string(), c.truncar);
    }
    EXPECT_EQ(Decimal("2.5").redondear_entero(Redondeo::MitadArriba).escala(), 0);
    EXPECT_THROW(Decimal(1).cuantizar(-1), std::invalid_argument);
}

TEST(Decimal, ComparaPorValorNumerico) {
    EXPECT_EQ(Decimal(5), Decimal("5.000"));
    EXPECT_EQ(Decimal("-0.00"), Decimal(0));
    EXPECT_LT(Decimal("0.1"), Decimal("0.10000001"));
    EXPECT_LT(Decimal("-1"), Decimal("0"));
    EXPECT_LT(Decimal("-2.5"), Decimal("-2.4999"));
    // Written with the same scale these two would need 76 digits, so the comparison has to work
    // without overflowing where an addition would throw.
    EXPECT_GT(Decimal(NUEVE_38), Decimal("0.00000000000000000000000000000000000001"));
    EXPECT_LT(Decimal("-" + NUEVE_38), Decimal("-0.00000000000000000000000000000000000001"));
    EXPECT_NE(Decimal("1.01"), Decimal("1.1"));
}

TEST(Decimal, DivideAUnaCantidadDeDecimales) {
    struct Caso {
        const char* a;
        const char* b;
        int decimales;
        Redondeo modo;
        const char* resultado;
    };
    // One rounding is made on the exact quotient: 1.2345 / 2 is 0.61725 and becomes 0.62. The
    // smallest positive value over a huge divisor still gives 0.01 with Techo, since whatever is
    // left over counts, however small it is.
    const Caso casos[] = {
        {"1", "3", 2, Redondeo::MitadArriba, "0.33"},
        {"2", "3", 2, Redondeo::MitadArriba, "0.67"},
        {"-2", "3", 2, Redondeo::MitadArriba, "-0.67"},
        {"2", "-3", 2, Redondeo::Truncar, "-0.66"},
        {"10", "4", 0, Redondeo::MitadPar, "2"},
        {"10", "4", 0, Redondeo::MitadArriba, "3"},
        {"1234.17", "0.1", 0, Redondeo::Piso, "12341"},
        {"-15", "10", 0, Redondeo::Piso, "-2"},
        {"-15", "10", 0, Redondeo::Techo, "-1"},
        {"1.2345", "2", 2, Redondeo::MitadArriba, "0.62"},
        {"1", "0.0000000000000000000000000000000000003", 0, Redondeo::MitadArriba,
         "3333333333333333333333333333333333333"},
        {"0.00000000000000000000000000000000000001", "99999999999999999999", 2, Redondeo::Techo,
         "0.01"},
        {"100", "3.14159265358979", 26, Redondeo::MitadPar, "31.83098861837909996626357358"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.a) + "/" + c.b);
        EXPECT_EQ(Decimal(c.a).dividir(Decimal(c.b), c.decimales, c.modo).to_string(), c.resultado);
    }
    // A zero with decimals is still a zero divisor.
    EXPECT_THROW(Decimal(1).dividir(Decimal("0.00"), 2), std::domain_error);
    EXPECT_THROW(Decimal(NUEVE_38).dividir(Decimal("0.1"), 0), std::overflow_error);
}

// a / b rounded to `digitos` significant digits by schoolbook long division: the exact
// quotient's digits one by one, then one rounding with the guard digit and what remains.
// Coefficients of at most 37 digits, so ten times a remainder stays within 128 bits. Like the
// division, never more than 38 decimals: fewer digits for a tiny quotient; none when even the
// first digit lies past them.
std::optional<Decimal> cociente_exacto(const Decimal& a, const Decimal& b, int digitos, Redondeo modo) {
    // Negating is fine for each coefficient, because 38 digits stay well inside the signed 128-bit
    // range.
    auto magnitud = [](int128 v) { return v < 0 ? uint128(-v) : uint128(v); };
    const uint128 n = magnitud(a.coeficiente());
    const uint128 d = magnitud(b.coeficiente());
    const bool negativo = a.es_negativo() != b.es_negativo();
    // Has to return here: a zero numerator produces only zeros, so the loop that waits for
    // significant digits would not end.
    if (n == 0) return Decimal(0);
    // The integer part's digits, then decimals until `digitos` + 1 significant digits exist.
    std::string cifras;
    // Digits come out lowest first and are inserted at the front. If the integer part is zero the
    // text stays empty, and zeros added later by the decimals are skipped when counting.
    for (uint128 entero = n / d; entero > 0; entero /= 10) cifras.insert(cifras.begin(), char('0' + int(entero % 10)));
    uint128 resto = n % d;
    int decimales = 0;
    auto significativas = [&] {
        const size_t primera = cifras.find_first_not_of('0');
        return primera == std::string::npos ? size_t(0) : cifras.size() - primera;
    };
    // One digit more than requested is produced, to serve as the guard. For 2/3 to one digit the
    // text becomes 66 with two decimals: 6 is kept, the second 6 is the guard, the result rounds
    // to 7 and the power is 1 - 2 = -1, so 0.7.
    while (significativas() < size_t(digitos) + 1) {
        resto *= 10;
        cifras += char('0' + int(resto / d));
        resto %= d;
        ++decimales;
    }
    const size_t primera = cifras.find_first_not_of('0');
    std::string tomadas = cifras.substr(primera, size_t(digitos));
    const int guarda = cifras[primera + size_t(digitos)] - '0';
    // Digits after the guard: what the remainder still holds (and any digit beyond it).
    bool resto_no_nulo = resto != 0;
    // Matters when the integer part alone is longer than needed. For 123456 to 3 digits, 123 is
    // kept, 4 is the guard, and 5 and 6 are looked at here; the three dropped digits then give a
    // power of 3.
    for (size_t i = primera + size_t(digitos) + 1; i < cifras.size(); ++i) resto_no_nulo |= cifras[i] != '0';
    const int descartadas = int(cifras.size() - (primera + size_t(digitos)));  // guard and beyond
    const bool inexacto = guarda != 0 || resto_no_nulo;
    bool arriba = false;
    // The decision is made on the magnitude, with the sign added at the end. Raising the magnitude
    // therefore lowers a negative number, which is what Piso needs, and Techo raises it for
    // positives alone.
    switch (modo) {
        case Redondeo::Truncar: arriba = false; break;
        case Redondeo::Piso: arriba = inexacto && negativo; break;
        case Redondeo::Techo: arriba = inexacto && !negativo; break;
        case Redondeo::MitadArriba: arriba = guarda >= 5; break;
        case Redondeo::MitadPar:
            // 1/8 to two digits keeps 12 with an exact 5 behind it, and as 2 is even it stays
            // 0.12. 3/8 keeps 37, and the odd 7 goes up to give 0.38.
            arriba = guarda > 5 || (guarda == 5 && (resto_no_nulo || (tomadas.back() - '0') % 2 == 1));
            break;
    }
    if (arriba) {
        // The carry turns trailing nines into zeros. For 9.99996 to five digits, 99999 becomes
        // 00000 and gets a 1 in front; the power is unchanged, so 100000 times 10^-4 is still 10.
        int i = int(tomadas.size()) - 1;
        while (i >= 0 && tomadas[size_t(i)] == '9') tomadas[size_t(i--)] = '0';
        if (i < 0) tomadas.insert(tomadas.begin(), '1');
        else ++tomadas[size_t(i)];
    }
    // value = tomadas * 10^(descartadas - decimales) * 10^(b.escala - a.escala)
    const int potencia = descartadas - decimales + b.escala() - a.escala();
    if (potencia < -Decimal::MAX_ESCALA) {
        // Each place beyond the 38th decimal costs one digit: with 28 digits and a power of -40,
        // 26 remain. The division is done again from the operands, because rounding the rounded
        // digits a second time could give another result.
        const int menos = digitos - (-Decimal::MAX_ESCALA - potencia);
        if (menos < 1) return std::nullopt;
        return cociente_exacto(a, b, menos, modo);
    }
    return Decimal((negativo ? "-" : "") + tomadas + "E" + std::to_string(potencia));
}

int cifras_significativas(const Decimal& x) {
    // normalizado drops zeros after the point but leaves those of a whole number, so 123000 still
    // needs the loop below to count as 3 digits.
    std::string t = x.normalizado().to_string();
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '-' || c == '.'; }), t.end());
    // For a zero nothing is found, the whole text is erased and the count is 0.
    t.erase(0, t.find_first_not_of('0'));
    while (!t.empty() && t.back() == '0') t.pop_back();
    return int(t.size());
}

// The random test picks from this list by a remainder of 5, so a mode added here needs that number
// changed too.
constexpr Redondeo MODOS[] = {Redondeo::MitadPar, Redondeo::MitadArriba, Redondeo::Piso, Redondeo::Techo,
                             Redondeo::Truncar};

TEST(Decimal, DivideACifrasSignificativas) {
    struct Caso {
        const char* a;
        const char* b;
        int digitos;
        const char* resultado;  // with MitadPar; nullptr: only checked against the long division
    };
    // Unlike the division to fixed decimals, results carry no padding zeros: 10/4 to 28 digits
    // prints 2.5. Whole numbers too long for the requested digits are filled with zeros, as in
    // 123000.
    const Caso casos[] = {
        {"1", "3", 28, "0.3333333333333333333333333333"},
        {"2", "3", 28, "0.6666666666666666666666666667"},
        {"100", "3.14159265358979", 28, "31.83098861837909996626357358"},
        {"10", "4", 28, "2.5"},
        {"-7", "0.000013", 28, "-538461.5384615384615384615385"},
        {"12345678901234567890", "0.0007", 28, "17636684144620811271428.57143"},
        {"9.99996", "1", 5, "10"},
        {"123456", "1", 3, "123000"},
        {"0", "7", 28, "0"},
        {"1", "3", 1, "0.3"},
        {"2", "3", 1, "0.7"},
        {"1", "1.04", 2, "0.96"},
        {"1", "1.0000000000000000000000000001", 28, "0.9999999999999999999999999999"},
        {"9.96", "1", 2, "10"},
        {"-9.96", "1", 2, "-10"},
        {"1", "7", 3, "0.143"},
        {"1", "8", 2, "0.12"},  // a tie goes to the even digit
        {"3", "8", 2, "0.38"},
        {"1", "9.9", 1, "0.1"},
        {"999", "1000", 2, "1"},
        {"123456789012345678901234567890123456", "7", 28, nullptr},
        {"1", "1234567890123456789012345678901234567", 28, nullptr},
        {"0.0000000000000000000001", "3", 5, "0.000000000000000000000033333"},
        {"-5", "0.0003", 4, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.a) + "/" + c.b + " a " + std::to_string(c.digitos));
        const Decimal a(c.a), b(c.b);
        if (c.resultado) {
            EXPECT_EQ(a.dividir_significativas(b, c.digitos).to_string(), c.resultado);
        }
        for (Redondeo modo : MODOS) {
            const Decimal r = a.dividir_significativas(b, c.digitos, modo);
            // Wrapping r in an optional makes an empty answer from the long division count as a
            // mismatch here.
            EXPECT_EQ(std::optional<Decimal>(r), cociente_exacto(a, b, c.digitos, modo)) << int(modo) << ": " << r;
            // May be fewer than requested, as trailing zeros are not counted: 9.99996 to five
            // digits gives 10, which has one.
            EXPECT_LE(cifras_significativas(r), c.digitos) << r;
        }
    }
    EXPECT_THROW(Decimal(1).dividir_significativas(Decimal(0)), std::domain_error);
}

TEST(Decimal, DividirASignificativasCoincideConLaDivisionLarga) {
    // Spread cases from a fixed sequence.
    uint64_t semilla = 0x2545F4914F6CDD1Dull;
    auto siguiente = [&] {
        // Xorshift steps with a constant seed, so each run sees the same cases and a failure can
        // be repeated. The state must not start at zero, since it would stay there.
        semilla ^= semilla << 13;
        semilla ^= semilla >> 7;
        semilla ^= semilla << 17;
        return semilla;
    };
    for (int i = 0; i < 3000; ++i) {
        auto numero = [&] {
            // At most 18 digits, which keeps both operands far inside the 37 that the long
            // division can handle.
            const int largo = 1 + int(siguiente() % 18);
            std::string t;
            for (int j = 0; j < largo; ++j) t += char('0' + siguiente() % 10);
            // A text of zeros gets a final 7, so the divisor is not zero.
            if (t.find_first_not_of('0') == std::string::npos) t.back() = '7';
            const int escala = int(siguiente() % 12);
            const Decimal x = Decimal::desde_coeficiente(int128(Decimal(t).coeficiente()), std::min(escala, 20));
            return siguiente() % 2 ? -x : x;
        };
        // The initialisers run from left to right, so a takes its numbers from the sequence before
        // b; swapping them would change every case that follows.
        const Decimal a = numero(), b = numero();
        const int digitos = 1 + int(siguiente() % 30);
        const Redondeo modo = MODOS[siguiente() % 5];
        const Decimal r = a.dividir_significativas(b, digitos, modo);
        const auto esperado = cociente_exacto(a, b, digitos, modo);
        if (!esperado) continue;
        ASSERT_EQ(r, *esperado) << a << " / " << b << " a " << digitos << " (" << int(modo) << ")";
    }
}

TEST(Decimal, DesdeRealRedondeaSuTextoMasCorto) {
    struct Caso {
        double valor;
        int escala;
        const char* resultado;
    };
    // The value is first written with the fewest digits that still identify the double, and that
    // text is rounded half away from zero. So 1234.565 gives 1234.57 whatever its binary form, and
    // -0.005 gives -0.01. Tiny negatives end as 0.00 without a sign.
    const Caso casos[] = {
        {0.1, 2, "0.10"},
        {2.675, 2, "2.68"},  // binary value is 2.67499999...; stored text is 2.675
        {1234.565, 2, "1234.57"},
        {-0.005, 2, "-0.01"},
        {20.0, 3, "20.000"},
        {1e-300, 2, "0.00"},
        {-1e-300, 2, "0.00"},
        {1e20, 0, "100000000000000000000"},
        {0.30000000000000004, 2, "0.30"},
        {-0.0, 2, "0.00"},
        {123456789.125, 2, "123456789.13"},
        {0.125, 2, "0.13"},  // an exact tie still rounds half up
        {9999999999.99, 2, "9999999999.99"},
        {-1234.5, 3, "-1234.500"},
        {45035996273704.95, 2, "45035996273704.95"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resultado);
        EXPECT_EQ(Decimal::desde_real(c.valor, c.escala).to_string(), c.resultado);
    }
    // A finite value that is too large is an overflow, while NaN and infinity have no decimal text
    // and count as invalid arguments.
    EXPECT_THROW(Decimal::desde_real(1e300, 2), std::overflow_error);
    EXPECT_THROW(Decimal::desde_real(std::numeric_limits<double>::quiet_NaN(), 2),
                 std::invalid_argument);
    EXPECT_THROW(Decimal::desde_real(std::numeric_limits<double>::infinity(), 2),
                 std::invalid_argument);
    EXPECT_EQ(Decimal("0.1").a_real(), 0.1);
    EXPECT_EQ(Decimal("-1234.56").a_real(), -1234.56);
    // An amount with two decimals survives the trip to double and back.
    EXPECT_EQ(Decimal::desde_real(Decimal("1234.56").a_real(), 2), Decimal("1234.56"));
}

TEST(Decimal, EnteroNormalizadoYValorAbsoluto) {
    // Decimals are cut towards zero, so -12.9 gives -12 and not -13.
    EXPECT_EQ(Decimal("12.9").a_entero(), 12);
    EXPECT_EQ(Decimal("-12.9").a_entero(), -12);
    // The lowest int64_t has a magnitude one above the highest, so the range check has to take the
    // sign into account: the same digits without the minus overflow.
    EXPECT_EQ(Decimal("-9223372036854775808").a_entero(), std::numeric_limits<int64_t>::min());
    EXPECT_THROW(Decimal("9223372036854775808").a_entero(), std::overflow_error);
    EXPECT_EQ(Decimal("1.500").normalizado().to_string(), "1.5");
    // Only zeros after the point are removed; 100 does not become 1 with a negative scale.
    EXPECT_EQ(Decimal("100").normalizado().to_string(), "100");
    EXPECT_EQ(Decimal("0.000").normalizado().to_string(), "0");
    EXPECT_EQ(Decimal("-2.50").abs().to_string(), "2.50");
    EXPECT_EQ((-Decimal("2.50")).to_string(), "-2.50");
    // The scale counts decimals from the right of the coefficient: -12345 with 3 is -12.345.
    EXPECT_EQ(Decimal::desde_coeficiente(-12345, 3).to_string(), "-12.345");
    EXPECT_THROW(Decimal::desde_coeficiente(1, -1), std::invalid_argument);
    EXPECT_EQ(Decimal(std::numeric_limits<int64_t>::max()).to_string(), "9223372036854775807");
}

}  // namespace
}  // namespace varnel
