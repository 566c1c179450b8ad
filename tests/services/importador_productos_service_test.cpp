/*
 * Tests the product import and export service end to end: rows are written to real workbooks, read
 * back by the service and compared with what the database then holds. Tienda builds a database
 * with the service on top, and turns its products and links into text so that a whole catalogue is
 * compared at once. One table of cases covers the rules for rows. The last tests are about
 * transactions: rows are committed in groups of FILAS_POR_TRANSACCION, and a failed commit or a
 * killed process must leave the earlier groups whole.
 */
#include "services/importador_productos_service.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "domain/permisos/permisos.h"
#include "infrastructure/importacion/excel_productos_reader.h"
#include "infrastructure/importacion/excel_productos_writer.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/sentencia.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "services/autorizacion.h"
#include "support/base_usuarios.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"
#include "support/mensaje_de.h"

namespace varnel::pruebas {
namespace {

// A shop's data base with the import service on its user-interface context, a user who may
// import and a cashier who may not.
struct Tienda : BaseUsuarios {
    // The importing user's role is given PRODUCTOS_IMPORTAR and nothing else, yet the tests use it
    // to export, download the template and import rows that create rubros, brands and suppliers:
    // that one permission has to be enough for all of it.
    Tienda() {
        importador = agregar_usuario(
            "admin", agregar_rol("Administrador", {permisos::PRODUCTOS_IMPORTAR}).id);
        cajero = agregar_usuario("caja", agregar_rol("Cajero", {permisos::PRODUCTOS_VER}).id);
    }

    // Saves and commits at once, so that the setup is not part of a transaction the service later
    // opens or rolls back. The returned copy has the id that a child rubro or a product needs for
    // its link.
    Rubro rubro(const std::string& nombre, std::optional<int64_t> padre = std::nullopt,
                bool activo = true) {
        Rubro r;
        r.nombre = nombre;
        r.padre_id = padre;
        r.activo = activo;
        Rubro g = rubros.guardar(r);
        ctx->commit();
        return g;
    }
    Marca marca(const std::string& nombre, bool activa = true) {
        Marca m;
        m.nombre = nombre;
        m.activo = activa;
        Marca g = marcas.guardar(m);
        ctx->commit();
        return g;
    }
    Proveedor proveedor(const std::string& razon_social, bool activo = true) {
        Proveedor p;
        p.razon_social = razon_social;
        p.activo = activo;
        Proveedor g = proveedores.guardar(p);
        ctx->commit();
        return g;
    }
    Producto producto(Producto p) {
        Producto g = productos.guardar(p);
        ctx->commit();
        return g;
    }

    // What the spreadsheet carries of every product, by code, with names for the links, plus
    // the stock (which the format does not carry).
    std::vector<std::string> catalogo() {
        std::map<int64_t, Rubro> por_id;
        for (auto& r : rubros.listar_todos()) por_id.emplace(*r.id, r);
        // Gives "Bebidas/Gaseosas" for a child, "/Bebidas" for one without parent and "-" for no
        // rubro, so the text shows at which level a product hangs. The mark is for the rubro
        // itself: an inactive parent isn't marked. An id that names no rubro makes at() throw.
        auto nombre_rubro = [&](std::optional<int64_t> id) -> std::string {
            if (!id) return "-";
            const Rubro& r = por_id.at(*id);
            return (r.padre_id ? por_id.at(*r.padre_id).nombre + "/" : "/") + r.nombre +
                   (r.activo ? "" : "(inactivo)");
        };
        std::vector<std::string> r;
        for (const auto& p : productos.listar_todos()) {
            std::string marca = "-";
            for (const auto& m : marcas.listar_todos())
                if (m.id == p.marca_id) marca = m.nombre;
            std::string proveedor = "-";
            if (p.proveedor_id)
                proveedor = proveedores.obtener_por_id(*p.proveedor_id)->razon_social;
            // The fields in order: code, name, three barcodes, rubro, brand, supplier, cost,
            // price, minimum stock, IVA, discount limit, weighable, active and stock. The expected
            // lines of the cases are written against this order and these scales, such as 10.00
            // for money and 0.000 for stock, so a change here means changing them all.
            r.push_back(p.codigo_interno + "|" + p.nombre + "|" + p.codigo_barras.value_or("-") +
                        "|" + p.codigo_barras_2.value_or("-") + "|" +
                        p.codigo_barras_3.value_or("-") + "|" + nombre_rubro(p.rubro_id) + "|" +
                        marca + "|" + proveedor + "|" + p.precio_costo.monto().to_string() + "|" +
                        p.precio_venta.monto().to_string() + "|" + p.stock_minimo.to_string() +
                        "|" + p.alicuota_iva.to_string() + "|" + p.tope_descuento.to_string() +
                        "|" + (p.es_pesable ? "S" : "N") + "|" + (p.activo ? "S" : "N") +
                        "|stock " + productos.obtener_stock(*p.id).to_string());
        }
        // Plain text order, not numeric, and the expected lists must be written in it: "0001"
        // comes before "00100", and "100" after both.
        std::sort(r.begin(), r.end());
        return r;
    }

