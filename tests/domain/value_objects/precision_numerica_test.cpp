/*
 * Checks the limits that stored amounts, quantities, percentages and coefficients must respect.
 * Typed text goes through the readers, which settle format, rounding, sign and maximum, and end in
 * either a value or a DatosInvalidosError whose message is compared word for word. Values that
 * already exist go through separate checks that only throw or stay silent. Limits are judged on
 * the rounded value, so a tiny excess that rounds away is accepted.
 */
#include "domain/value_objects/precision_numerica.h"

#include <gtest/gtest.h>

#include <string>

#include "domain/exceptions/errores.h"

namespace varnel {
namespace {

// What a typed text becomes: the stored amount, or the refusal's message.
std::string monto(const char* texto, SignoPermitido signo = SignoPermitido::NO_NEGATIVO) {
    // Only DatosInvalidosError is turned into text; another exception type escapes and fails the
    // test, so the table also fixes which type the reader throws.
    try {
        return leer_monto(texto, "El monto", signo).monto().to_string();
    } catch (const DatosInvalidosError& e) {
        return e.what();
    }
}

// Negative quantities pass by default here, unlike the amount helper above, so cases that forbid
// them must give the sign rule.
std::string cantidad(const char* texto, SignoPermitido signo = SignoPermitido::CUALQUIERA) {
    try {
        return leer_cantidad(texto, "La cantidad", signo).to_string();
    } catch (const DatosInvalidosError& e) {
        return e.what();
    }
}

const std::string MAXIMO = "El monto supera el máximo de $ 9.999.999.999,99";

TEST(PrecisionNumerica, MaximosDeLasColumnas) {
    EXPECT_EQ(PRECISION_MONTO.maximo().to_string(), "9999999999.99");
    EXPECT_EQ(PRECISION_CANTIDAD.maximo().to_string(), "999999999.999");
    EXPECT_EQ(PRECISION_PORCENTAJE.maximo().to_string(), "999.99");
    EXPECT_EQ(PRECISION_COEFICIENTE.maximo().to_string(), "99.9999");
    EXPECT_EQ(texto_maximo_monto(), "$ 9.999.999.999,99");
    // A value is judged as it would be stored: rounded half up to the column's decimals.
    EXPECT_TRUE(PRECISION_MONTO.admite(Decimal("9999999999.994")));
    // Half a cent over the maximum rounds to 10000000000.00 and no longer fits. The limit works on
    // magnitude, so the negative twin is refused too.
    EXPECT_FALSE(PRECISION_MONTO.admite(Decimal("9999999999.995")));
    EXPECT_FALSE(PRECISION_MONTO.admite(Decimal("-9999999999.995")));
    // With 38 whole digits there is no room left for cents, yet the answer must be a plain false
    // and not an exception.
    EXPECT_FALSE(PRECISION_MONTO.admite(Decimal("99999999999999999999999999999999999999")));
}

TEST(PrecisionNumerica, MontosEscritos) {
    struct Caso {
        const char* texto;
        SignoPermitido signo;
        std::string esperado;
    };
    const Caso casos[] = {
        {"9999999999.99", SignoPermitido::NO_NEGATIVO, "9999999999.99"},
        {"10000000000.00", SignoPermitido::NO_NEGATIVO, MAXIMO},
        {"9999999999.995", SignoPermitido::NO_NEGATIVO, MAXIMO},
        {"9999999999.994999", SignoPermitido::NO_NEGATIVO, "9999999999.99"},
        {"999999999999999", SignoPermitido::NO_NEGATIVO, MAXIMO},                          // 15 digits
        {"999999999999999.99", SignoPermitido::NO_NEGATIVO, MAXIMO},
        {"99999999999999999999999999999999999999", SignoPermitido::NO_NEGATIVO, MAXIMO},  // 38 digits
        {"999999999999999999999999999999999999999999", SignoPermitido::CUALQUIERA, MAXIMO},
        {"0000000000000000000000000000000000000012.5", SignoPermitido::NO_NEGATIVO, "12.50"},
        {"0.0000000000000000000000000000000000000000001", SignoPermitido::NO_NEGATIVO, "0.00"},
        {"-5", SignoPermitido::NO_NEGATIVO, "El monto no puede ser negativo"},
        {"-5", SignoPermitido::CUALQUIERA, "-5.00"},
        {"-0", SignoPermitido::NO_NEGATIVO, "0.00"},
        {"-0", SignoPermitido::POSITIVO, "El monto debe ser mayor a cero"},
        {"-0.004", SignoPermitido::NO_NEGATIVO, "0.00"},
        {"-0.005", SignoPermitido::NO_NEGATIVO, "El monto no puede ser negativo"},
        {"0", SignoPermitido::POSITIVO, "El monto debe ser mayor a cero"},
        {" 1234.5 ", SignoPermitido::POSITIVO, "1234.50"},
        {"1234,5", SignoPermitido::POSITIVO, "'1234,5' no es un monto válido"},
        {"+7.", SignoPermitido::POSITIVO, "7.00"},
        {".5", SignoPermitido::POSITIVO, "0.50"},
        {"1E+2", SignoPermitido::NO_NEGATIVO, "'1E+2' no es un monto válido"},
        {"1e3", SignoPermitido::NO_NEGATIVO, "'1e3' no es un monto válido"},
        {"1E400", SignoPermitido::NO_NEGATIVO, "'1E400' no es un monto válido"},
        {"", SignoPermitido::NO_NEGATIVO, "'' no es un monto válido"},
        {"1.234,5", SignoPermitido::NO_NEGATIVO, "'1.234,5' no es un monto válido"},
        {"$ 5", SignoPermitido::NO_NEGATIVO, "'$ 5' no es un monto válido"},
        {"-", SignoPermitido::NO_NEGATIVO, "'-' no es un monto válido"},
    };
    // The sign is judged after rounding: -0.004 becomes 0.00 and passes as non-negative, while
    // -0.005 becomes -0.01 and is refused. Digit count alone is no format error: 42 nines report
    // the maximum, and forty-odd leading zeros before 12.5 still read as 12.50. Exponents are
    // refused even in a small value such as 1E+2.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(monto(c.texto, c.signo), c.esperado);
    }
}

TEST(PrecisionNumerica, CantidadesEscritas) {
    EXPECT_EQ(cantidad("999999999.999"), "999999999.999");
    EXPECT_EQ(cantidad("1000000000"), "La cantidad supera el máximo de 999999999.999");
    // Rounding to three decimals gives -1000000000.000, beyond the limit in magnitude, so the
    // maximum is reported even though negative quantities are allowed here.
    EXPECT_EQ(cantidad("-999999999.9995"), "La cantidad supera el máximo de 999999999.999");
    EXPECT_EQ(cantidad("-2.5"), "-2.500");
    EXPECT_EQ(cantidad("-2", SignoPermitido::NO_NEGATIVO), "La cantidad no puede ser negativa");
    EXPECT_EQ(cantidad("2x"), "'2x' no es una cantidad válida");
}

TEST(PrecisionNumerica, ComprobacionesDeValoresYaLeidos) {
    EXPECT_NO_THROW(exigir_monto(Dinero("9999999999.99"), "El precio"));
    // Dinero itself accepts this amount; the column limit applies only when this check is called.
    EXPECT_THROW(exigir_monto(Dinero("10000000000"), "El precio"), DatosInvalidosError);
    EXPECT_NO_THROW(exigir_decimal(Decimal("999.99"), PRECISION_PORCENTAJE, "El recargo"));
    try {
        exigir_decimal(Decimal("1000"), PRECISION_PORCENTAJE, "El recargo");
        // Without this, a call that throws nothing would skip the message comparison and the test
        // would pass.
        FAIL();
    } catch (const DatosInvalidosError& e) {
        EXPECT_STREQ(e.what(), "El recargo supera el máximo de 999.99");
    }
}

// Money that its cents cannot hold (past 36 whole digits) is refused as data.
TEST(PrecisionNumerica, DineroFueraDeRangoEsDatoInvalido) {
    // The Decimal with 38 nines is valid in itself; it is the two added decimals that do not fit.
    // With 36 whole digits they do, using 38 digits in total.
    EXPECT_THROW(Dinero(Decimal("99999999999999999999999999999999999999")), DatosInvalidosError);
    EXPECT_NO_THROW(Dinero(Decimal("999999999999999999999999999999999999")));
}

}  // namespace
}  // namespace varnel
