// The stock page's listing read a slice at a time from SQL gives the products, their order and
// the per-state counts of the whole catalogue filtered and sorted in memory, for every text,
// filter and slice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "support/base_temporal.h"
#include "support/datos_catalogo.h"

namespace varnel {
namespace {

// A null barras means the product is saved without setting a barcode.
struct Semilla {
    const char* codigo;
    const char* nombre;
    const char* barras = nullptr;
};

// Names that meet each weight of the catalogue search, duplicated names among them (also a name
// whose product's barcode or code equals a text beside others of that name), accents, wildcards.
const Semilla SEMILLAS[] = {
    {"A", "Zapallo"},       {"ab", "Cebolla"},        {"X1", "Zanahoria", "a"},    {"X2", "Yogur", "779123"},
    {"X3", "Agua"},         {"X4", "agua"},           {"X5", "AGUA"},              {"X6", "Agua mineral"},
    {"X7", "Agua sin gas"}, {"X8", "Aguas"},          {"X9", "Leche 100% entera"}, {"X10", "Leche_descremada"},
    {"X11", "Limón"},       {"X12", "LIMON"},         {"X13", "limonada"},         {"X14", "a"},
    {"X15", "A"},           {"X16", "ab"},            {"X17", "Árbol"},            {"X18", "árbol"},
    {"X19", "Café"},        {"X20", "café molido"},   {"X21", "Té"},               {"X22", "te"},
    {"X23", "Pan"},         {"X24", "Pan"},           {"pan", "Pan"},              {"X26", "Pan", "pan"},
    {"X27", "de"},          {"X28", "De"},            {"X29", "Yerba de campo"},   {"X30", "pan de campo"},
    {"779123", "Tomate"},   {"X31", "%"},             {"X32", "a_b"},              {"X33", "Ñoquis"},
    {"Agua", "Zeta"},       {"X34", "Agua", "AGUA"},
};

// Besides matches on name, code and barcode, these cover the empty and the blank text, SQL
// wildcards taken as plain characters, accents, letter case and a text of many words.
const char* const CONSULTAS[] = {
    "", "a", "A", "de", "ab", "agua", "AGUA", "Agua", "leche", "leche de", "campo leche 3", "100%", "leche_des",
    "%", "_", "a%", "a_b", "limón", "limon", "árbol", "779123", "xyz", "pan", "Pan", "té", "Ñoquis",
    "agua mineral con gas sin sal de la sierra", "   ",
};

// The lists have 8 and 5 entries, which share no factor, so the pairs picked by i % 8 and i % 5
// repeat only after 40 products. The 38 seeds therefore each get a different pair: i = 3 has stock
// 1 against a minimum of 2.5, i = 5 has 3 against 0.
constexpr const char* STOCKS[] = {"-2", "0", "1", "5", "2.5", "3", "0.001", "-0.001"};
constexpr const char* MINIMOS[] = {"0", "3", "1", "2.5", "5"};

class ProductosPorNombreTest : public ::testing::Test {
protected:
    ProductosPorNombreTest() {
        auto ctx = base.contexto();
        ctx->ejecutar_script(
            "INSERT INTO rubros (id, nombre) VALUES (1, 'Almacén'), (2, 'Bebidas');"
            "INSERT INTO proveedores (id, razon_social, creado_en, actualizado_en) VALUES"
            " (1, 'Sur', '2024-01-01 00:00:00.000000', '2024-01-01 00:00:00.000000'),"
            " (2, 'Norte', '2024-01-01 00:00:00.000000', '2024-01-01 00:00:00.000000');");
        SqlProductoRepository repo(*ctx);
        int i = 0;
        for (const Semilla& s : SEMILLAS) {
            Producto p = pruebas::producto_nuevo(s.codigo, s.nombre);
            if (s.barras) p.codigo_barras = s.barras;
            // Every third product keeps no rubro; the others alternate by parity, so i = 1 gets
            // rubro 2 and i = 2 gets rubro 1.
            if (i % 3) p.rubro_id = 1 + i % 2;
            // The remainders apply left to right: i = 5 gives 5 % 3 = 2, then 2 % 2 = 0, so
            // provider 1; i = 7 gives provider 2. Multiples of 4 have none.
            if (i % 4) p.proveedor_id = 1 + i % 3 % 2;
            p.unidad_medida = i % 5 == 0 ? "kg" : "unidad";
            p.stock_minimo = Decimal(MINIMOS[i % 5]);
            p.stock_actual = Decimal(STOCKS[i % 8]);
            repo.guardar(p);
            ++i;
        }
        // Enough names holding "leche" and "de" for the trigram index to find too many of them to
        // read them at once.
        ctx->ejecutar_script(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)"
            " INSERT INTO productos (codigo_interno, nombre, precio_venta, stock_actual, stock_minimo, rubro_id,"
            " proveedor_id, unidad_medida)"
            " SELECT 'G' || i, CASE i % 4 WHEN 0 THEN 'Leche ' WHEN 1 THEN 'leche de campo ' WHEN 2 THEN 'Dulce de LECHE '"
            " ELSE 'Agua de mesa ' END || (i % 7), 100, (i % 5) - 1.5 + (i % 2) * 1.5, i % 3,"
            " CASE WHEN i % 3 > 0 THEN i % 3 END, CASE WHEN i % 5 > 1 THEN i % 2 + 1 END,"
            " CASE WHEN i % 7 = 0 THEN 'kg' ELSE 'unidad' END FROM n;");
        // The test also opens this file through a second engine, which sees only committed rows.
        // Among the generated ones, i = 10 has stock 0 - 1.5 + 0 = -1.5, so negative stock occurs
        // there too.
        ctx->commit();
    }

