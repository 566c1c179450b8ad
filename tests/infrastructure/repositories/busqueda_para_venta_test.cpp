// The sale search walks its weight levels on the indexes and stops at the first level with
// rows, and the catalogue search sorts what its indexed statements find: on a generated catalogue
// both answer the rows and the order of the plain weighted scan (the sale search with and
// without a limit), after renames and on a file prepared as a new terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "domain/texto.h"
#include "infrastructure/persistence/cache_productos.h"
#include "infrastructure/persistence/engine.h"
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

// The weighted rule as one scan of the table, no index: every candidate by weight and name, or
// only the best weight's rows.
std::vector<int64_t> por_escaneo(Contexto& ctx, const std::string& texto, bool solo_el_mejor = true) {
    const std::string buscado = recortar(texto);
    const auto cond = condicion_todas_las_palabras(buscado, {"nombre"});
    if (cond.vacia()) return {};
    const std::string exacto = "(codigo_barras = ?1 OR codigo_barras_2 = ?1 OR codigo_barras_3 = ?1)";
    const std::string like = cabe_en_like(buscado + "%") ? "nombre LIKE ?1" : "varnel_like(?1, nombre)";
    const std::string empieza =
        cabe_en_like(buscado + "%") ? "nombre LIKE ?1 || '%'" : "varnel_like(?1 || '%', nombre)";
    auto s = ctx.preparar("SELECT id, CASE WHEN " + exacto + " THEN 100 WHEN lower(codigo_interno) = lower(?1) "
                          "THEN 90 WHEN " + like + " THEN 70 WHEN " + empieza + " THEN 50 ELSE 30 END AS peso "
                          "FROM productos NOT INDEXED WHERE " + exacto +
                          " OR lower(codigo_interno) = lower(?1) OR (" + cond.sql + ") ORDER BY peso DESC, nombre, id");
    s.vincular(1, buscado);
    s.vincular_textos(2, cond.valores);
    std::vector<int64_t> r;
    int64_t mejor = -1;
    while (s.siguiente()) {
        if (mejor < 0) mejor = s.entero(1);
        if (solo_el_mejor && s.entero(1) != mejor) break;
        r.push_back(s.entero(0));
    }
    return r;
}

const char* const PALABRAS[] = {
    "leche", "Leche", "LECHE", "léche", "Café", "CAFÉ", "café", "cafe", "Yerba", "yerba", "mate", "Mate",
    "pan", "Pan", "PAN", "Ñoquis", "ñoquis", "té", "Té", "te", "a", "A", "de", "De", "x", "100%", "50_50",
    "entera", "Entera", "descremada", "jugo", "naranja", "Árbol", "árbol", "sal", "Sal", "fina", "agua",
};

const char* const CONSULTAS[] = {
    "leche", "LECHE", "Leche entera", "entera leche", "léche", "LÉCHE", "café", "CAFÉ", "cafe", "caf", "yerba mate",
    "mate", "pan", "pan de", "de", "De", "a", "A", "x", "te", "té", "Té", "ñoq", "ÑOQ", "Ñoquis", "ñ", "árb", "ÁRB",
    "%", "_", "le_he", "c%fé", "caf%", "%che", "100%", "50_50", "5_", "sal fina", "  sal  ", "fina sal", "sa", "s",
    "agua", "zzz", "7790001", "COD1", "cod1", "L", "le", "lE", "Le", "leche%", "leche_", "jugo de naranja",
    "d", "x de", "\"pan\"", "pan*", "ab",
};