    // The rubros (with their parent), brands and suppliers, inactive ones marked.
    std::string registros() {
        std::map<int64_t, std::string> nombres;
        for (const auto& r : rubros.listar_todos()) nombres[*r.id] = r.nombre;
        std::vector<std::string> r;
        for (const auto& x : rubros.listar_todos())
            r.push_back((x.padre_id ? nombres[*x.padre_id] : "") + "/" + x.nombre +
                        (x.activo ? "" : "(inactivo)"));
        // Sorting puts rubros without parent first, as "/" comes before letters. Brands and
        // suppliers aren't sorted: they follow listar_todos, and the expected text has to as well.
        std::sort(r.begin(), r.end());
        std::string texto = "rubros";
        for (const auto& x : r) texto += " " + x;
        texto += "; marcas";
        for (const auto& m : marcas.listar_todos())
            texto += " " + m.nombre + (m.activo ? "" : "(inactiva)");
        texto += "; proveedores";
        for (const auto& p : proveedores.listar_todos())
            texto += " " + p.razon_social + (p.activo ? "" : "(inactivo)");
        return texto;
    }

    // The name is pasted into the SQL, so pass a table name written in the test. COUNT(*) gives
    // one row even for an empty table, so the result of siguiente() needs no test.
    int64_t contar(const char* tabla) {
        auto s = ctx->preparar(std::string("SELECT COUNT(*) FROM ") + tabla);
        s.siguiente();
        return s.entero(0);
    }

    SqlProductoRepository productos{*ctx};
    SqlRubroRepository rubros{*ctx};
    SqlMarcaRepository marcas{*ctx};
    SqlProveedorRepository proveedores{*ctx};
    ExcelProductosReader reader;
    ExcelProductosWriter writer;
    Autorizador autorizador{autorizacion};
    ImportadorProductosService servicio{productos, rubros, marcas,      proveedores,
                                        reader,    writer, autorizador, uow};
    Usuario importador;
    Usuario cajero;
};

Producto producto(std::string codigo, std::string nombre, const char* precio) {
    Producto p;
    p.codigo_interno = std::move(codigo);
    p.nombre = std::move(nombre);
    p.precio_venta = Dinero(precio);
    return p;
}

class ImportadorProductosTest : public ::testing::Test {
  protected:
    std::string archivo(const std::string& nombre) const { return (carpeta / nombre).string(); }