    // Reads slices until one comes back short. A total that is an exact multiple of tramo costs
    // one more, empty, call: six ids in slices of 3 arrive as 3, 3 and 0. tramo must be above
    // zero, or no slice would ever count as short.
    static std::vector<int64_t> paginadas(IBusquedaProductos& busqueda, std::size_t tramo) {
        std::vector<int64_t> r;
        while (true) {
            const std::vector<int64_t> ids = busqueda.siguientes(tramo);
            EXPECT_LE(ids.size(), tramo);
            r.insert(r.end(), ids.begin(), ids.end());
            if (ids.size() < tramo) return r;
        }
    }

    pruebas::BaseTemporal base;
};

TEST_F(ProductosPorNombreTest, CadaTextoYFiltroDaLasFilasElOrdenYLasCuentasDeLaListaEntera) {
    using E = EstadoStock;
    // The lists of one filter are combined with each other. A nullopt entry stands beside the ids
    // for products that have no rubro or no provider.
    const FiltroStockProductos filtros[] = {
        {},
        {.rubros = {1}},
        {.rubros = {std::nullopt}},
        {.rubros = {std::nullopt, 2}},
        {.proveedores = {2, std::nullopt}},
        {.unidades = {"kg"}},
        {.estados = {E::BAJO}},
        {.estados = {E::NEGATIVO, E::SIN_STOCK}},
        {.rubros = {1}, .proveedores = {1}, .unidades = {"unidad"}, .estados = {E::NORMAL, E::BAJO}},
    };
    OpcionesEngine sin_cache;
    sin_cache.productos_en_memoria = 0;
    // A second engine on the same file with productos_en_memoria at 0, so every comparison runs
    // under both settings.
    SessionFactory sin_memoria(crear_engine(base.ruta(), sin_cache));
    for (const SessionFactory* factory : std::initializer_list<const SessionFactory*>{&base.factory(), &sin_memoria}) {
        auto ctx = factory->crear();
        SqlProductoRepository repo(*ctx);
        for (const char* q : CONSULTAS) {
            for (std::size_t f = 0; f < std::size(filtros); ++f) {
                SCOPED_TRACE(std::string("'") + q + "' filtro " + std::to_string(f));
                FiltroStockProductos filtro = filtros[f];
                // The reference answer comes from a call qualified with IProductoRepository::,
                // which skips virtual dispatch and runs the interface's own implementation instead
                // of the SQL override. Its slice of 1 << 20 is far above the 6038 rows inserted
                // here. Slices of 3 are kept to answers under 300 rows: 299 rows take 100 calls,
                // 6000 would take 2001.
                filtro.texto = q;
                // Today's answer: the whole list, filtered and sorted in memory.
                const auto entera = paginadas(*repo.IProductoRepository::paginar_por_nombre(filtro), 1 << 20);
                // Slices of a few rows on the smaller answers, of many on all.
                for (std::size_t tramo : {std::size_t{3}, std::size_t{128}, std::size_t{100000}})
                    if (tramo > 3 || entera.size() < 300)
                        EXPECT_EQ(paginadas(*repo.paginar_por_nombre(filtro), tramo), entera) << tramo;
                // The interface's counter is asked for its totals without any call to avanzar().
                // The auto copy keeps them after the temporary counter is destroyed.
                const auto esperadas = repo.IProductoRepository::contar_estados_stock(filtro)->cuentas();
                for (std::size_t parte : {std::size_t{1000}, std::size_t{100000}}) {
                    auto conteo = repo.contar_estados_stock(filtro);
                    // The work happens in the condition: avanzar() counts another part and returns
                    // false once it has finished.
                    while (conteo->avanzar(parte)) {
                    }
                    EXPECT_EQ(conteo->cuentas(), esperadas) << parte;
                }
            }
        }
    }
}

TEST_F(ProductosPorNombreTest, LasUnidadesDistintasEnOrdenDeBytes) {
    auto ctx = base.contexto();
    ctx->ejecutar_script(
        "INSERT INTO productos (codigo_interno, nombre, precio_venta, unidad_medida) VALUES"
        " ('U1', 'Caja', 1, 'Caja'), ('U2', 'Metro', 1, 'm'), ('U3', 'Docena', 1, 'docena'), ('U4', 'Otra', 1, 'ñ');");
    SqlProductoRepository repo(*ctx);
    // Byte order puts the capital C before the lower-case letters, and ñ last because its UTF-8
    // form starts with a byte above ASCII. "kg" and "unidad" come from the rows of the fixture.
    EXPECT_EQ(repo.unidades_de_medida(), (std::vector<std::string>{"Caja", "docena", "kg", "m", "unidad", "ñ"}));
    EXPECT_EQ(repo.unidades_de_medida(), repo.IProductoRepository::unidades_de_medida());
}

}  // namespace
}  // namespace varnel