class BusquedaParaVentaTest : public ::testing::Test {
protected:
    BusquedaParaVentaTest() : ctx(base.contexto()), repo(*ctx) {
        std::mt19937 azar(51);
        auto palabra = [&] { return std::string(PALABRAS[azar() % std::size(PALABRAS)]); };
        for (int i = 1; i <= 700; ++i) {
            std::string nombre = palabra();
            for (unsigned extra = azar() % 4; extra > 0; --extra) nombre += " " + palabra();
            Producto p = pruebas::producto_nuevo("C" + std::to_string(i), nombre);
            // One barcode text in each of the three columns of three products.
            if (i == 97) p.codigo_barras = "7790001";
            if (i == 194) p.codigo_barras_2 = "7790001";
            if (i == 291) p.codigo_barras_3 = "7790001";
            repo.guardar(p);
        }
        // Exact codes, barcodes and names that outweigh the name rules.
        repo.guardar(pruebas::producto_nuevo("cod1", "Producto uno"));
        repo.guardar(pruebas::producto_nuevo("COD1", "Producto dos"));
        Producto con_barras = pruebas::producto_nuevo("B1", "Leche");
        con_barras.codigo_barras_2 = "pan";
        repo.guardar(con_barras);
        repo.guardar(pruebas::producto_nuevo("E1", "sal fina"));
        ctx->commit();
    }

    void comprobar(Contexto& c, SqlProductoRepository& r) {
        for (const char* q : CONSULTAS) {
            SCOPED_TRACE(q);
            const auto esperado = por_escaneo(c, q);
            EXPECT_EQ(ids_de(r.buscar_para_venta(q)), esperado);
            for (size_t limite : {size_t{0}, size_t{1}, size_t{3}, size_t{8}}) {
                const std::vector<int64_t> primeros(esperado.begin(),
                                                    esperado.begin() + static_cast<long>(std::min(limite, esperado.size())));
                EXPECT_EQ(ids_de(r.buscar_para_venta(q, limite)), primeros) << "limite " << limite;
            }
            EXPECT_EQ(ids_de(r.buscar_para_catalogo(q)), por_escaneo(c, q, false));
        }
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlProductoRepository repo;
};

TEST_F(BusquedaParaVentaTest, CadaNivelDaLasFilasYElOrdenDelEscaneo) {
    comprobar(*ctx, repo);
    // The catalogue is varied enough to reach every level.
    EXPECT_EQ(ids_de(repo.buscar_para_venta("pan")).size(), 1u);     // a barcode
    EXPECT_EQ(ids_de(repo.buscar_para_venta("7790001")).size(), 3u);
    EXPECT_EQ(ids_de(repo.buscar_para_venta("cod1")).size(), 2u);    // codes in either case
    EXPECT_GT(ids_de(repo.buscar_para_venta("leche")).size(), 1u);   // names equal to the text
    EXPECT_GT(ids_de(repo.buscar_para_venta("caf")).size(), 8u);     // names that begin with it
    EXPECT_TRUE(repo.buscar_para_venta("   ").empty());
}

TEST_F(BusquedaParaVentaTest, TrasRenombrarYEnUnaTerminalNuevaSigueIgual) {
    for (int64_t id = 1; id <= 700; id += 3) {
        Producto p = *repo.obtener_por_id(id);
        p.nombre = id % 2 ? "LECHE " + p.nombre : p.nombre + " de Café";
        repo.guardar(p);
    }
    ctx->commit();
    comprobar(*ctx, repo);

    ctx.reset();
    pruebas::CarpetaTemporal carpeta;
    const auto archivo = carpeta / "restaurada.db";
    std::filesystem::copy_file(base.ruta(), archivo);
    limpiar_datos_de_terminal(archivo);
    SessionFactory otra(crear_engine(archivo.string()));
    auto c = otra.crear();
    SqlProductoRepository r(*c);
    comprobar(*c, r);
}

// The fixture's searches take their rows from the engine's cache; the SQL form answers the same:
// inside a transaction and on an engine without the cache.
TEST_F(BusquedaParaVentaTest, SinLaCacheDaLasMismasFilas) {
    comprobar(*ctx, repo);
    EXPECT_GT(base.engine()->cache_productos()->tamano(), 0u);
    ctx->iniciar_escritura();
    comprobar(*ctx, repo);
    ctx->rollback();

    OpcionesEngine opciones;
    opciones.productos_en_memoria = 0;
    SessionFactory sin_cache(crear_engine(base.ruta(), opciones));
    auto c = sin_cache.crear();
    ASSERT_EQ(c->engine().cache_productos(), nullptr);
    SqlProductoRepository r(*c);
    comprobar(*c, r);
}

}  // namespace
}  // namespace varnel
