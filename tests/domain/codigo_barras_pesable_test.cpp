/*
 * Runs a table of scale labels through the decoder, checking the product code and weight it
 * extracts or that it returns nothing.
 */
#include "domain/codigo_barras_pesable.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// esperado is empty when the label must be refused; otherwise the weight is compared as text, so
// its three decimals count.
struct CasoEtiqueta {
    const char* codigo;
    const char* inicio;
    std::optional<std::pair<std::string, std::string>> esperado;  // PLU, kilograms
};

TEST(CodigoBarrasPesable, DecodificaSoloEtiquetasValidasDelPrefijo) {
    // 2000006012340 reads as prefix 20, product 00006, weight 01234 in grams and check digit 0,
    // giving "6" without leading zeros and 1.234. A prefix of one or three digits is refused even
    // if the label begins with it.
    const CasoEtiqueta casos[] = {
        {"2000006012340", "20", std::pair{"6", "1.234"}},
        {"2000012005008", "20", std::pair{"12", "0.500"}},
        {"2000000000008", "20", std::pair{"0", "0.000"}},    // weight zero is the caller's business
        {"2099999999998", "20", std::pair{"99999", "99.999"}},
        {"2000006012341", "20", std::nullopt},  // wrong check digit
        {"200000601234", "20", std::nullopt},   // 12 digits
        {"2100006012347", "20", std::nullopt},  // valid check digit, other prefix
        {"2100006012347", "21", std::pair{"6", "1.234"}},
        {"20000060123A0", "20", std::nullopt},
        {"2000006012340", "2", std::nullopt},
        {"2000006012340", "200", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + " / " + c.inicio);
        const auto r = decodificar_codigo_pesable(c.codigo, c.inicio);
        ASSERT_EQ(r.has_value(), c.esperado.has_value());
        if (!r) continue;
        EXPECT_EQ(r->first, c.esperado->first);
        EXPECT_EQ(r->second.to_string(), c.esperado->second);
    }
}

}  // namespace
}  // namespace varnel
