/*
 * Checks the workbooks that generar_plantilla and exportar_productos write, from two sides.
 * Reading them back with ExcelProductosReader shows that the values survive; opening the zip with
 * parte and parsing the sheet with hoja_de shows how they were stored: cell types, styles and
 * column widths. The last test covers failed writes, comparing the folder's content and the exact
 * error text.
 */
#include "infrastructure/importacion/excel_productos_writer.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "domain/exceptions/errores.h"
#include "infrastructure/importacion/excel_productos_reader.h"
#include "support/carpeta_temporal.h"
#include "support/mensaje_de.h"

namespace varnel::pruebas {
namespace {

// An archive that does not open and a part that is not in it both give an empty string, so the
// caller's own assertions report the failure.
std::string parte(const std::string& ruta, const std::string& nombre) {
    int error = 0;
    zip_t* zip = zip_open(ruta.c_str(), ZIP_RDONLY, &error);
    if (zip == nullptr) return "";
    std::string r;
    if (zip_file_t* f = zip_fopen(zip, nombre.c_str(), 0)) {
        char bloque[4096];
        zip_int64_t n = 0;
        while ((n = zip_fread(f, bloque, sizeof bloque)) > 0)
            r.append(bloque, static_cast<std::size_t>(n));
        zip_fclose(f);
    }
    // Nothing was changed, so the archive is closed without writing.
    zip_discard(zip);
    return r;
}

// The worksheet as its cells: reference -> (type attribute, style attribute, value), and the
// column widths as stored.
struct HojaEscrita {
    std::map<std::string, std::vector<std::string>> celdas;
    std::vector<std::string> anchos;
    int filas = 0;
};

HojaEscrita hoja_de(const std::string& ruta) {
    HojaEscrita h;
    pugi::xml_document doc;
    doc.load_string(parte(ruta, "xl/worksheets/sheet1.xml").c_str());
    for (const auto& col : doc.child("worksheet").child("cols").children("col"))
        h.anchos.push_back(col.attribute("width").value());
    for (const auto& fila : doc.child("worksheet").child("sheetData").children("row")) {
        ++h.filas;
        // pugixml gives an empty string for a missing attribute, which is how a plain number cell
        // ends up with an empty type.
        for (const auto& c : fila.children("c"))
            h.celdas[c.attribute("r").value()] = {c.attribute("t").value(),
                                                  c.attribute("s").value(), c.child_value("v")};
    }
    return h;
}

// Excel's stored width for a column `caracteres` wide (7-pixel digits, 5 pixels of padding).
std::string ancho_guardado(int caracteres) {
    // For 9 characters: 9 * 7 + 5 = 68 pixels, 68 / 7 * 256 = 2486.86, cut to 2486, and 2486 / 256
    // = 9.7109375. The cast must truncate, since rounding would give 2487 and another width.
    const double ancho = static_cast<int>((caracteres * 7 + 5) / 7.0 * 256) / 256.0;
    std::ostringstream s;
    s << std::setprecision(12) << ancho;
    return s.str();
}

TEST(ExcelProductosWriterTest, LaPlantillaTieneLaFilaDeEjemploConSusTiposYAnchos) {
    CarpetaTemporal carpeta;
    const std::string ruta = (carpeta / "plantilla.xlsx").string();
    generar_plantilla(ruta);

    const auto filas = ExcelProductosReader().leer(ruta);
    ASSERT_EQ(filas.size(), 1u);
    const auto& f = filas[0];
    EXPECT_EQ(f.numero_fila, 2);
    EXPECT_EQ(f.codigo_interno, "0001");
    EXPECT_EQ(f.nombre, "Coca Cola 1.5L");
    EXPECT_EQ(f.codigo_barras_3, "7790895000805");
    EXPECT_EQ(f.familia, "Bebidas");
    EXPECT_EQ(f.rubro, "Gaseosas");
    EXPECT_EQ(f.marca, "Coca-Cola");
    EXPECT_EQ(f.proveedor, "Distribuidora Sur");
    EXPECT_EQ(f.costo->to_string(), "1200.5");
    EXPECT_EQ(f.precio_venta->to_string(), "1890");
    EXPECT_EQ(f.alicuota_iva, Decimal(21));
    EXPECT_EQ(f.tope_descuento, Decimal(10));
    EXPECT_FALSE(f.es_pesable);
    EXPECT_TRUE(f.activo);

    EXPECT_NE(parte(ruta, "xl/workbook.xml").find(R"(name="Productos")"), std::string::npos);
    // The 16 expected in A2 below is an index, not the code itself: the sixteen headers take
    // shared strings 0 to 15, and 0001 comes next.
    const auto hoja = hoja_de(ruta);
    EXPECT_EQ(hoja.filas, 2);
    // Texts are shared-string cells, numbers plain ones; the header's style is the bold one.
    EXPECT_EQ(hoja.celdas.at("A2"), (std::vector<std::string>{"s", "", "16"}));
    EXPECT_EQ(hoja.celdas.at("J2"), (std::vector<std::string>{"", "", "1200.5"}));
    EXPECT_EQ(hoja.celdas.at("K2"), (std::vector<std::string>{"", "", "1890"}));
    EXPECT_EQ(hoja.celdas.at("A1")[1], "1");
    EXPECT_NE(parte(ruta, "xl/styles.xml").find("<b/>"), std::string::npos);
    // One width per column, so index 9 is column J. The expected widths are the longest text in
    // the column plus 2: the 14 characters of Coca Cola 1.5L give 16.
    ASSERT_EQ(hoja.anchos.size(), 16u);
    EXPECT_EQ(hoja.anchos[0], ancho_guardado(9));   // "*Codigo"
    EXPECT_EQ(hoja.anchos[1], ancho_guardado(16));  // "Coca Cola 1.5L"
    EXPECT_EQ(hoja.anchos[9], ancho_guardado(8));   // "*Costo" beside "1200.5"
}

TEST(ExcelProductosWriterTest, LaExportacionEscribeCadaValorComoSuTipo) {
    CarpetaTemporal carpeta;
    const std::string ruta = (carpeta / "productos.xlsx").string();
    // Each row is a list of header and value pairs and may leave columns out; the header decides
    // the column, so *Costo lands in J and Stock Minimo in L.
    exportar_productos(ruta, {{{"*Codigo", std::string("ñandú-1")},
                               {"*Costo", Decimal("1200.50")},
                               {"Stock Minimo", int64_t{-3}}},
                              {{"*Descripcion", std::string("Solo nombre")},
                               {"Columna ajena", std::string("x")}}});
    const auto hoja = hoja_de(ruta);
    EXPECT_EQ(hoja.filas, 3);
    // The number is stored as 1200.5, yet the width checked below counts 1200.50, 7 characters
    // plus 2.
    EXPECT_EQ(hoja.celdas.at("J2"), (std::vector<std::string>{"", "", "1200.5"}));
    EXPECT_EQ(hoja.celdas.at("L2"), (std::vector<std::string>{"", "", "-3"}));
    EXPECT_EQ(hoja.celdas.count("A3"), 0u);          // an empty text leaves the cell out
    EXPECT_EQ(hoja.anchos[0], ancho_guardado(9));    // "ñandú-1" counts 7 characters
    EXPECT_EQ(hoja.anchos[9], ancho_guardado(9));    // "1200.50"
    EXPECT_EQ(hoja.anchos[11], ancho_guardado(14));  // "Stock Minimo"

    // Overwrites the previous export; with no products just the header row remains, and the reader
    // must take that as an empty list.
    exportar_productos(ruta, {});
    EXPECT_EQ(hoja_de(ruta).filas, 1);
    EXPECT_TRUE(ExcelProductosReader().leer(ruta).empty());
}

// A file that cannot be written leaves nothing behind and whatever was there untouched.
TEST(ExcelProductosWriterTest, UnArchivoQueNoSePuedeEscribirNoDejaNadaAMedias) {
    CarpetaTemporal carpeta;
    // Takes a snapshot of the folder as name:content entries. They are sorted because
    // directory_iterator gives no fixed order, and a leftover temporary file would show up as an
    // extra entry.
    auto contenido = [&] {
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(carpeta.ruta()))
            r.push_back(e.path().filename().string() + ":" + leer_archivo(e.path()));
        std::sort(r.begin(), r.end());
        return r;
    };
    const std::string sin_carpeta = (carpeta / "no-existe" / "p.xlsx").string();
    EXPECT_EQ(test::mensaje_de<DatosInvalidosError>([&] { generar_plantilla(sin_carpeta); }),
              "No such file or directory: '" + sin_carpeta + "'");

