// The catalogue search read a slice at a time gives the rows of the whole search, in its order,
// whatever the slices, on an engine with the product cache and on one without.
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

using pruebas::ids_de;

struct Semilla {
    const char* codigo;
    const char* nombre;
    const char* barras = nullptr;
};

// Names that meet each weight of the search: codes and barcodes equal to a text, names equal to
// it, beginning with it and holding it, in both cases and with accents, duplicates, wildcards.
const Semilla SEMILLAS[] = {
    {"A", "Zapallo"},       {"ab", "Cebolla"},        {"X1", "Zanahoria", "a"},      {"X2", "Yogur", "779123"},
    {"X3", "Agua"},         {"X4", "agua"},           {"X5", "AGUA"},                {"X6", "Agua mineral"},
    {"X7", "Agua sin gas"}, {"X8", "Aguas"},          {"X9", "Leche 100% entera"},   {"X10", "Leche_descremada"},
    {"X11", "Limón"},       {"X12", "LIMON"},         {"X13", "limonada"},           {"X14", "a"},
    {"X15", "A"},           {"X16", "ab"},            {"X17", "Árbol"},              {"X18", "árbol"},
    {"X19", "Café"},        {"X20", "café molido"},   {"X21", "Té"},                 {"X22", "te"},
    {"X23", "Pan"},         {"X24", "Pan"},           {"X25", "Pan"},                {"X26", "Dulce de leche"},
    {"X27", "de"},          {"X28", "De"},            {"X29", "Yerba de campo"},     {"X30", "pan de campo"},
    {"779123", "Tomate"},   {"X31", "%"},             {"X32", "a_b"},                {"X33", "Ñoquis"},
};

const char* const CONSULTAS[] = {
    "a", "A", "de", "DE", "ab", "agua", "AGUA", "Agua", "leche", "leche de", "de leche", "campo leche 3",
    "100%", "leche%entera", "leche_des", "le_he", "%", "_", "%a", "a%", "_a", "a_b", "limón", "LIMÓN", "limon",
    "árbol", "Árbol", "779123", "xyz", "pan", "  pan  ", "té", "ñ", "Ñoquis", "pan de campo",
    "agua mineral con gas sin sal de la sierra", "a a a a a a a a a a a a a a a a a a a a",
    "   ",
};

class BusquedaPaginadaTest : public ::testing::Test {
protected:
    BusquedaPaginadaTest() {
        auto ctx = base.contexto();
        SqlProductoRepository repo(*ctx);
        for (const Semilla& s : SEMILLAS) {
            Producto p = pruebas::producto_nuevo(s.codigo, s.nombre);
            if (s.barras) p.codigo_barras = s.barras;
            repo.guardar(p);
        }
        // Enough names holding "leche" and "de" for the trigram index to find too many of them
        // to run the search at once.
        ctx->ejecutar_script(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)"
            " INSERT INTO productos (codigo_interno, nombre, precio_venta)"
            " SELECT 'G' || i, CASE i % 4 WHEN 0 THEN 'Leche ' WHEN 1 THEN 'leche de campo ' WHEN 2 THEN 'Dulce de LECHE '"
            " ELSE 'Agua de mesa ' END || (i % 7), 100 FROM n;");
        ctx->commit();
    }

    // Every id the paged search gives, asking `tramo` at a time; each slice but the last full.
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

TEST_F(BusquedaPaginadaTest, CadaConsultaDaLasFilasYElOrdenDeLaBusquedaEntera) {
    OpcionesEngine sin_cache;
    sin_cache.productos_en_memoria = 0;
    SessionFactory sin_memoria(crear_engine(base.ruta(), sin_cache));
    for (const SessionFactory* factory : std::initializer_list<const SessionFactory*>{&base.factory(), &sin_memoria}) {
        auto ctx = factory->crear();
        SqlProductoRepository repo(*ctx);
        for (const char* q : CONSULTAS) {
            SCOPED_TRACE(std::string("'") + q + "'");
            const std::vector<int64_t> entera = ids_de(repo.buscar_para_catalogo(q));
            for (std::size_t tramo : {std::size_t{5}, std::size_t{128}, std::size_t{100000}}) {
                SCOPED_TRACE(tramo);
                EXPECT_EQ(paginadas(*repo.paginar_para_catalogo(q), tramo), entera);
            }
        }
        EXPECT_EQ(paginadas(*repo.paginar_todos(), 1000), ids_de(repo.listar_todos()));
    }
}

TEST_F(BusquedaPaginadaTest, UnCambioEntreTramosNoRepiteNiSaltaLoYaDado) {
    auto ctx = base.contexto();
    SqlProductoRepository repo(*ctx);
    const auto busqueda = repo.paginar_para_catalogo("a");
    std::vector<int64_t> dados = busqueda->siguientes(10);
    // A product whose name sorts before every one already given joins the search meanwhile.
    Producto nuevo = repo.guardar(pruebas::producto_nuevo("N1", "Aaaa primero"));
    ctx->commit();
    for (const int64_t id : paginadas(*busqueda, 50)) dados.push_back(id);
    std::vector<int64_t> entera = ids_de(repo.buscar_para_catalogo("a"));
    std::erase(entera, *nuevo.id);
    std::vector<int64_t> sin_nuevo = dados;
    std::erase(sin_nuevo, *nuevo.id);
    EXPECT_EQ(sin_nuevo, entera);
}

}  // namespace
}  // namespace varnel
