/*
 * Checks trimming, word splitting and lowercasing on UTF-8 text, with empty and all-blank input
 * among the cases.
 */
#include "domain/texto.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(Recortar, QuitaSoloLosBlancosDeLosExtremos) {
    struct Caso {
        std::string_view entrada;
        std::string_view esperado;
    };
    const Caso casos[] = {
        {"", ""},
        {" \t\n\r\f\v", ""},
        {"abc", "abc"},
        {"  abc\t", "abc"},
        {"\r\n a b \n", "a b"},
        {"x", "x"},
        {" \xC3\xB1 ", "\xC3\xB1"},  // UTF-8 bytes are kept
    };
    for (const auto& c : casos) {
        EXPECT_EQ(recortar(c.entrada), c.esperado) << "'" << c.entrada << "'";
        // A text is blank exactly when trimming leaves nothing, so both functions have to agree on
        // what a blank is.
        EXPECT_EQ(es_blanco(c.entrada), c.esperado.empty()) << "'" << c.entrada << "'";
    }
}

TEST(SepararPalabras, CortaEnCualquierTiradaDeBlancos) {
    using V = std::vector<std::string>;
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(separar_palabras("  Yerba \t Mate\r\nSuave  "), (V{"Yerba", "Mate", "Suave"}));
    EXPECT_EQ(separar_palabras("uno"), (V{"uno"}));
    EXPECT_EQ(separar_palabras(" \t "), V{});
    EXPECT_EQ(separar_palabras(""), V{});
}

TEST(Minusculas, BajaLasMayusculasAsciiYLatin1) {
    EXPECT_EQ(minusculas("Mercado PAGO 3x"), "mercado pago 3x");
    // Adding 0x20 lowers these Latin-1 letters, but × sits among the capitals and would turn into
    // ÷.
    EXPECT_EQ(minusculas("ÑANDÚ ÉXITO Ü"), "ñandú éxito ü");
    EXPECT_EQ(minusculas("× ñ — Ā"), "× ñ — Ā");  // the sign ×, lower letters and other characters stay
}

}  // namespace
}  // namespace varnel