    const std::string existente = (carpeta / "productos.xlsx").string();
    escribir_archivo(existente, "anterior");
    // The folder exists this time; 40000 characters are over the cell limit of 32,767, so the
    // content causes the failure, not the path.
    const std::string demasiado_largo(40000, 'x');
    EXPECT_EQ(test::mensaje_de<DatosInvalidosError>([&] {
                  exportar_productos(existente, {{{"*Descripcion", demasiado_largo}}});
              }),
              "String exceeds Excel's limit of 32,767 characters.: '" + existente + "'");
    EXPECT_EQ(contenido(), std::vector<std::string>{"productos.xlsx:anterior"});

    // A directory already holds the target name, so no file can be written there, and it must
    // still be present and unchanged afterwards.
    const std::filesystem::path carpeta_destino = carpeta / "carpeta.xlsx";
    std::filesystem::create_directory(carpeta_destino);
    EXPECT_EQ(
        test::mensaje_de<DatosInvalidosError>([&] { generar_plantilla(carpeta_destino.string()); }),
        "Is a directory: '" + carpeta_destino.string() + "'");
    EXPECT_EQ(contenido(), (std::vector<std::string>{"carpeta.xlsx:", "productos.xlsx:anterior"}));
}

}  // namespace
}  // namespace varnel::pruebas
