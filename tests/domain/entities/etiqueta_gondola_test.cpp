/*
 * Checks what a shelf label derives from its data: the price per unit of a pack, the text to print
 * as barcode, and the shared wording of quantities and prices. A small factory fills the label so
 * that each case varies only the unit, the units per pack and the price.
 */
#include "domain/entities/etiqueta_gondola.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varnel {
namespace {

// Leaves codigo_barras unset, which the barcode test needs for its first case.
EtiquetaGondola etiqueta(const char* unidad, std::optional<Decimal> por_bulto, const char* precio = "455.00") {
    EtiquetaGondola e;
    e.producto_id = 7;
    e.codigo_interno = "A-7";
    e.nombre = "Yerba";
    e.precio_venta = Dinero(precio);
    e.unidad_medida = unidad;
    e.unidades_por_bulto = por_bulto;
    return e;
}

TEST(EtiquetaGondola, ElPrecioPorUnidadSoloExisteParaUnBultoConUnidades) {
    struct Caso {
        const char* unidad;
        std::optional<Decimal> por_bulto;
        const char* precio;
        std::optional<const char*> por_unidad;  // as Dinero text
    };
    // The unit is trimmed and case-folded, then compared as a whole word, so "bultos" is no pack.
    // The price is divided by the units and rounded to cents: 455.00 / 30 = 15.1666, shown as
    // 15,17.
    const Caso casos[] = {
        {"Bulto ", Decimal(30), "455.00", "$ 15,17"},
        {" BULTO", Decimal("12.5"), "100.00", "$ 8,00"},
        {"bulto", Decimal(8), "1.00", "$ 0,13"},  // 0.125: half up
        {"bulto", Decimal(3), "1.00", "$ 0,33"},
        {"bulto", std::nullopt, "455.00", std::nullopt},
        {"bulto", Decimal(0), "455.00", std::nullopt},
        {"bultos", Decimal(30), "455.00", std::nullopt},
        {"unidad", Decimal(30), "455.00", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.unidad);
        const EtiquetaGondola e = etiqueta(c.unidad, c.por_bulto, c.precio);
        // A "bulto" with absent or zero units does not count as a pack, so the division never
        // meets a zero divisor.
        EXPECT_EQ(e.es_bulto(), c.por_unidad.has_value());
        const auto precio = e.precio_por_unidad();
        ASSERT_EQ(precio.has_value(), c.por_unidad.has_value());
        if (precio) {
            EXPECT_EQ(precio->to_string(), *c.por_unidad);
        }
    }
}

TEST(EtiquetaGondola, ElCodigoDeBarrasVaciaOAusenteCedeAlCodigoInterno) {
    EtiquetaGondola e = etiqueta("unidad", std::nullopt);
    EXPECT_EQ(e.codigo_para_barras(), "A-7");
    // A present but empty barcode is a different state from an absent one, and both must fall back
    // to the internal code.
    e.codigo_barras = "";
    EXPECT_EQ(e.codigo_para_barras(), "A-7");
    e.codigo_barras = "7790001000012";
    EXPECT_EQ(e.codigo_para_barras(), "7790001000012");
}

TEST(EtiquetaGondola, TextosCompartidosDeLasEtiquetas) {
    struct Caso {
        const char* unidades;
        const char* linea;
    };
    // Quantities show at most two decimals, without trailing zeros or a thousands separator. Ties
    // go to the even digit, unlike the unit price above: 2.345 gives 2,34 and 2.355 gives 2,36.
    const Caso casos[] = {
        {"30", "x 30 unidad"},         {"30.000", "x 30 unidad"},   {"12.5", "x 12,5 unidad"},
        {"12.50", "x 12,5 unidad"},    {"2.345", "x 2,34 unidad"},  {"2.355", "x 2,36 unidad"},
        {"1.999", "x 2 unidad"},       {"1200", "x 1200 unidad"},   {"0.25", "x 0,25 unidad"},
    };
    for (const Caso& c : casos) EXPECT_EQ(linea_bulto(Decimal(c.unidades)), c.linea) << c.unidades;
    EXPECT_EQ(linea_precio_unidad(Dinero("15.17")), "15,17 x und");
    EXPECT_EQ(texto_precio_unidad(Dinero("1234.5")), "1.234,50");
}

}  // namespace
}  // namespace varnel
