/*
 * Checks the text helpers behind the tickets: rows padded or cut to a column width, CUIT
 * formatting and the grouping of sale lines. The helpers take values and return values, so no
 * printer, queue or clock is set up here. The row, CUIT and sale line tests walk tables of cases
 * and name the failing case in the message. For grouping, producto and linea build the sale lines,
 * and each resulting group is reduced to a Grupo of plain strings that can be compared and
 * printed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "infrastructure/hardware/escpos_impresora.h"
#include "infrastructure/hardware/utf8.h"

namespace varnel {
namespace {

// Serves both kinds of row: the two-column test puts its left text in producto and its right text
// in precio, and leaves cantidad empty.
struct CasoFila {
    const char* nombre;
    std::string cantidad;
    std::string producto;
    std::string precio;
    int ancho;
    std::string esperada;
};

// The price keeps its full length and the product takes what is left: with width 32, 4 for the
// quantity and 10 for "$ 1.500,00" leave 18. A quantity too long for its 4 columns widens them to
// its length plus one space, so "12.345x" takes 8. When no room is left, "Pan" still prints as
// "P…" and the row grows past the width, because the amount is not cut.
TEST(EscposFilasTest, FilaDeItem) {
    const std::vector<CasoFila> casos = {
        {"columnas de 4 y 18 en 32", "2x", "Yerba", "$ 1.500,00", 32,
         "2x  Yerba             $ 1.500,00"},
        {"producto largo cortado en caracteres", "2x", "Yerba mate con palo suave 1 kg", "$ 1.500,00",
         32, "2x  Yerba mate con pa…$ 1.500,00"},
        {"cantidad vacía ocupa 4", "", "Pan", "$ 1,00", 16, "    Pan   $ 1,00"},
        {"cantidad larga ensancha la columna", "12.345x", "Queso", "$ 9,00", 24,
         "12.345x Queso     $ 9,00"},
        {"acentos cuentan como un carácter", "1.000x", "Café jamón", "$ 2", 20,
         "1.000x Café jamón$ 2"},
        {"precio que no deja lugar deja una columna", "1x", "Pan", "$ 123.456.789,00", 12,
         "1x  P…$ 123.456.789,00"},
        {"producto que cabe justo", "1x", "P", "$ 123.456.789,00", 12, "1x  P$ 123.456.789,00"},
    };
    for (const CasoFila& c : casos) {
        EXPECT_EQ(_fila_item(c.cantidad, c.producto, c.precio, c.ancho), c.esperada) << c.nombre;
    }
    // Counts characters, not bytes: 4 + 17 x + "…" + 10 make 32 characters, while the string holds
    // 34 bytes because "…" takes three in UTF-8.
    EXPECT_EQ(utf8::largo(_fila_item("2x", std::string(30, 'x'), "$ 1.500,00", 32)), 32U);
}

// With width 20, "$ 100,00" takes 8 and leaves 12 for the left text, so a longer name becomes 11
// characters and "…". If the right text alone passes the width, one letter of the left text
// survives, with "…" when something was dropped.
TEST(EscposFilasTest, FilaDeDosColumnas) {
    const std::vector<CasoFila> casos = {
        {"derecha contra el margen", "", "Neto", "$ 100,00", 20, "Neto        $ 100,00"},
        {"izquierda cortada", "", "Tarjeta de crédito en cuotas", "$ 100,00", 20,
         "Tarjeta de …$ 100,00"},
        {"derecha más larga que el ancho", "", "Efectivo", "$ 1.234.567.890,00", 10,
         "E…$ 1.234.567.890,00"},
        {"una letra cabe sola", "", "E", "$ 1.234.567.890,00", 10, "E$ 1.234.567.890,00"},
    };
    for (const CasoFila& c : casos) {
        EXPECT_EQ(_fila_dos_columnas(c.producto, c.precio, c.ancho), c.esperada) << c.nombre;
    }
    EXPECT_EQ(_separador(5), "-----");
}

// The value is regrouped as 2-8-1 when it holds eleven digits, with or without dashes or spaces.
// Ten digits, free text and an empty string come back unchanged, so an incomplete number prints as
// it was entered.
TEST(EscposFilasTest, Cuit) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"20-12345678-9", "20-12345678-9"},
        {"20123456789", "20-12345678-9"},
        {"20 12345678 9", "20-12345678-9"},
        {"2012345678", "2012345678"},
        {"no es un cuit", "no es un cuit"},
        {"", ""},
    };
    for (const auto& [cuit, esperado] : casos) EXPECT_EQ(_formatear_cuit(cuit), esperado) << cuit;
}

// The id and the weighable flag matter most here: a product without an id, or sold by weight,
// keeps its lines apart when grouped.
Producto producto(std::optional<int64_t> id, const char* nombre, bool pesable = false) {
    Producto p;
    p.id = id;
    p.nombre = nombre;
    p.es_pesable = pesable;
    return p;
}

// Numbers are given as text, so a quantity such as "0.350" reaches Decimal exactly, without
// passing through a double.
VentaDetalle linea(const Producto& p, const char* cantidad, const char* precio,
                   std::optional<std::string> nota = std::nullopt, const char* descuento = "0") {
    return VentaDetalle{.producto = p,
                        .cantidad = Decimal(cantidad),
                        .precio_unitario = Dinero(precio),
                        .alicuota_iva = Decimal(21),
                        .descuento_pct = Decimal(descuento),
                        .nota = std::move(nota)};
}

struct Grupo {
    std::string nombre;
    std::string cantidad;
    std::string subtotal;
    friend bool operator==(const Grupo&, const Grupo&) = default;
};

// googletest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as Grupo.
std::ostream& operator<<(std::ostream& os, const Grupo& g) {
    return os << g.nombre << " " << g.cantidad << " " << g.subtotal;
}

// Lines merge when product, price, discount and note agree, even if others stand between them. In
// the last case the Yerba lines of 1 and 2 at 100 give 3.000 and $ 300,00. One line at 90 and one
// at 100 less 10 % both come to $ 90,00 but stay apart: price and discount are compared, not the
// amount.
TEST(EscposFilasTest, AgruparItems) {
    const Producto yerba = producto(1, "Yerba");
    const Producto queso = producto(2, "Queso", true);
    const Producto suelto = producto(std::nullopt, "Varios");
    struct Caso {
        const char* nombre;
        std::vector<VentaDetalle> items;
        std::vector<Grupo> esperados;
    };
    const std::vector<Caso> casos = {
        {"mismo producto y precio se unen",
         {linea(yerba, "2.000", "100"), linea(yerba, "1.000", "100")},
         {{"Yerba", "3.000", "$ 300,00"}}},
        {"pesables nunca se unen",
         {linea(queso, "0.350", "1000"), linea(queso, "0.350", "1000")},
         {{"Queso", "0.350", "$ 350,00"}, {"Queso", "0.350", "$ 350,00"}}},
        {"sin id nunca se une",
         {linea(suelto, "1.000", "5"), linea(suelto, "1.000", "5")},
         {{"Varios", "1.000", "$ 5,00"}, {"Varios", "1.000", "$ 5,00"}}},
        {"una nota separa; ausente es igual a vacía",
         {linea(yerba, "1.000", "100", "sin azúcar"), linea(yerba, "1.000", "100"),
          linea(yerba, "1.000", "100", "")},
         {{"Yerba", "1.000", "$ 100,00"}, {"Yerba", "2.000", "$ 200,00"}}},
        {"precio o descuento distintos separan; el orden es el de la primera aparición",
         {linea(yerba, "1.000", "100"), linea(queso, "0.500", "1000"), linea(yerba, "1.000", "90"),
          linea(yerba, "1.000", "100", std::nullopt, "10"), linea(yerba, "2.000", "100")},
         {{"Yerba", "3.000", "$ 300,00"},
          {"Queso", "0.500", "$ 500,00"},
          {"Yerba", "1.000", "$ 90,00"},
          {"Yerba", "1.000", "$ 90,00"}}},
    };
    for (const Caso& c : casos) {
        std::vector<Grupo> obtenidos;
        for (const GrupoItems& g : _agrupar_items(c.items)) {
            obtenidos.push_back({g.item.producto->nombre, g.cantidad.to_string(), g.subtotal.to_string()});
        }
        EXPECT_EQ(obtenidos, c.esperados) << c.nombre;
    }
    // The first line of a group gives its note.
    const auto grupos = _agrupar_items({linea(yerba, "1.000", "100", "frío"), linea(yerba, "1.000", "100", "frío")});
    // Ends the test on a wrong count, so that the index below stays in range.
    ASSERT_EQ(grupos.size(), 1U);
    EXPECT_EQ(grupos[0].item.nota, "frío");
}

// The flag decides, not the price: the second line costs 50 and is still left out.
TEST(EscposFilasTest, ItemsCobradosDejanAfueraLosIncluidosEnMenu) {
    Venta venta;
    venta.items = {linea(producto(1, "Menú"), "1.000", "500"), linea(producto(2, "Gaseosa"), "1.000", "50")};
    venta.items[1].incluido_en_menu = true;
    const auto cobrados = _items_cobrados(venta);
    ASSERT_EQ(cobrados.size(), 1U);
    EXPECT_EQ(cobrados[0].producto->nombre, "Menú");
}

// Quantities and totals are text and are added as decimals: 0.350 + 0.400 gives 0.750 and 350.00 +
// 400.00 gives 750.00, placed where the first of them stood. The same product at another tax rate
// stays apart, and so do items without an id. An item that merges with nothing keeps its text, so
// "1" does not become "1.000".
TEST(EscposFilasTest, AgruparItemsFiscales) {
    const auto item = [](std::optional<int64_t> id, const char* desc, const char* cant,
                         const char* precio, const char* total, const char* tasa = "21") {
        return ItemInstantaneaFiscal{id, desc, cant, precio, "0", tasa, total};
    };
    const std::vector<ItemInstantaneaFiscal> items = {
        item(1, "Queso", "0.350", "1000.00", "350.00"),
        item(2, "Pan", "1.000", "50.00", "50.00"),
        item(1, "Queso", "0.400", "1000.00", "400.00"),
        item(1, "Queso", "1.000", "1000.00", "1000.00", "10.5"),
        item(std::nullopt, "Varios", "1", "5", "5"),
        item(std::nullopt, "Varios", "1", "5", "5"),
    };
    const std::vector<ItemInstantaneaFiscal> esperados = {
        item(1, "Queso", "0.750", "1000.00", "750.00"),
        item(2, "Pan", "1.000", "50.00", "50.00"),
        item(1, "Queso", "1.000", "1000.00", "1000.00", "10.5"),
        item(std::nullopt, "Varios", "1", "5", "5"),
        item(std::nullopt, "Varios", "1", "5", "5"),
    };
    EXPECT_EQ(_agrupar_items_fiscales(items), esperados);
}

}  // namespace
}  // namespace varnel
