// The trigram index only pre-filters the name searches: with it, every search answers the rows
// and the order of its own LIKE rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>

#include "domain/texto.h"

#include "infrastructure/persistence/copia_base_sqlite.h"
#include "infrastructure/persistence/mantenimiento_base.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "support/base_temporal.h"
#include "support/carpeta_temporal.h"
#include "support/datos_catalogo.h"

namespace varnel {
namespace {

using pruebas::ids_de;

// The rule alone: the all-words condition as a scan, by id.
std::vector<int64_t> por_la_regla(Contexto& ctx, const std::string& texto) {
    // Text with no words gives the condition "1=1" (consultas_compartidas_test.cpp checks this),
    // so for "  " the reference is every product. The searches are measured against that same
    // answer.
    const auto cond = condicion_todas_las_palabras(texto, {"nombre"});
    auto s = ctx.preparar("SELECT id FROM productos WHERE " + cond.sql + " ORDER BY id");
    s.vincular_textos(1, cond.valores);
    std::vector<int64_t> r;
    while (s.siguiente()) r.push_back(s.entero(0));
    return r;
}

// The constructor saves these in order on a new base, so a name's position is its id, from 1
// "Limón Sutil" to 18 "Árbol". Tests below use ids 1 to 4 and 19 directly; inserting or moving a
// name shifts them.
const char* const NOMBRES[] = {
    "Limón Sutil", "LIMON criollo", "limonada", "Café Molido", "CAFÉ en grano", "Té verde",
    "Te negro", "Pan", "Pan de campo", "Leche 100% entera", "Leche_descremada", "Ñoquis",
    "Queso \"Tybo\"", "Agua OR soda", "ab", "Yerba NEAR mate", "árbol", "Árbol",
};

// Besides plain words there are texts shorter than three characters, which hold no trigram to look
// up, LIKE wildcards, and FTS5 syntax such as OR, NEAR, quotes, "*", "^" and a column filter. The
// last group has to be searched as ordinary characters, because the LIKE rule sees it that way.
const char* const CONSULTAS[] = {
    "limon", "LIMÓN", "limón sutil", "café", "CAFÉ", "caf", "té", "te", "pan", "pan campo", "campo pan",
    "100%", "leche%entera", "leche_des", "le_he", "%", "_", "ñoq", "ÑOQ", "\"tybo\"", "tybo\"", "\"",
    "agua OR", "OR", "NEAR", "soda*", "ab", "a", "árb", "ÁRBOL", "xyz", "sutil limón", "queso \"Tybo\"",
    "mate yerba near", "  ", "ño", "lim* sutil", "{nombre}:pan", "pan^", "(pan)", "-pan", "pan AND",
};

class BusquedaTrigramasTest : public ::testing::Test {
protected:
    BusquedaTrigramasTest() : ctx(base.contexto()), repo(*ctx) {
        int i = 0;
        for (const char* n : NOMBRES) repo.guardar(pruebas::producto_nuevo("C" + std::to_string(++i), n));
        ctx->commit();
    }

    void comprobar_acuerdo(Contexto& c, SqlProductoRepository& r) {
        for (const char* q : CONSULTAS) {
            SCOPED_TRACE(q);
            // The reference is ordered by id and this result is compared unsorted, so
            // buscar_por_texto has to answer in id order too.
            EXPECT_EQ(ids_de(r.buscar_por_texto(q)), por_la_regla(c, q));
            // The weighted searches hold exactly the rule's rows when no code matches.
            auto catalogo = ids_de(r.buscar_para_catalogo(q));
            // The catalogue search orders by weight and the reference by id; sorting leaves just
            // the set of rows to compare.
            std::sort(catalogo.begin(), catalogo.end());
            // For blank text the rule matches every product, which is not what a weighted search
            // is held to, so the comparison is limited to texts with words.
            if (!recortar(q).empty()) {
                EXPECT_EQ(catalogo, por_la_regla(c, q));
            }
        }
    }

