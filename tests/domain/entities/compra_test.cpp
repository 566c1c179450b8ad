/*
 * Covers purchases from their line amounts to their state changes. Lines hold either a product or
 * a free concept, and that difference decides their name and whether they move stock. A purchase
 * goes from draft to confirmed to annulled, and each refused step must give its own message and
 * leave the state alone.
 */
#include "domain/entities/compra.h"

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"

namespace varnel {
namespace {

using namespace std::chrono;

Producto producto(int64_t id, std::string nombre) {
    Producto p;
    p.id = id;
    p.nombre = std::move(nombre);
    return p;
}

// Leaves the concept empty, so the line takes its name from the product.
CompraDetalle linea_producto(int64_t id, const char* cantidad, const char* precio) {
    return CompraDetalle{producto(id, "Yerba"), Decimal(cantidad), Dinero(precio), std::nullopt,
                         std::nullopt};
}

// A line without a product, such as freight, which adds to the total but never to the stock lines.
CompraDetalle linea_concepto(const char* concepto, const char* precio) {
    return CompraDetalle{std::nullopt, Decimal("1"), Dinero(precio), std::nullopt,
                         std::string(concepto)};
}

Compra compra_con(std::vector<CompraDetalle> items) {
    Compra c;
    c.proveedor_id = 1;
    c.fecha = year_month_day{2026y, December, 1d};
    c.items = std::move(items);
    return c;
}

TEST(CompraTest, TotalsRoundEachLineThenAdd) {
    // The first line is 2.5 x 10.01 = 25.025, rounded to 25.03 before adding, so the subtotal is
    // 25.03 + 0.50 = 25.53.
    Compra c = compra_con({linea_producto(1, "2.5", "10.01"), linea_producto(2, "1", "0.50")});
    EXPECT_EQ(c.items[0].subtotal(), Dinero("25.03"));
    EXPECT_EQ(c.items[1].subtotal(), Dinero("0.50"));
    EXPECT_EQ(c.calcular_subtotal(), Dinero("25.53"));
    c.descuento = Dinero("2.53");
    c.impuestos = Dinero("5.88");
    // The discount is taken off and the taxes are added: 25.53 - 2.53 + 5.88 = 28.88.
    EXPECT_EQ(c.calcular_total(), Dinero("28.88"));
    EXPECT_EQ(compra_con({}).calcular_total(), Dinero::cero());
}

TEST(CompraTest, LineNameIsProductThenConcept) {
    EXPECT_EQ(linea_producto(1, "1", "1").nombre(), "Yerba");
    EXPECT_EQ(linea_concepto("Flete", "1").nombre(), "Flete");
    // With neither product nor concept the name is empty.
    EXPECT_EQ(CompraDetalle{}.nombre(), "");
}

TEST(CompraTest, StockLinesAreProductLinesOfStockAffectingPurchases) {
    Compra mixta = compra_con({linea_producto(1, "1", "1"), linea_concepto("Flete", "5"),
                               linea_producto(2, "3", "1")});
    // The freight line is dropped and the product lines keep their order.
    const auto con_stock = mixta.items_con_stock();
    ASSERT_EQ(con_stock.size(), 2u);
    EXPECT_EQ(con_stock[0].producto->id, 1);
    EXPECT_EQ(con_stock[1].producto->id, 2);

    // The flag belongs to the whole purchase and overrides its lines, even those with a product.
    mixta.afecta_stock = false;
    EXPECT_TRUE(mixta.items_con_stock().empty());

    Compra servicios = compra_con({linea_concepto("Luz", "100"), linea_concepto("Gas", "50")});
    EXPECT_TRUE(servicios.items_con_stock().empty());
}

TEST(CompraTest, StateRulesAndMessages) {
    // Returns an empty string when nothing is thrown. Only ComprobanteInvalidoError is caught, so
    // another exception type would escape and fail the test.
    const auto mensaje = [](auto&& accion) -> std::string {
        try {
            accion();
        } catch (const ComprobanteInvalidoError& e) {
            return e.what();
        }
        return "";
    };

    Compra vacia = compra_con({});
    EXPECT_EQ(mensaje([&] { vacia.confirmar(); }), "No se puede confirmar una compra sin ítems");
    // The failed confirmation leaves the draft as it was, which is why the annulment that follows
    // is refused for its state.
    EXPECT_EQ(vacia.estado, EstadoCompra::BORRADOR);
    EXPECT_EQ(mensaje([&] { vacia.anular("error"); }), "Solo se puede anular una compra confirmada");

    Compra c = compra_con({linea_producto(1, "1", "1")});
    c.confirmar();
    EXPECT_EQ(c.estado, EstadoCompra::CONFIRMADA);
    EXPECT_EQ(mensaje([&] { c.confirmar(); }), "Solo se puede confirmar una compra en borrador");

    // A blank reason is refused before anything changes, so the purchase stays confirmed and can
    // still be annulled below with a valid one.
    EXPECT_EQ(mensaje([&] { c.anular(" \t "); }), "La anulación de una compra requiere un motivo");
    EXPECT_EQ(c.estado, EstadoCompra::CONFIRMADA);
    EXPECT_FALSE(c.motivo_anulacion.has_value());

    c.anular("  mercadería dañada \n");
    EXPECT_EQ(c.estado, EstadoCompra::ANULADA);
    // The reason is stored without its surrounding whitespace.
    EXPECT_EQ(c.motivo_anulacion, "mercadería dañada");
    EXPECT_EQ(mensaje([&] { c.anular("otra vez"); }), "Solo se puede anular una compra confirmada");
    EXPECT_EQ(mensaje([&] { c.confirmar(); }), "Solo se puede confirmar una compra en borrador");
    // Annulled is final: neither refused call above replaces the first reason.
    EXPECT_EQ(c.motivo_anulacion, "mercadería dañada");
}

}  // namespace
}  // namespace varnel
