/*
 * Checks that a CUIT can be read with or without its hyphens, that it is kept as eleven plain
 * digits and written back in the hyphenated form. Rejected texts fall into two groups, bad shape
 * and wrong check digit, each with its own message that quotes the input.
 */
#include "domain/value_objects/cuit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/mensaje_de.h"

namespace varnel {
namespace {

using test::mensaje_de;

TEST(Cuit, AceptaCadaFormaConOSinGuiones) {
    struct Caso {
        const char* texto;
        const char* valor;
        const char* formateado;
    };
    // Worked example for 20-12345678: the weights 5, 4, 3, 2, 7, 6, 5, 4, 3, 2 give a sum of 148,
    // which leaves 5 when divided by 11, and 11 - 5 is the check digit 6.
    const Caso casos[] = {
        {"20-12345678-6", "20123456786", "20-12345678-6"},
        {"20123456786", "20123456786", "20-12345678-6"},
        {"2012345678-6", "20123456786", "20-12345678-6"},
        {"20-123456786", "20123456786", "20-12345678-6"},
        {"23-00000000-0", "23000000000", "23-00000000-0"},  // weighted sum a multiple of 11
        {"20200000099", "20200000099", "20-20000009-9"},    // remainder 1: check digit 9
        {"30-71234567-1", "30712345671", "30-71234567-1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const Cuit cuit(c.texto);
        EXPECT_EQ(cuit.valor(), c.valor);
        EXPECT_EQ(cuit.formateado(), c.formateado);
        EXPECT_EQ(to_string(cuit), c.formateado);
    }
    EXPECT_EQ(Cuit("20123456786"), Cuit("20-12345678-6"));
    EXPECT_FALSE(Cuit("20123456786") == Cuit("23000000000"));
}

TEST(Cuit, RechazaConElMensajeQueCitaElTexto) {
    struct Caso {
        std::string texto;
        std::string mensaje;
    };
    const std::string formato = "CUIT con formato inválido: '";
    const std::string digito = "CUIT con dígito verificador inválido: '";
    // Hyphens are optional but may stand only after the second and the tenth digit. Outer spaces
    // are not trimmed, so they count as bad shape and show up inside the quotes. The entry
    // 2O123456786 has a letter O in place of the zero.
    const Caso casos[] = {
        {"20-12345678-5", digito + "20-12345678-5'"},
        {"20123456780", digito + "20123456780'"},
        {"23-00000000-9", digito + "23-00000000-9'"},
        {"20200000090", digito + "20200000090'"},
        {"20.12345678.6", formato + "20.12345678.6'"},
        {"2012345678", formato + "2012345678'"},
        {"201234567861", formato + "201234567861'"},
        {"", formato + "'"},
        {" 20123456786", formato + " 20123456786'"},
        {"20123456786 ", formato + "20123456786 '"},
        {"20--12345678-6", formato + "20--12345678-6'"},
        {"201-2345678-6", formato + "201-2345678-6'"},
        {"-20123456786", formato + "-20123456786'"},
        {"2O123456786", formato + "2O123456786'"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(mensaje_de<std::invalid_argument>([&] { Cuit{c.texto}; }), c.mensaje);
    }
}

}  // namespace
}  // namespace varnel
