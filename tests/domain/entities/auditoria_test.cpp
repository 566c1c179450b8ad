/*
 * Pins down how audit details are turned into JSON text. detalle_json handles the optional case
 * and yields no value when there is nothing to record, while a_json renders an object or a single
 * value. The expected strings are compared whole, so key order, spacing and escaping are all part
 * of what is checked.
 */
#include "domain/entities/auditoria.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(DetalleAuditoria, VacioOAusenteEsNulo) {
    EXPECT_EQ(detalle_json(std::nullopt), std::nullopt);
    // Only a top-level empty object collapses to null; the nested "vacio" in the next test still
    // renders as {}.
    EXPECT_EQ(detalle_json(DetalleAuditoria{}), std::nullopt);
}

TEST(DetalleAuditoria, FormaDelJson) {
    const DetalleAuditoria detalle{
        {"motivo", "Cliente se arrepintió"},
        {"numero", 15},
        {"total", Decimal::desde_coeficiente(1050, 2)},
        {"cantidad", Decimal::desde_coeficiente(20000, 3)},
        {"filtros", DetalleAuditoria{{"rubro_id", nullptr}, {"activos", true}}},
        {"items", std::vector<std::string>{"2 x Café", "0.5 x Queso"}},
        {"vacio", DetalleAuditoria{}},
        {"lista_vacia", ListaDetalle{}},
        {"negativo", -3},
    };
    // Decimals come out as quoted strings that keep their scale, so coefficient 20000 with scale 3
    // gives "20.000", while integers stay bare numbers.
    EXPECT_EQ(*detalle_json(detalle),
              R"({"motivo": "Cliente se arrepintió", "numero": 15, "total": "10.50", )"
              R"("cantidad": "20.000", "filtros": {"rubro_id": null, "activos": true}, )"
              R"("items": ["2 x Café", "0.5 x Queso"], "vacio": {}, "lista_vacia": [], "negativo": -3})");
}

TEST(DetalleAuditoria, ClaveRepetidaConservaSuLugar) {
    DetalleAuditoria detalle;
    // Setting "b" again replaces its value, even with another type, but keeps its first position.
    detalle.poner("b", 1).poner("a", 2).poner("b", "x");
    EXPECT_EQ(detalle.a_json(), R"({"b": "x", "a": 2})");
    ASSERT_NE(detalle.buscar("b"), nullptr);
    EXPECT_EQ(*detalle.buscar("b")->texto(), "x");
    EXPECT_EQ(detalle.buscar("z"), nullptr);
}

TEST(DetalleAuditoria, EscapesDeTexto) {
    // Malformed UTF-8 is replaced, not rejected: a lone C3 before "(" becomes one U+FFFD and the
    // parenthesis survives, while the three bytes of an encoded surrogate become one U+FFFD each.
    struct Caso {
        std::string entrada;
        std::string json;
    } casos[] = {
        {"comillas \" y \\ barra", R"("comillas \" y \\ barra")"},
        {"línea\nnueva\ttab\r", R"("línea\nnueva\ttab\r")"},
        {std::string("ctl\x01", 4), R"("ctl\u0001")"},
        {"ñandú €", "\"ñandú €\""},
        {"a/b", "\"a/b\""},
        {"mal\xC3(", "\"mal\xEF\xBF\xBD(\""},      // truncated sequence
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
    };
    for (const auto& c : casos) EXPECT_EQ(ValorDetalle(c.entrada).a_json(), c.json) << c.entrada;
}

}  // namespace
}  // namespace varnel