    CarpetaTemporal carpeta;
    Tienda tienda;
};

TEST_F(ImportadorProductosTest, UnCatalogoExportadoSeImportaIgualEnOtraBase) {
    Tienda& t = tienda;
    const Rubro bebidas = t.rubro("Bebidas");
    const Rubro gaseosas = t.rubro("Gaseosas", bebidas.id);
    const Rubro almacen = t.rubro("Almacén");
    const Rubro viejo = t.rubro("Descontinuados", std::nullopt, false);
    const Marca coca = t.marca("Coca-Cola");
    const Marca nandu = t.marca("Ñandú");
    const Proveedor sur = t.proveedor("Distribuidora Sur");
    const Proveedor norte = t.proveedor("Mayorista Norte", false);

    Producto a = producto("0001", "Coca Cola 1.5L", "1890");
    a.precio_costo = Dinero("1200.5");
    a.codigo_barras = "7790895000782";
    a.codigo_barras_2 = "7790895000799";
    a.codigo_barras_3 = "7790895000805";
    a.rubro_id = gaseosas.id;
    a.marca_id = coca.id;
    a.proveedor_id = sur.id;
    a.stock_minimo = Decimal("5");
    a.tope_descuento = Decimal("10");
    a.stock_actual = Decimal("12");
    t.producto(a);
    // Two spaces in a row, quotes, accents, a code with letters and fractional amounts all have to
    // survive the workbook unchanged. With the first barcode empty and the second set, a shift
    // between the barcode columns would show.
    Producto b = producto("QUESO-7", "Queso de máquina  \"feteado\"", "9999.99");
    b.precio_costo = Dinero("0.01");
    b.codigo_barras_2 = "20000017";
    b.rubro_id = almacen.id;
    b.marca_id = nandu.id;
    b.proveedor_id = norte.id;
    b.alicuota_iva = Decimal("10.5");
    b.es_pesable = true;
    b.stock_minimo = Decimal("2.375");
    b.tope_descuento = Decimal("12.5");
    t.producto(b);
    Producto c = producto("100", "Sin clasificar", "3.25");
    c.alicuota_iva = Decimal(0);
    c.activo = false;
    c.rubro_id = viejo.id;
    t.producto(c);
    // Its code differs from the one before only by leading zeros. If codes were read as numbers,
    // "00100" would update product "100" and the import would report three created, not four.
    Producto d = producto("00100", "Exento", "0");
    d.alicuota_iva = Decimal(27);
    t.producto(d);

    const std::string ruta = archivo("catalogo.xlsx");
    t.servicio.exportar_a_excel(ruta, t.productos.listar_todos(), t.importador);

    // A database of its own, without the rubros, brands and suppliers of the first: the import has
    // to create them from their names.
    Tienda otra;
    std::vector<std::pair<int, int>> avance;
    const auto resultado = otra.servicio.importar_desde_excel(
        ruta, otra.importador, [&](int i, int n) { avance.emplace_back(i, n); });
    EXPECT_EQ(resultado.creados, 4);
    EXPECT_EQ(resultado.actualizados, 0);
    EXPECT_TRUE(resultado.errores.empty());
    EXPECT_EQ(avance, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    // Every field the format carries comes back; the stock does not travel, and an inactive
    // rubro or supplier comes back active.
    auto esperado = t.catalogo();
    // Turns the source's lines into what the copy should hold: "|stock 12.000" becomes "|stock
    // 0.000", and the ten characters of "(inactivo)" are cut. The code at the start of the line
    // stays, so the order stays right without sorting again.
    for (auto& linea : esperado) {
        linea = linea.substr(0, linea.rfind("|stock ")) + "|stock 0.000";
        if (const auto i = linea.find("(inactivo)"); i != std::string::npos) linea.erase(i, 10);
    }
    EXPECT_EQ(otra.catalogo(), esperado);
    for (const auto& r : otra.rubros.listar_todos()) EXPECT_TRUE(r.activo) << r.nombre;
    for (const auto& p : otra.proveedores.listar_todos()) EXPECT_TRUE(p.activo) << p.razon_social;
    EXPECT_FALSE(otra.ctx->en_transaccion());
}

// A row of text cells; cost 10 and price 20 unless given ("" leaves a cell empty).
FilaExcel fila(std::map<std::string, std::string> valores) {
    // try_emplace leaves a key that is already there alone, even with an empty value; assigning
    // instead would overwrite the empty cost or price that a case asks for.
    valores.try_emplace("*Costo", "10");
    valores.try_emplace("*Precio de Venta", "20");
    FilaExcel f;
    for (auto& [columna, valor] : valores) f[columna] = valor;
    return f;
}

// Filled by position, so the order of the members matters to each case. An error is given as sheet
// row, code and message; the sheet row counts the header, so the first of filas is row 2.
struct CasoImportacion {
    const char* nombre;
    std::function<void(Tienda&)> preparar;
    std::vector<FilaExcel> filas;
    int creados;
    int actualizados;
    std::vector<ErrorImportacionFila> errores;
    std::vector<std::string> catalogo;  // Tienda::catalogo afterwards
    std::string registros;              // Tienda::registros afterwards
    int pasadas = 1;                    // the file is imported this many times; the last one counts
};

// Importing one file twice creates 2 products and then updates 2; the counts expected are those of
// the second pass, 0 and 2. With code N1 on two rows, the second finds what the first stored: one
// created, one updated, IVA 10.50. In the rubro case " bebidas " and "BEBIDAS" both find the
// stored "Bebidas"; Rubro alone makes "/Lácteos", and Familia and Rubro of the same name make a
// child "Lácteos/Lácteos" below it.
std::vector<CasoImportacion> casos_importacion() {
    // The row checks try the discount limit from both sides: 100.01 is refused, while 100 passes
    // and that row fails for its price of -5. Code 9 is the one row stored, so the errors jump
    // from sheet row 9 to 11. In it "1,255" is read with a decimal comma and rounded to 1.26,
    // "2,5" becomes 2.500, and a price of 0 is accepted. Code 7 names the brand "Nunca" with an
    // IVA of 15: it is refused and no brand is left behind.
    return {
        {"el mismo archivo dos veces: la segunda pasada solo actualiza",
         [](Tienda&) {},
         {fila({{"*Codigo", "1"},
                {"*Descripcion", "Coca"},
                {"Familia", "Bebidas"},
                {"Rubro", "Gaseosas"},
                {"Marca", "Coca-Cola"},
                {"Proveedor", "Sur"}}),
          fila({{"*Codigo", "2"},
                {"*Descripcion", "Sprite"},
                {"Familia", "Bebidas"},
                {"Rubro", "Gaseosas"},
                {"Marca", "Coca-Cola"},
                {"Proveedor", "Sur"}})},
         0,
         2,
         {},
         {"1|Coca|-|-|-|Bebidas/Gaseosas|Coca-Cola|Sur|10.00|20.00|0.000|0.00|0.00|N|S|stock 0.000",
          "2|Sprite|-|-|-|Bebidas/Gaseosas|Coca-Cola|Sur|10.00|20.00|0.000|0.00|0.00|N|S|stock "
          "0.000"},
         "rubros /Bebidas Bebidas/Gaseosas; marcas Coca-Cola; proveedores Sur",
         2},
        {"un código repetido: la primera fila crea y la segunda actualiza",
         [](Tienda&) {},
         {fila({{"*Codigo", "N1"}, {"*Descripcion", "Primera"}, {"IVA", "21"}}),
          fila({{"*Codigo", "N1"}, {"*Descripcion", "Segunda"}, {"IVA", "10.5"}})},
         1,
         1,
         {},
         {"N1|Segunda|-|-|-|-|-|-|10.00|20.00|0.000|10.50|0.00|N|S|stock 0.000"},
         "rubros; marcas; proveedores"},
        {"Familia y Rubro sin distinguir espacios ni mayúsculas",
         [](Tienda& t) { t.rubro("Bebidas"); },
         {fila({{"*Codigo", "1"},
                {"*Descripcion", "a"},
                {"Familia", " bebidas "},
                {"Rubro", "Gaseosas"}}),
          fila({{"*Codigo", "2"},
                {"*Descripcion", "b"},
                {"Familia", "BEBIDAS"},
                {"Rubro", " gaseosas"}}),
          fila({{"*Codigo", "3"}, {"*Descripcion", "c"}, {"Rubro", "Lácteos"}}),
          fila({{"*Codigo", "4"}, {"*Descripcion", "d"}, {"Familia", "Bebidas"}}),
          fila({{"*Codigo", "5"},
                {"*Descripcion", "e"},
                {"Familia", "Lácteos"},
                {"Rubro", "Lácteos"}})},
         5,
         0,
         {},
         {"1|a|-|-|-|Bebidas/Gaseosas|-|-|10.00|20.00|0.000|0.00|0.00|N|S|stock 0.000",
          "2|b|-|-|-|Bebidas/Gaseosas|-|-|10.00|20.00|0.000|0.00|0.00|N|S|stock 0.000",
          "3|c|-|-|-|/Lácteos|-|-|10.00|20.00|0.000|0.00|0.00|N|S|stock 0.000",
          "4|d|-|-|-|/Bebidas|-|-|10.00|20.00|0.000|0.00|0.00|N|S|stock 0.000",
          "5|e|-|-|-|Lácteos/Lácteos|-|-|10.00|20.00|0.000|0.00|0.00|N|S|stock 0.000"},
         "rubros /Bebidas /Lácteos Bebidas/Gaseosas Lácteos/Lácteos; marcas; proveedores"},
        {"una marca inactiva no se crea de nuevo; un rubro o proveedor inactivo sí",
         [](Tienda& t) {
             // An inactive brand still owns its name: the row with " Vieja " is refused, and P
             // keeps its old name and its price of 5.00.
             t.marca("Vieja", false);
             // Inactive rubros and suppliers aren't matched by name and don't block it either, so
             // the second row creates a new active "Viejo" and "cerrado" beside the old ones.
             t.rubro("Viejo", std::nullopt, false);
             t.proveedor("Cerrado", false);
             t.producto(producto("P", "Original", "5"));
         },
         {fila({{"*Codigo", "P"}, {"*Descripcion", "Cambiado"}, {"Marca", " Vieja "}}),
          fila({{"*Codigo", "Q"},
                {"*Descripcion", "Nuevo"},
                {"Familia", "Viejo"},
                {"Proveedor", "cerrado"}})},
         1,
         0,
         {{2, "P", "Ya existe una marca llamada 'Vieja'"}},
         {"P|Original|-|-|-|-|-|-|0.00|5.00|0.000|21.00|0.00|N|S|stock 0.000",
          "Q|Nuevo|-|-|-|/Viejo|-|cerrado|10.00|20.00|0.000|0.00|0.00|N|S|stock 0.000"},
         "rubros /Viejo /Viejo(inactivo); marcas Vieja(inactiva); proveedores Cerrado(inactivo) "
         "cerrado"},
        {"una fila que falla después de crear su marca no deja ninguna de las dos",
         [](Tienda& t) {
             // X owns barcode 779001, so row A is refused. Row B asks for the same names in other
             // letter case and ends up with its own spelling, "nueva/sub" and "NUEVA", which shows
             // that nothing of A's was left to match. An id remembered from A would link B to
             // something no longer stored.
             Producto x = producto("X", "Existente", "5");
             x.codigo_barras = "779001";
             t.producto(x);
         },
         {fila({{"*Codigo", "A"},
                {"*Descripcion", "Falla"},
                {"Codigo de Barras", "779001"},
                {"Familia", "Nueva"},
                {"Rubro", "Sub"},
                {"Marca", "Nueva"},
                {"Proveedor", "Nuevo"}}),
          fila({{"*Codigo", "B"},
                {"*Descripcion", "Anda"},
                {"Familia", "nueva"},
                {"Rubro", "sub"},
                {"Marca", "NUEVA"},
                {"Proveedor", "nuevo"}})},
         1,
         0,
         {{2, "A", "Ya existe un producto con el código de barras o interno '779001'"}},
         {"B|Anda|-|-|-|nueva/sub|NUEVA|nuevo|10.00|20.00|0.000|0.00|0.00|N|S|stock 0.000",
          "X|Existente|779001|-|-|-|-|-|0.00|5.00|0.000|21.00|0.00|N|S|stock 0.000"},
         "rubros /nueva nueva/sub; marcas NUEVA; proveedores nuevo"},
        {"una fila mala en el medio se deshace sola: las de antes y después quedan",
         [](Tienda& t) {
             // The same clash in the middle of three rows. Undoing row 3 must stop at its own
             // start: "Bebidas" and "Uno" from row 2 stay, and "uno" in row 4 finds the latter,
             // while "Gaseosas", "Dos" and "Sur" disappear.
             Producto x = producto("X", "Existente", "5");
             x.codigo_barras = "779001";
             t.producto(x);
         },
         {fila({{"*Codigo", "A"}, {"*Descripcion", "Antes"}, {"Familia", "Bebidas"}, {"Marca", "Uno"}}),
          fila({{"*Codigo", "M"},
                {"*Descripcion", "Mala"},
                {"Codigo de Barras", "779001"},
                {"Familia", "Bebidas"},
                {"Rubro", "Gaseosas"},
                {"Marca", "Dos"},
                {"Proveedor", "Sur"}}),
          fila({{"*Codigo", "D"}, {"*Descripcion", "Después"}, {"Marca", "uno"}})},
         2,
         0,
         {{3, "M", "Ya existe un producto con el código de barras o interno '779001'"}},
         {"A|Antes|-|-|-|/Bebidas|Uno|-|10.00|20.00|0.000|0.00|0.00|N|S|stock 0.000",
          "D|Después|-|-|-|-|Uno|-|10.00|20.00|0.000|0.00|0.00|N|S|stock 0.000",
          "X|Existente|779001|-|-|-|-|-|0.00|5.00|0.000|21.00|0.00|N|S|stock 0.000"},
         "rubros /Bebidas; marcas Uno; proveedores"},
        {"los controles de cada fila",
         [](Tienda&) {},
         {fila({{"*Codigo", ""}, {"*Descripcion", "sin código"}}),
          fila({{"*Codigo", "2"}, {"*Descripcion", " "}}),
          fila({{"*Codigo", "3"}, {"*Descripcion", "c"}, {"*Costo", ""}}),
          fila({{"*Codigo", "4"}, {"*Descripcion", "d"}, {"*Precio de Venta", "abc"}}),
          fila({{"*Codigo", "5"}, {"*Descripcion", "e"}, {"Tope de Descuento", "100.01"}}),
          fila({{"*Codigo", "6"}, {"*Descripcion", "f"}, {"Tope de Descuento", "-1"}}),
          fila({{"*Codigo", "7"}, {"*Descripcion", "g"}, {"IVA", "15"}, {"Marca", "Nunca"}}),
          fila({{"*Codigo", "8"},
                {"*Descripcion", "h"},
                {"IVA", ""},
                {"*Precio de Venta", "-5"},
                {"Tope de Descuento", "100"}}),
          fila({{"*Codigo", "9"},
                {"*Descripcion", "i"},
                {"IVA", "21.00"},
                {"*Precio de Venta", "0"},
                {"*Costo", "1,255"},
                {"Stock Minimo", "2,5"},
                {"Pesable", "S"}}),
          fila({{"*Codigo", "10"}, {"*Descripcion", "j"}, {"*Precio de Venta", "99999999999999.99"}}),
          fila({{"*Codigo", "11"}, {"*Descripcion", "k"}, {"*Costo", "10000000000"}}),
          fila({{"*Codigo", "12"}, {"*Descripcion", "l"}, {"Stock Minimo", "1000000000"}})},
         1,
         0,
         {{2, "", "Código o descripción vacíos"},
          {3, "2", "Código o descripción vacíos"},
          {4, "3", "Costo o precio de venta vacíos o inválidos"},
          {5, "4", "Costo o precio de venta vacíos o inválidos"},
          {6, "5", "El tope de descuento debe estar entre 0 y 100"},
          {7, "6", "El tope de descuento debe estar entre 0 y 100"},
          {8, "7", "Seleccioná una alícuota de IVA válida."},
          {9, "8", "El precio de venta no puede ser negativo"},
          {11, "10", "El precio de venta supera el máximo de $ 9.999.999.999,99"},
          {12, "11", "El costo supera el máximo de $ 9.999.999.999,99"},
          {13, "12", "El stock mínimo supera el máximo de 999999999.999"}},
         {"9|i|-|-|-|-|-|-|1.26|0.00|2.500|21.00|0.00|S|S|stock 0.000"},
         "rubros; marcas; proveedores"},
        {"una actualización vacía los enlaces y desactiva, y no toca el stock",
         [](Tienda& t) {
             const Rubro r = t.rubro("Almacén");
             // Columns the row leaves out are written as empty, not kept: the links and barcodes 1
             // and 3 go, and IVA falls from 21 to 0.00. Barcode 2 changes from 222 to 999. Stock
             // isn't carried by the sheet, so 7.500 stays.
             Producto e = producto("E", "Antes", "5");
             e.codigo_barras = "111";
             e.codigo_barras_2 = "222";
             e.codigo_barras_3 = "333";
             e.rubro_id = r.id;
             e.marca_id = t.marca("Marca").id;
             e.proveedor_id = t.proveedor("Prov").id;
             e.stock_actual = Decimal("7.5");
             t.producto(e);
         },
         {fila({{"*Codigo", "E"},
                {"*Descripcion", "Después"},
                {"Codigo de Barras 2", "999"},
                {"Activo", "N"}})},
         0,
         1,
         {},
         {"E|Después|-|999|-|-|-|-|10.00|20.00|0.000|0.00|0.00|N|N|stock 7.500"},
         "rubros /Almacén; marcas Marca; proveedores Prov"},
    };
}

TEST_F(ImportadorProductosTest, CadaCasoDeImportacion) {
    for (const auto& caso : casos_importacion()) {
        SCOPED_TRACE(caso.nombre);
        // A new database for each case, as the expected texts list everything stored and leftovers
        // would break them.
        Tienda t;
        caso.preparar(t);
        const std::string ruta = archivo("importar.xlsx");
        exportar_productos(ruta, caso.filas);
        // Captures from after the setup and across all passes. A case with both errors and several
        // passes would log its warnings once per pass; the one that runs twice has no errors.
        LogCapturado log;
        ResultadoImportacionProductos resultado;
        std::vector<std::pair<int, int>> avance;
        for (int i = 0; i < caso.pasadas; ++i) {
            // Cleared so that the progress checked is that of the last pass, like resultado.
            avance.clear();
            resultado = t.servicio.importar_desde_excel(
                ruta, t.importador, [&](int fila, int total) { avance.emplace_back(fila, total); });
        }
        EXPECT_EQ(resultado.creados, caso.creados);
        EXPECT_EQ(resultado.actualizados, caso.actualizados);
        EXPECT_EQ(resultado.errores, caso.errores);
        EXPECT_EQ(t.catalogo(), caso.catalogo);
        EXPECT_EQ(t.registros(), caso.registros);
        EXPECT_FALSE(t.ctx->en_transaccion());

        // Progress after every row, failed ones too; one warning per failed row.
        std::vector<std::pair<int, int>> esperado;
        const int n = static_cast<int>(caso.filas.size());
        for (int i = 1; i <= n; ++i) esperado.emplace_back(i, n);
        EXPECT_EQ(avance, esperado);
        std::vector<std::string> avisos;
        for (const auto& e : caso.errores)
            avisos.push_back("warning Importación de productos: error en fila " +
                             std::to_string(e.numero_fila) + " (código " + e.codigo +
                             "): " + e.mensaje);
        EXPECT_EQ(log.lineas(), avisos);

        // No price history and no stock movements.
        EXPECT_EQ(t.contar("historial_precios"), 0);
        EXPECT_EQ(t.contar("stock_movimientos"), 0);
    }
}

TEST_F(ImportadorProductosTest,
       UnProductoNuevoTomaLosValoresPorDefectoYUnoExistenteConservaLosSuyos) {
    Tienda& t = tienda;
    // These are fields the sheet doesn't carry. An import that built the product anew, instead of
    // changing the stored one, would reset them to the defaults that the second half of the test
    // expects for N.
    Producto e = producto("E", "Existente", "5");
    e.unidad_medida = "kg";
    e.unidades_por_bulto = Decimal(12);
    e.es_favorito = true;
    e.es_combo = true;
    e.excluido_de_promociones = true;
    e.disponible_mozos = false;
    e.descripcion = "Detalle";
    e.comanda_destino = ComandaDestino::NO_IMPRIMIR;
    const Producto guardado = t.producto(e);
    const std::string ruta = archivo("p.xlsx");
    exportar_productos(ruta, {fila({{"*Codigo", "E"}, {"*Descripcion", "Otro nombre"}}),
                              fila({{"*Codigo", "N"}, {"*Descripcion", "Nuevo"}})});
    t.servicio.importar_desde_excel(ruta, t.importador);

    Producto esperado = guardado;
    esperado.nombre = "Otro nombre";
    esperado.precio_venta = Dinero("20");
    esperado.precio_costo = Dinero("10");
    esperado.alicuota_iva = Decimal(0);
    const auto actualizado = t.productos.obtener_por_codigo_interno("E");
    EXPECT_EQ(actualizado->unidad_medida, "kg");
    EXPECT_EQ(actualizado->unidades_por_bulto, Decimal(12));
    EXPECT_TRUE(actualizado->es_favorito && actualizado->es_combo &&
                actualizado->excluido_de_promociones);
    EXPECT_FALSE(actualizado->disponible_mozos);
    EXPECT_EQ(actualizado->descripcion, "Detalle");
    EXPECT_EQ(actualizado->comanda_destino, ComandaDestino::NO_IMPRIMIR);

    const auto nuevo = t.productos.obtener_por_codigo_interno("N");
    const Producto por_defecto;
    EXPECT_EQ(nuevo->unidad_medida, por_defecto.unidad_medida);
    EXPECT_EQ(nuevo->unidades_por_bulto, std::nullopt);
    EXPECT_FALSE(nuevo->es_favorito || nuevo->es_combo || nuevo->excluido_de_promociones ||
                 nuevo->es_menu);
    EXPECT_TRUE(nuevo->disponible_mozos);
    EXPECT_EQ(nuevo->descripcion, std::nullopt);
    EXPECT_EQ(nuevo->comanda_destino, ComandaDestino::AUTOMATICO);
    EXPECT_EQ(nuevo->comandera_id, std::nullopt);
}

TEST_F(ImportadorProductosTest, SinPermisoOConUnArchivoInutilNoSeTocaNada) {
    Tienda& t = tienda;
    const std::string ruta = archivo("p.xlsx");
    // A valid file that names a brand: had the refused import done anything, the product count or
    // the list of brands below would show it.
    exportar_productos(ruta, {fila({{"*Codigo", "1"}, {"*Descripcion", "a"}, {"Marca", "M"}})});
    const std::string plantilla = archivo("plantilla.xlsx");
    EXPECT_EQ(test::mensaje_de<PermisoDenegadoError>(
                  [&] { t.servicio.descargar_plantilla(plantilla, t.cajero); }),
              Autorizador::mensaje_rechazo(permisos::PRODUCTOS_IMPORTAR));
    EXPECT_EQ(test::mensaje_de<PermisoDenegadoError>(
                  [&] { t.servicio.exportar_a_excel(plantilla, {}, t.cajero); }),
              Autorizador::mensaje_rechazo(permisos::PRODUCTOS_IMPORTAR));
    EXPECT_EQ(test::mensaje_de<PermisoDenegadoError>(
                  [&] { t.servicio.importar_desde_excel(ruta, t.cajero); }),
              Autorizador::mensaje_rechazo(permisos::PRODUCTOS_IMPORTAR));
    // The permission has to be checked before the file is opened for writing, or a refused user
    // would leave one behind.
    EXPECT_FALSE(std::filesystem::exists(plantilla));

    const std::string no_es_libro = archivo("no_es_libro.xlsx");
    escribir_archivo(no_es_libro, "no es un libro");
    EXPECT_EQ(test::mensaje_de<DatosInvalidosError>(
                  [&] { t.servicio.importar_desde_excel(no_es_libro, t.importador); }),
              "No se pudo abrir el archivo Excel: no es un libro de Excel (.xlsx)");
    EXPECT_EQ(t.contar("productos"), 0);
    EXPECT_EQ(t.registros(), "rubros; marcas; proveedores");

    t.servicio.descargar_plantilla(plantilla, t.importador);
    EXPECT_EQ(ExcelProductosReader().leer(plantilla).size(), 1u);
}

TEST_F(ImportadorProductosTest, LaExportacionNombraFamiliaYRubroAunqueFaltenOEstenInactivos) {
    Tienda& t = tienda;
    // Links are named in the export whether or not they are active: the inactive "Raíz" fills
    // Familia, its child "Hijo" fills Rubro, and the inactive brand is named as well.
    const Rubro raiz = t.rubro("Raíz", std::nullopt, false);
    const Rubro hijo = t.rubro("Hijo", raiz.id);
    Producto con_hijo = producto("1", "a", "1");
    con_hijo.rubro_id = hijo.id;
    con_hijo.marca_id = t.marca("Baja", false).id;
    Producto sin_rubro = producto("2", "b", "1");
    Producto perdido = producto("3", "c", "1");  // ids that name nothing
    perdido.rubro_id = 999;
    perdido.marca_id = 998;
    perdido.proveedor_id = 997;
    const std::string ruta = archivo("e.xlsx");
    // perdido is passed without being stored. Its ids lead nowhere, and the export has to leave
    // those cells empty instead of failing for the whole file.
    t.servicio.exportar_a_excel(ruta, {t.producto(con_hijo), t.producto(sin_rubro), perdido},
                                t.importador);

    std::vector<std::string> leidas;
    for (const auto& f : ExcelProductosReader().leer(ruta))
        leidas.push_back(f.codigo_interno + "|" + f.familia.value_or("-") + "|" +
                         f.rubro.value_or("-") + "|" + f.marca.value_or("-") + "|" +
                         f.proveedor.value_or("-"));
    EXPECT_EQ(leidas, (std::vector<std::string>{"1|Raíz|Hijo|Baja|-", "2|-|-|-|-", "3|-|-|-|-"}));
}

// Rows K1..Kn with nothing but their code and name.
std::vector<FilaExcel> filas_numeradas(int n) {
    // fila adds cost 10 and price 20, without which the import would refuse the rows.
    std::vector<FilaExcel> filas;
    for (int i = 1; i <= n; ++i)
        filas.push_back(fila({{"*Codigo", "K" + std::to_string(i)},
                              {"*Descripcion", "Producto " + std::to_string(i)}}));
    return filas;
}

// The codes of the stored products in code order, read on a connection of its own.
std::vector<std::string> codigos_guardados(const std::string& ruta) {
    // Opened from the path, apart from the context under test, so it sees committed rows and
    // nothing else.
    SessionFactory factory(crear_engine(ruta));
    auto ctx = factory.crear();
    std::vector<std::string> codigos;
    // Ordered by the number after the K: as text, K10 would come before K2 and the comparison with
    // primeros_codigos would fail.
    auto s = ctx->preparar("SELECT codigo_interno FROM productos ORDER BY CAST(substr(codigo_interno, 2) AS INTEGER)");
    while (s.siguiente()) codigos.push_back(s.texto(0));
    return codigos;
}

std::vector<std::string> primeros_codigos(int n) {
    std::vector<std::string> codigos;
    for (int i = 1; i <= n; ++i) codigos.push_back("K" + std::to_string(i));
    return codigos;
}

// The unit of work of the import whose n-th commit fails as SQLite's does: rolled back, then
// thrown.
class CommitQueFalla final : public IUnitOfWork {
  public:
    CommitQueFalla(IUnitOfWork& real, int falla_en) : real_(real), falla_en_(falla_en) {}
    void commit() override {
        // Counted before comparing, so falla_en starts at 1: with 2, the first commit goes through
        // and the second fails. Later ones go through again.
        if (++commits_ == falla_en_) {
            // Rolled back before throwing, so the context is left without an open transaction, as
            // the test then requires. Throwing alone would leave the group's rows pending.
            real_.rollback();
            throw ErrorBaseDatos("database or disk is full", 13);
        }
        real_.commit();
    }
    void rollback() override { real_.rollback(); }
    bool en_transaccion() const override { return real_.en_transaccion(); }
    void abrir_punto() override { real_.abrir_punto(); }
    void liberar_punto() override { real_.liberar_punto(); }
    void volver_al_punto() override { real_.volver_al_punto(); }

  private:
    IUnitOfWork& real_;
    int falla_en_;
    int commits_ = 0;
};

TEST_F(ImportadorProductosTest, UnCommitQueFallaTerminaLaImportacionSinPerderLoConfirmado) {
    Tienda& t = tienda;
    constexpr int LOTE = ImportadorProductosService::FILAS_POR_TRANSACCION;
    const std::string ruta = archivo("grande.xlsx");
    // Three groups: two full ones and one of 10 rows. The second commit fails, so the third group
    // must not be tried.
    exportar_productos(ruta, filas_numeradas(2 * LOTE + 10));
    CommitQueFalla uow(t.uow, 2);
    ImportadorProductosService servicio{t.productos, t.rubros, t.marcas,      t.proveedores,
                                        t.reader,    t.writer, t.autorizador, uow};
    int avance = 0;
    // The second group starts at sheet row LOTE + 2 (the first row is the header).
    EXPECT_EQ(test::mensaje_de<DomainError>([&] {
                  servicio.importar_desde_excel(ruta, t.importador,
                                                [&](int fila, int) { avance = fila; });
              }),
              "No se pudo guardar la importación desde la fila " + std::to_string(LOTE + 2) +
                  ": database or disk is full");
    EXPECT_EQ(avance, 2 * LOTE - 1);  // the commit after row 2 * LOTE failed
    EXPECT_FALSE(t.ctx->en_transaccion());
    EXPECT_EQ(codigos_guardados(t.base.ruta()), primeros_codigos(LOTE));

    // Imported again without the failure, everything is there once.
    const auto resultado = t.servicio.importar_desde_excel(ruta, t.importador);
    // The first LOTE rows were committed before the failure and so are updated now; the other LOTE
    // + 10 are created. Together they make the 2 * LOTE + 10 rows of the sheet, without repeats.
    EXPECT_EQ(resultado.creados, LOTE + 10);
    EXPECT_EQ(resultado.actualizados, LOTE);
    EXPECT_EQ(codigos_guardados(t.base.ruta()), primeros_codigos(2 * LOTE + 10));
}

// A process importing a large sheet, killed in the middle of a group of rows: the file is
// whole, and holds every committed group and nothing of the one in progress.
TEST_F(ImportadorProductosTest, UnProcesoMatadoDuranteLaImportacionDejaLaBaseEnteraYSinFilasAMedias) {
    constexpr int LOTE = ImportadorProductosService::FILAS_POR_TRANSACCION;
    constexpr int FILAS = 4 * LOTE;
    const std::string ruta_base = tienda.base.ruta();
    const Usuario usuario = tienda.importador;
    const std::string hoja = archivo("grande.xlsx");
    exportar_productos(hoja, filas_numeradas(FILAS));
    // Two places to stop: halfway through the second group, and one row after the third commit.
    // With groups of 100 rows that would be rows 150 and 301, leaving at least 100 and 300 stored.
    for (const int matar_en : {LOTE + LOTE / 2, 3 * LOTE + 1}) {
        SCOPED_TRACE(matar_en);
        {  // each round starts from an empty catalogue
            auto ctx = tienda.base.contexto();
            // Without this, rows of the first round would be updated in the second and would count
            // as stored even if its own groups were lost.
            ctx->ejecutar_script("DELETE FROM productos");
            ctx->commit();
        }
        int tubo[2];
        ASSERT_EQ(pipe(tubo), 0);
        // The child opens its own connection instead of using the parent's: SQLite connections
        // must not be carried across a fork. Unless killed it leaves by _exit, so its copies of
        // the parent's objects and of gtest's state are not torn down a second time.
        const pid_t hijo = fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            close(tubo[0]);
            try {
                SessionFactory factory(crear_engine(ruta_base));
                auto ctx = factory.crear();
                SqlProductoRepository productos(*ctx);
                SqlRubroRepository rubros(*ctx);
                SqlMarcaRepository marcas(*ctx);
                SqlProveedorRepository proveedores(*ctx);
                SqlAutorizacionRepository autorizacion(*ctx);
                Autorizador autorizador(autorizacion);
                SqlUnitOfWork uow(*ctx);
                ExcelProductosReader reader;
                ExcelProductosWriter writer;
                ImportadorProductosService servicio{productos, rubros, marcas,      proveedores,
                                                    reader,    writer, autorizador, uow};
                // Each row number goes down the pipe as a line of text, which is how the parent
                // knows how far the import has got. A short or failed write ends the child with
                // code 2.
                servicio.importar_desde_excel(hoja, usuario, [&](int fila, int) {
                    const std::string linea = std::to_string(fila) + "\n";
                    if (write(tubo[1], linea.data(), linea.size()) != static_cast<ssize_t>(linea.size()))
                        _exit(2);
                });
                // If the import ends before the signal arrives, the child waits here, so death by
                // signal is the expected end in either case. Exit codes 1, 2 and 3 tell the other
                // ends apart.
                pause();  // killed here at the latest
            } catch (...) {
                _exit(1);
            }
            _exit(3);
        }
        // The parent's copy of the write end has to be closed: while it is open, read would never
        // report end of file, and the loop would hang if the child died early.
        close(tubo[1]);
        int visto = 0;
        std::string pendiente;
        char bufer[4096];
        while (visto < matar_en) {
            const ssize_t n = read(tubo[0], bufer, sizeof bufer);
            if (n <= 0) break;
            pendiente.append(bufer, static_cast<size_t>(n));
            // A read can end in the middle of a number, so just the part up to the last line break
            // is used and the rest waits in pendiente. After "149", a line break and "15", visto
            // is 149 and "15" stays until its own line break arrives. One read may bring many
            // lines, so visto can pass matar_en.
            for (size_t fin; (fin = pendiente.find('\n')) != std::string::npos; pendiente.erase(0, fin + 1))
                visto = std::stoi(pendiente.substr(0, fin));
        }
        // SIGKILL can't be caught, so the child gets no chance to roll back or close the file.
        kill(hijo, SIGKILL);
        int estado = 0;
        // Waits for the child's end before the database is opened, so that its file locks are gone
        // and no more rows can be stored during the checks.
        waitpid(hijo, &estado, 0);
        close(tubo[0]);
        ASSERT_TRUE(WIFSIGNALED(estado)) << "the child stopped by itself: " << WEXITSTATUS(estado);
        ASSERT_GE(visto, matar_en);

        {
            SessionFactory factory(crear_engine(ruta_base));
            auto ctx = factory.crear();
            // integrity_check answers with the single row "ok" when it finds nothing wrong. Access
            // by a new connection is also what makes SQLite recover from whatever the killed
            // process left unfinished.
            auto s = ctx->preparar("PRAGMA integrity_check");
            ASSERT_TRUE(s.siguiente());
            EXPECT_EQ(s.texto(0), "ok");
        }
        // Progress is shown after a group's commit: what was seen is stored, and the rows
        // stored are whole groups (or all of them), the first ones of the sheet.
        const auto codigos = codigos_guardados(ruta_base);
        const int guardadas = static_cast<int>(codigos.size());
        // Integer division rounds down to whole groups: with 100 per group, having seen row 150
        // requires 100 stored rows. More may be stored, as the child can be ahead of what the
        // parent has read.
        EXPECT_GE(guardadas, visto / LOTE * LOTE);
        EXPECT_TRUE(guardadas % LOTE == 0 || guardadas == FILAS) << guardadas;
        EXPECT_EQ(codigos, primeros_codigos(guardadas));
    }
}

}  // namespace
}  // namespace varnel::pruebas
