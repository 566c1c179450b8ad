/*
 * Checks price rounding to a multiple, price endings, and the short text of a quantity. The
 * rounding cases run one amount through several modes, so a row shows how the modes differ on the
 * same input. Results are compared as text, which also fixes the two decimals of the output.
 */
#include "domain/value_objects/redondeo.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "domain/value_objects/cantidad.h"

#include "support/mensaje_de.h"

namespace varnel {
namespace {

using test::mensaje_de;

TEST(Redondeo, RedondearAMultiploEnCadaModo) {
    struct Caso {
        const char* monto;
        const char* multiplo;
        const char* mas_cercano;
        const char* arriba;
        const char* abajo;
    };
    const Caso casos[] = {
        {"1234.17", "10", "1230.00", "1240.00", "1230.00"},
        {"1235", "10", "1240.00", "1240.00", "1230.00"},
        {"1234.17", "0.1", "1234.20", "1234.20", "1234.10"},
        {"1234.17", "50", "1250.00", "1250.00", "1200.00"},
        {"1234.5", "1", "1235.00", "1235.00", "1234.00"},
        {"0.05", "0.1", "0.10", "0.10", "0.00"},
        {"-15", "10", "-20.00", "-10.00", "-20.00"},
        {"1230", "10", "1230.00", "1230.00", "1230.00"},
        {"1234.17", "0.05", "1234.15", "1234.20", "1234.15"},
        {"100", "0.25", "100.00", "100.00", "100.00"},
    };
    // Up and down follow the number line, not the magnitude: -15 to tens gives -10 up and -20
    // down. Nearest sends ties away from zero, so -15 gives -20 and 1235 gives 1240. For 1234.17
    // and 0.05 the quotient is 24683.4, hence 1234.15 below and 1234.20 above. An exact multiple
    // stays put in the three modes.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.monto) + " / " + c.multiplo);
        const Decimal monto(c.monto), multiplo(c.multiplo);
        EXPECT_EQ(redondear_a_multiplo(monto, multiplo, ModoRedondeo::MAS_CERCANO).to_string(),
                  c.mas_cercano);
        EXPECT_EQ(redondear_a_multiplo(monto, multiplo, ModoRedondeo::ARRIBA).to_string(),
                  c.arriba);
        EXPECT_EQ(redondear_a_multiplo(monto, multiplo, ModoRedondeo::ABAJO).to_string(), c.abajo);
    }
}

TEST(Redondeo, RechazaUnMultiploQueNoEsPositivo) {
    // Zero is recognised by value, so 0.00 is refused just like 0; neither has multiples to round
    // to.
    for (const char* multiplo : {"0", "0.00", "-10"}) {
        SCOPED_TRACE(multiplo);
        EXPECT_EQ(mensaje_de<std::invalid_argument>([&] {
                      redondear_a_multiplo(Decimal(100), Decimal(multiplo), ModoRedondeo::ARRIBA);
                  }),
                  "El múltiplo de redondeo debe ser mayor a 0");
    }
}

TEST(Redondeo, AplicarTerminacion) {
    struct Caso {
        const char* monto;
        const char* t99;
        const char* t90;
        const char* t00;
        const char* t9;
        const char* ninguna;
    };
    const Caso casos[] = {
        {"1234.17", "1234.99", "1234.90", "1234.00", "1239.00", "1234.17"},
        {"1235.00", "1235.99", "1235.90", "1235.00", "1239.00", "1235.00"},
        {"1234.50", "1234.99", "1234.90", "1235.00", "1239.00", "1234.50"},
        {"1239.50", "1239.99", "1239.90", "1240.00", "1239.00", "1239.50"},
        {"1240", "1240.99", "1240.90", "1240.00", "1249.00", "1240.00"},
        {"0.40", "0.99", "0.90", "0.00", "9.00", "0.40"},
        {"1234.99", "1234.99", "1234.90", "1235.00", "1239.00", "1234.99"},
        {"1234.95", "1234.99", "1234.90", "1235.00", "1239.00", "1234.95"},
        {"1234.175", "1234.99", "1234.90", "1234.00", "1239.00", "1234.18"},
    };
    // Endings 99 and 90 keep the whole part and replace the cents, so 1234.99 can drop to 1234.90.
    // Ending 00 rounds to the nearest whole, taking 1239.50 to 1240.00. Ending 9 replaces the last
    // whole digit and clears the cents: 1240 rises to 1249.00, but 1239.50 falls to 1239.00. With
    // no ending the amount is still rounded to cents, 1234.175 to 1234.18.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.monto);
        const Decimal monto(c.monto);
        EXPECT_EQ(aplicar_terminacion(monto, Terminacion::TERMINA_99).to_string(), c.t99);
        EXPECT_EQ(aplicar_terminacion(monto, Terminacion::TERMINA_90).to_string(), c.t90);
        EXPECT_EQ(aplicar_terminacion(monto, Terminacion::TERMINA_00).to_string(), c.t00);
        EXPECT_EQ(aplicar_terminacion(monto, Terminacion::TERMINA_9).to_string(), c.t9);
        EXPECT_EQ(aplicar_terminacion(monto, Terminacion::NINGUNA).to_string(), c.ninguna);
    }
}

TEST(Cantidad, TextoSinCerosDecimalesSobrantes) {
    struct Caso {
        const char* cantidad;
        const char* texto;
    };
    const Caso casos[] = {
        {"12.000", "12"},    {"1.500", "1.5"},  {"0.000", "0"},         {"100", "100"},
        {"0.0010", "0.001"}, {"-1.50", "-1.5"}, {"1234.500", "1234.5"}, {"1E+2", "100"},
        {"2.250", "2.25"},   {"-0.000", "0"},   {"1000", "1000"},       {"10.010", "10.01"},
    };
    // Only zeros after the decimal point may go: 12.000 becomes 12, but 100 must keep its own.
    // Exponents are written out and a negative zero loses its sign.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cantidad);
        EXPECT_EQ(texto_cantidad(Decimal(c.cantidad)), c.texto);
    }
}

}  // namespace
}  // namespace varnel
