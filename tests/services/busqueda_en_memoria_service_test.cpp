// The catalogue and sale searches take their rows from the engine's cache: a stock move through
// StockService, an edit through ProductoService and a spreadsheet import are seen by the next
// search exactly as an engine without the cache reads them.
#include <functional>
#include <string>

#include "infrastructure/importacion/excel_productos_reader.h"
#include "infrastructure/importacion/excel_productos_writer.h"
#include "infrastructure/persistence/cache_productos.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "services/importador_productos_service.h"
#include "servicios_catalogo_fixture.h"
#include "support/carpeta_temporal.h"
#include "support/volcado_producto.h"

namespace varnel::pruebas {
namespace {

// "importada" matches none of the four starting names and finds rows once the import has run; the
// others match from the start.
const char* const TEXTOS[] = {"leche", "Leche entera", "yerba", "importada"};

// The members are initialised in declaration order before the constructor body runs, so importador
// must stay below the repositories, the reader and the writer it is built from.
class BusquedaEnMemoriaServiciosTest : public ServiciosCatalogoTest {
protected:
    BusquedaEnMemoriaServiciosTest() {
        importa = agregar_usuario("importa", agregar_rol("Importador", {permisos::PRODUCTOS_IMPORTAR}).id);
        // The code comes from the vector's size before the push, giving C0 to C3, and the tests
        // pick products by that same index. Each starts with a stock of 10.
        for (const char* nombre : {"Leche entera", "Leche descremada", "Yerba mate", "Dulce de leche"})
            productos_guardados.push_back(producto("C" + std::to_string(productos_guardados.size()), nombre, "10"));
    }

    // Opens a second engine on the same data base file with a cache size of 0 and compares both
    // searches text by text, order included. The second connection sees committed rows, so an
    // operation must commit before this runs.
    void igual_que_sin_cache() {
        OpcionesEngine opciones;
        opciones.productos_en_memoria = 0;
        SessionFactory sin_cache(crear_engine(base.ruta(), opciones));
        auto otro = sin_cache.crear();
        SqlProductoRepository leido(*otro);
        for (const char* t : TEXTOS) {
            SCOPED_TRACE(t);
            EXPECT_EQ(volcados(productos.buscar_para_catalogo(t)), volcados(leido.buscar_para_catalogo(t)));
            EXPECT_EQ(volcados(productos.buscar_para_venta(t)), volcados(leido.buscar_para_venta(t)));
        }
        // Without this check the comparison could pass with an empty cache, and both sides would
        // be plain reads.
        EXPECT_GT(base.engine()->cache_productos()->tamano(), 0u);
    }

    std::vector<Producto> productos_guardados;
    Usuario importa;
    SqlProveedorRepository proveedores{*ctx};
    ExcelProductosReader lector;
    ExcelProductosWriter escritor;
    ImportadorProductosService importador{productos, rubros, marcas, proveedores, lector, escritor, autorizador, uow};
    CarpetaTemporal carpeta;
};

// The cases run in order on one data base, so each starts from what the previous ones left.
TEST_F(BusquedaEnMemoriaServiciosTest, CadaOperacionSeVeEnLaBusquedaSiguiente) {
    struct Caso {
        const char* nombre;
        std::function<void()> operacion;
    };
    const Caso casos[] = {
        {"ajuste de stock", [&] { stock.ajustar_manual(productos_guardados[0], Decimal("4"), "Conteo", admin); }},
        {"edición del producto",
         [&] {
             // Reads the current row instead of using the copy kept at construction, then commits
             // here because this edit goes straight through the repository.
             Producto p = *productos.obtener_por_id(*productos_guardados[1].id);
             p.nombre = "Leche entera light";
             p.precio_venta = Dinero("321.40");
             productos.guardar(p);
             ctx->commit();
         }},
        {"importación",
         [&] {
             // The change is made on a copy and reaches the data base through the spreadsheet
             // alone. The file holds this known product and the new C99, hence one updated and one
             // created.
             Producto cambiado = *productos.obtener_por_id(*productos_guardados[2].id);
             cambiado.nombre = "Yerba importada";
             cambiado.precio_venta = Dinero("999");
             Producto nuevo = producto_nuevo("C99", "Leche importada");
             const std::string ruta = (carpeta / "catalogo.xlsx").string();
             importador.exportar_a_excel(ruta, {cambiado, nuevo}, importa);
             const auto resultado = importador.importar_desde_excel(ruta, importa);
             EXPECT_EQ(resultado.creados, 1);
             EXPECT_EQ(resultado.actualizados, 1);
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // This first comparison also loads the old rows into the cache; without it the search
        // after the operation could pass by reading them for the first time.
        igual_que_sin_cache();
        caso.operacion();
        EXPECT_FALSE(ctx->en_transaccion());
        igual_que_sin_cache();
    }
    EXPECT_EQ(productos.buscar_para_venta("yerba importada").front().precio_venta.monto().to_string(), "999.00");
    // Starting stock 10 plus the adjustment of 4. The renamed product also matches this text, but
    // "Leche entera" comes first.
    EXPECT_EQ(productos.buscar_para_venta("leche entera").front().stock_actual.to_string(), "14.000");
}

}  // namespace
}  // namespace varnel::pruebas
