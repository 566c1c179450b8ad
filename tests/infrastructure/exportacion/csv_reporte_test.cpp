/*
 * Checks the CSV writer at two levels. First campo_csv runs on single texts, to pin down which
 * ones need quotes; then escribir_csv writes real files in a temporary folder, which leer reads
 * back for a byte-by-byte comparison. The last tests cover replacing an existing file and the
 * failures that must reach the caller as ErrorExportacion with nothing left on disk.
 */
#include "infrastructure/exportacion/csv_reporte.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

std::string leer(const std::filesystem::path& ruta) {
    // Binary mode keeps \r\n as stored; a text-mode read on Windows would turn it into \n and hide
    // the line endings under test.
    std::ifstream entrada(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
}

const std::string BOM = "\xEF\xBB\xBF";

TEST(CampoCsv, EntrecomillaSoloSeparadorComillasYFinesDeLinea) {
    const struct {
        const char* texto;
        const char* escrito;
    } casos[] = {
        {"", ""},
        {"$ 1.234,56", "$ 1.234,56"},
        {"Almacén Ñandú", "Almacén Ñandú"},
        {"Pérez; Hijos", "\"Pérez; Hijos\""},
        {"El \"Tano\"", "\"El \"\"Tano\"\"\""},
        {"dos\nlíneas", "\"dos\nlíneas\""},
        {"retorno\rsolo", "\"retorno\rsolo\""},
        {"'=SUMA(A1)", "'=SUMA(A1)"},
    };
    for (const auto& c : casos) EXPECT_EQ(campo_csv(c.texto), c.escrito) << c.texto;
}

TEST(EscribirCsv, BomEncabezadoFilasYCrlfTrasCadaLinea) {
    pruebas::CarpetaTemporal carpeta;
    const auto ruta = carpeta / "reporte.csv";
    escribir_csv(ruta, {"Producto", "Cantidad", "Monto total"},
                 {{"Café; molido", "3.000", "$ 1.234,56"}, {"Té \"verde\"", "1.500", ""}});
    // An empty last cell still gets its separator, so the second row ends in "1.500;" before the
    // CRLF.
    EXPECT_EQ(leer(ruta), BOM +
                              "Producto;Cantidad;Monto total\r\n"
                              "\"Café; molido\";3.000;$ 1.234,56\r\n"
                              "\"Té \"\"verde\"\"\";1.500;\r\n");
}

TEST(EscribirCsv, SinFilasQuedaElEncabezadoYReemplazaElArchivoEntero) {
    pruebas::CarpetaTemporal carpeta;
    const auto ruta = carpeta / "reporte.csv";
    { std::ofstream(ruta) << std::string(500, 'x'); }
    // The new content is only 16 bytes (3 of BOM, 11 of text, 2 of CRLF), so writing over the 500
    // old ones without truncating would leave a tail of x.
    escribir_csv(ruta, {"Fecha", "Total"}, {});
    EXPECT_EQ(leer(ruta), BOM + "Fecha;Total\r\n");
    EXPECT_FALSE(std::filesystem::exists(carpeta / "reporte.csv.parcial"));
}

TEST(EscribirCsv, UnaRutaInescribibleLlegaAlLlamadorSinDejarArchivo) {
    pruebas::CarpetaTemporal carpeta;
    const auto ruta = carpeta / "no-existe" / "reporte.csv";
    // The parent folder is missing, and the writer must report that, not create it.
    EXPECT_THROW(escribir_csv(ruta, {"Fecha"}, {{"x"}}), ErrorExportacion);
    EXPECT_FALSE(std::filesystem::exists(ruta));
    // A folder where the file should go: the rename fails and the partial file is removed.
    std::filesystem::create_directory(carpeta / "carpeta.csv");
    EXPECT_THROW(escribir_csv(carpeta / "carpeta.csv", {"Fecha"}, {{"x"}}), ErrorExportacion);
    EXPECT_FALSE(std::filesystem::exists(carpeta / "carpeta.csv.parcial"));
}

}  // namespace
}  // namespace varnel