    pruebas::BaseTemporal base;
    // Members are built in this order: ctx needs base, and repo is built on *ctx. Once a test
    // resets ctx, repo must not be used again.
    std::unique_ptr<Contexto> ctx;
    SqlProductoRepository repo;
};

TEST_F(BusquedaTrigramasTest, LasBusquedasDanLasFilasDeLaRegla) {
    comprobar_acuerdo(*ctx, repo);
    EXPECT_EQ(ids_de(repo.buscar_por_texto("limon")).size(), 2u);  // "LIMON" and "limonada", not "Limón"
}

TEST_F(BusquedaTrigramasTest, ElOrdenPonderadoNoCambia) {
    auto pan = [&] {
        std::vector<std::string> r;
        for (const auto& p : repo.buscar_para_catalogo("pan")) r.push_back(p.nombre);
        return r;
    };
    EXPECT_EQ(pan(), (std::vector<std::string>{"Pan", "Pan de campo"}));
    repo.guardar(pruebas::producto_nuevo("pan", "Sándwich"));
    repo.guardar(pruebas::producto_nuevo("C99", "Empanada"));
    ctx->commit();
    // Each row comes from a different level: "Sándwich" by its code "pan", "Pan" by the equal
    // name, "Pan de campo" by its beginning, and "Empanada" because it holds "pan" inside.
    EXPECT_EQ(pan(), (std::vector<std::string>{"Sándwich", "Pan", "Pan de campo", "Empanada"}));
    EXPECT_EQ(repo.buscar_para_venta("pan").at(0).nombre, "Sándwich");
}

TEST_F(BusquedaTrigramasTest, ElIndiceSigueLosCambiosDeNombre) {
    Producto p = *repo.obtener_por_id(1);
    p.nombre = "Pomelo rosado";
    repo.guardar(p);
    ASSERT_TRUE(repo.mover_stock(2, Decimal(5)));  // stock moves leave the index alone
    // Plain SQL, not the repository, removes "limonada", so the index has to follow the table
    // itself and not just the repository's writes.
    ctx->preparar("DELETE FROM productos WHERE id = 3").ejecutar();
    ctx->commit();
    EXPECT_TRUE(repo.buscar_por_texto("sutil").empty());
    EXPECT_EQ(ids_de(repo.buscar_por_texto("pomelo")), std::vector<int64_t>{1});
    EXPECT_TRUE(repo.buscar_por_texto("limonada").empty());
    comprobar_acuerdo(*ctx, repo);
    // With rank 1 FTS5 also compares the index with the content table and reports a mismatch as an
    // error. The searches alone could miss a stale entry, since LIKE filters out whatever the
    // index offers too much.
    auto s = ctx->preparar(
        "INSERT INTO productos_nombre_fts (productos_nombre_fts, rank) VALUES ('integrity-check', 1)");
    EXPECT_NO_THROW(s.ejecutar());
}

TEST_F(BusquedaTrigramasTest, LaBasePreparadaComoTerminalNuevaConservaElIndice) {
    ctx.reset();
    pruebas::CarpetaTemporal carpeta;
    const auto archivo = carpeta / "restaurada.db";
    // An online copy: the rows still in the live base's log come along.
    CopiaBaseSqlite().copiar(base.ruta(), archivo.string());
    limpiar_datos_de_terminal(archivo);

    SessionFactory otra(crear_engine(archivo.string()));
    auto c = otra.crear();
    SqlProductoRepository r(*c);
    comprobar_acuerdo(*c, r);
    Producto p = *r.obtener_por_id(4);
    p.nombre = "Cacao amargo";
    r.guardar(p);
    r.guardar(pruebas::producto_nuevo("N1", "Cacao dulce"));
    c->commit();
    // Product 4 was "Café Molido" and now matches under its new name; "Cacao dulce" takes id 19,
    // the next after the 18 names. Both writes have to reach the index of the prepared file.
    EXPECT_EQ(ids_de(r.buscar_por_texto("cacao")), (std::vector<int64_t>{4, 19}));
    EXPECT_TRUE(r.buscar_por_texto("molido").empty());
    comprobar_acuerdo(*c, r);
}

}  // namespace
}  // namespace varnel
