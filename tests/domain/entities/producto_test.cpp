/*
 * Checks the rules a product applies to its own data: converting packs to stock units, deciding
 * whether stock suffices, classifying the stock level and accepting other products into a menu.
 * Availability builds on the conversion, so the pack factor affects both. The tests set fields
 * directly on a default product and involve no storage.
 */
#include "domain/entities/producto.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varnel {
namespace {

// An absent factor and a factor of zero are distinct inputs, hence the optional.
Producto con_unidad(std::string unidad, std::optional<Decimal> factor) {
    Producto p;
    p.unidad_medida = std::move(unidad);
    p.unidades_por_bulto = factor;
    return p;
}

TEST(Producto, CantidadEnStockMultiplicaSoloLosBultosConFactor) {
    struct Caso {
        const char* unidad;
        std::optional<Decimal> factor;
        const char* cantidad;
        const char* esperado;
    };
    // Two packs of 12 give 24, and 1.5 packs of 2.5 give 3.75. With no factor, or a factor of
    // zero, the quantity passes through unchanged instead of becoming zero. Other units ignore the
    // factor even when one is set, "docena" included.
    const Caso casos[] = {
        {"  Bulto ", Decimal(12), "2", "24"},
        {"BULTO", Decimal("2.5"), "1.5", "3.75"},
        {"bulto", std::nullopt, "2", "2"},
        {"bulto", Decimal(0), "2", "2"},
        {"kg", Decimal(12), "2", "2"},
        {"docena", Decimal(12), "2", "2"},
        {"display", Decimal(12), "2", "2"},
        {"bultos", Decimal(12), "2", "2"},
        {"   ", Decimal(12), "2", "2"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.unidad);
        EXPECT_EQ(con_unidad(c.unidad, c.factor).cantidad_en_stock(Decimal(c.cantidad)),
                  Decimal(c.esperado));
    }
}

TEST(Producto, DisponibilidadConvierteBultosYComparaConElStockLeido) {
    Producto p = con_unidad("Bulto", Decimal(12));
    // Two packs need 24 units, so 23 falls short and exactly 24 is enough: the comparison includes
    // equality.
    p.stock_actual = Decimal("23.000");
    EXPECT_FALSE(p.esta_disponible(Decimal(2)));
    p.stock_actual = Decimal("24.000");
    EXPECT_TRUE(p.esta_disponible(Decimal(2)));

    // A default product has no pack conversion, so the request is compared as given; 0.250 and
    // 0.25 are equal as numbers.
    Producto suelto;
    suelto.stock_actual = Decimal("0.250");
    EXPECT_TRUE(suelto.esta_disponible(Decimal("0.25")));
    EXPECT_FALSE(suelto.esta_disponible(Decimal("0.251")));
}

TEST(Producto, EstadoStockEnOrdenDePrueba) {
    struct Caso {
        const char* stock;
        const char* minimo;
        EstadoStock esperado;
    };
    // The order of the tests decides overlapping cases. Negative comes first, so -1 with a minimum
    // of -5 is NEGATIVO although it is above the minimum. Zero comes next, so 0 with minimum 0 is
    // SIN_STOCK and not BAJO. Only then is the stock compared with the minimum, equality counting
    // as low.
    const Caso casos[] = {
        {"5", "5", EstadoStock::BAJO},           {"5.001", "5", EstadoStock::NORMAL},
        {"0", "0", EstadoStock::SIN_STOCK},      {"0.000", "3", EstadoStock::SIN_STOCK},
        {"-0.5", "0", EstadoStock::NEGATIVO},    {"-1", "-5", EstadoStock::NEGATIVO},
        {"2", "2", EstadoStock::BAJO},           {"0.001", "0", EstadoStock::NORMAL},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.stock) + " / " + c.minimo);
        Producto p;
        p.stock_actual = Decimal(c.stock);
        p.stock_minimo = Decimal(c.minimo);
        EXPECT_EQ(p.estado_stock(), c.esperado);
    }
}

TEST(Producto, InclusionEnMenu) {
    auto producto = [](std::optional<int64_t> id, bool es_menu) {
        Producto p;
        p.id = id;
        p.es_menu = es_menu;
        return p;
    };
    const Producto menu_abierto = producto(1, true);
    Producto menu_con_lista = producto(2, true);
    // A non-empty list restricts the menu to those ids, while an empty one leaves it open to
    // products that are not menus.
    menu_con_lista.menu_productos_ids = {3, 7};
    Producto no_menu = producto(9, false);
    no_menu.menu_productos_ids = {7};

    EXPECT_TRUE(menu_abierto.incluye_en_menu(producto(8, false)));
    // An open menu never looks at the id, so a product without one is accepted; a menu with a list
    // has nothing to match and refuses it.
    EXPECT_TRUE(menu_abierto.incluye_en_menu(producto(std::nullopt, false)));
    EXPECT_FALSE(menu_abierto.incluye_en_menu(producto(5, true)));
    EXPECT_TRUE(menu_con_lista.incluye_en_menu(producto(7, false)));
    EXPECT_FALSE(menu_con_lista.incluye_en_menu(producto(8, false)));
    EXPECT_FALSE(menu_con_lista.incluye_en_menu(producto(std::nullopt, false)));
    // Id 3 is on the list, yet being a menu excludes it, so that test outranks the list.
    EXPECT_FALSE(menu_con_lista.incluye_en_menu(producto(3, true)));
    // The list has no effect unless the product holding it is itself a menu.
    EXPECT_FALSE(no_menu.incluye_en_menu(producto(7, false)));
}

}  // namespace
}  // namespace varnel
