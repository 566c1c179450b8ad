/*
 * Checks the Excel product reader through a table of small workbooks, each written to disk, read
 * back and compared as text. Simple sheets go through libxlsxwriter in con_xlsxwriter; where the
 * exact XML matters, partes_de builds the package parts as strings and zip_con packs them. A
 * single test runs each entry of casos(): its escribir callback creates the file, the reader loads
 * it, and resumen turns each row into one line. An entry expects either those lines or the start
 * of a DatosInvalidosError message.
 */
#include "infrastructure/importacion/excel_productos_reader.h"

#include <zip.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "domain/exceptions/errores.h"
#include "support/carpeta_temporal.h"

namespace varnel::pruebas {
namespace {

// A cell written by libxlsxwriter: a text or a number.
using Celda = std::variant<std::monostate, std::string, double>;
// Zero-based row -> cells from column A.
using Hoja = std::map<int, std::vector<Celda>>;

// A monostate cell writes nothing, which leaves a gap in the row. The helper returns void because
// ASSERT needs that, and a failed ASSERT leaves just this function, so the caller goes on.
void con_xlsxwriter(const std::string& ruta, const Hoja& hoja) {
    lxw_workbook* libro = workbook_new(ruta.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(libro, "Productos");
    for (const auto& [fila, celdas] : hoja) {
        for (std::size_t c = 0; c < celdas.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            if (const auto* t = std::get_if<std::string>(&celdas[c]))
                worksheet_write_string(ws, static_cast<lxw_row_t>(fila), col, t->c_str(), nullptr);
            else if (const auto* n = std::get_if<double>(&celdas[c]))
                worksheet_write_number(ws, static_cast<lxw_row_t>(fila), col, *n, nullptr);
        }
    }
    ASSERT_EQ(workbook_close(libro), LXW_NO_ERROR);
}

// libzip reads the contents when the archive is closed, not when they are added, so partes must
// outlive zip_close. It does even when a caller passes a temporary, which lasts until this call
// has returned.
void zip_con(const std::string& ruta, const std::map<std::string, std::string>& partes) {
    int error = 0;
    zip_t* zip = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& [nombre, contenido] : partes) {
        zip_source_t* fuente = zip_source_buffer(zip, contenido.data(), contenido.size(), 0);
        ASSERT_GE(zip_file_add(zip, nombre.c_str(), fuente, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// Starts with a space because it is appended straight after a tag name such as worksheet or sst.
const std::string NS =
    R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
const std::string REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A workbook zipped by hand: the package and workbook parts, one worksheet per entry of
// `hojas` (its sheetData content), shared strings when given; `extra` adds or replaces parts.
std::map<std::string, std::string> partes_de(const std::vector<std::string>& hojas,
                                             const std::vector<std::string>& compartidas = {},
                                             const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> p;
    p["[Content_Types].xml"] =
        R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
    p["_rels/.rels"] =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type=")" +
        REL + R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    std::string sheets;
    std::string rels;
    // Sheet numbers start at 1: the first entry gets sheetId 1, relationship rId1 and the part
    // xl/worksheets/sheet1.xml. The same n links the three, so a change to one must reach the
    // others.
    for (std::size_t i = 0; i < hojas.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        sheets +=
            R"(<sheet name="Hoja)" + n + R"(" sheetId=")" + n + R"(" r:id="rId)" + n + R"("/>)";
        rels += R"(<Relationship Id="rId)" + n + R"(" Type=")" + REL +
                R"(worksheet" Target="worksheets/sheet)" + n + R"(.xml"/>)";
        p["xl/worksheets/sheet" + n + ".xml"] =
            R"(<?xml version="1.0" encoding="UTF-8"?><worksheet)" + NS + "><sheetData>" + hojas[i] +
            "</sheetData></worksheet>";
    }
    if (!compartidas.empty()) {
        rels += R"(<Relationship Id="rIdS" Type=")" + REL +
                R"(sharedStrings" Target="sharedStrings.xml"/>)";
        std::string sst;
        // Each entry is the inner XML of an si element, so it may hold rich text runs; its
        // position, from 0, is the index that cells refer to.
        for (const auto& s : compartidas) sst += "<si>" + s + "</si>";
        p["xl/sharedStrings.xml"] = "<sst" + NS + ">" + sst + "</sst>";
    }
    p["xl/workbook.xml"] = "<workbook" + NS + "><sheets>" + sheets + "</sheets></workbook>";
    p["xl/_rels/workbook.xml.rels"] =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
        rels + "</Relationships>";
    for (const auto& [nombre, contenido] : extra) p[nombre] = contenido;
    return p;
}

// An inline-string cell.
std::string is(const std::string& ref, const std::string& texto) {
    // The text goes in unescaped, which lets a case put an entity reference such as &b; in a cell.
    return R"(<c r=")" + ref + R"(" t="inlineStr"><is><t>)" + texto + "</t></is></c>";
}
// The value is passed as text so the XML keeps its exact spelling, for example 0001 or 1.89E3.
// With no t attribute the cell is numeric.
std::string num(const std::string& ref, const std::string& valor) {
    return R"(<c r=")" + ref + R"("><v>)" + valor + "</v></c>";
}
// Row 1 with the required headers in A..D as inline strings, then `mas` cells.
std::string encabezado(const std::string& mas = "") {
    return R"(<row r="1">)" + is("A1", "*Codigo") + is("B1", "*Descripcion") + is("C1", "*Costo") +
           is("D1", "*Precio de Venta") + mas + "</row>";
}

// The fields of a row that differ from an empty row's, in column order.
std::string resumen(const FilaProductoExcel& f) {
    // Gives for example "2 cod=A1 nom=Yerba costo=1800.25 precio=2500". costo and precio are
    // optional, so a stored zero would still print; stock, IVA and discount limit are left out at
    // zero, so an explicit 0 looks the same as an absent cell.
    std::string r = std::to_string(f.numero_fila);
    auto texto = [&](const char* nombre, const std::optional<std::string>& v) {
        if (v) r += std::string(" ") + nombre + "=" + *v;
    };
    auto numero = [&](const char* nombre, const std::optional<Decimal>& v) {
        if (v) r += std::string(" ") + nombre + "=" + v->to_string();
    };
    if (!f.codigo_interno.empty()) r += " cod=" + f.codigo_interno;
    if (!f.nombre.empty()) r += " nom=" + f.nombre;
    texto("cb", f.codigo_barras);
    texto("cb2", f.codigo_barras_2);
    texto("cb3", f.codigo_barras_3);
    texto("fam", f.familia);
    texto("rub", f.rubro);
    texto("mar", f.marca);
    texto("prov", f.proveedor);
    numero("costo", f.costo);
    numero("precio", f.precio_venta);
    if (!f.stock_minimo.es_cero()) numero("smin", f.stock_minimo);
    if (!f.alicuota_iva.es_cero()) numero("iva", f.alicuota_iva);
    if (!f.tope_descuento.es_cero()) numero("tope", f.tope_descuento);
    if (f.es_pesable) r += " pesable";
    if (!f.activo) r += " inactivo";
    return r;
}

// One workbook and what reading it must give. With both filas and error empty, the case expects a
// successful read with no rows.
struct CasoLectura {
    const char* nombre;
    std::function<void(const std::string&)> escribir;
    std::vector<std::string> filas;  // resumen of each row read
    std::string error;               // DatosInvalidosError expected instead (prefix)
    // The cases that set it give first the largest inflated size of a part in bytes, then the
    // largest number of parts.
    LimitesLibroExcel limites = {};
};

std::vector<CasoLectura> casos() {
    using S = std::string;
    return {
        {"encabezados en otro orden, con espacios y una columna ajena",
         [](const S& r) {
             // Columns are found by header text after trimming, so the swapped price and cost
             // still land in their own fields and Notas is ignored.
             con_xlsxwriter(r, {{0,
                                 {S("  *Codigo "), S("*Descripcion"), S("Notas"),
                                  S("*Precio de Venta"), S("*Costo")}},
                                {1, {S("A1"), S("Yerba"), S("nada"), 2500.0, 1800.25}}});
         },
         {"2 cod=A1 nom=Yerba costo=1800.25 precio=2500"},
         ""},
        {"un encabezado con tilde o en minúsculas no cuenta",
         [](const S& r) {
             // The match is exact apart from outer spaces: neither *Código nor *codigo stands for
             // *Codigo, which is therefore reported as missing.
             con_xlsxwriter(r, {{0,
                                 {S("*Código"), S("*codigo"), S("*Descripcion"), S("*Costo"),
                                  S("*Precio de Venta")}},
                                {1, {S("1"), S("1"), S("x"), 1.0, 1.0}}});
         },
         {},
         "Faltan columnas obligatorias en el Excel: *Codigo"},
        {"faltan todas: se nombran en su orden",
         [](const S& r) {
             con_xlsxwriter(r, {{0, {S("Precio"), S("Marca")}}});
         },
         {},
         "Faltan columnas obligatorias en el Excel: *Codigo, *Descripcion, *Costo, *Precio de "
         "Venta"},
        {"solo el encabezado: ninguna fila",
         [](const S& r) {
             // A header with no data is a valid empty import, unlike the sheet with no rows at all
             // further down, which is an error.
             con_xlsxwriter(
                 r, {{0, {S("*Codigo"), S("*Descripcion"), S("*Costo"), S("*Precio de Venta")}}});
         },
         {},
         ""},
        {"filas vacías se saltean y las demás conservan su número",
         [](const S& r) {
             // Keys are zero-based, so 3 and 6 are Excel rows 4 and 7. Row 7 has just the text
             // Suelto in the price column: it is not empty, so it is kept, but the text is no
             // number and no price is set, which leaves the summary "7".
             con_xlsxwriter(
                 r, {{0, {S("*Codigo"), S("*Descripcion"), S("*Costo"), S("*Precio de Venta")}},
                     {3, {S("7"), S("Pan")}},
                     {6, {std::monostate{}, std::monostate{}, std::monostate{}, S("Suelto")}}});
         },
         {"4 cod=7 nom=Pan", "7"},
         ""},
        {"decimales con coma, miles y porcentajes; sí y no con sus valores por defecto",
         [](const S& r) {
             // In row 2, 1,5 reads as 1.5, but 1.234,56, 21% and abc are not taken as numbers: the
             // price stays unset, and IVA and discount stay at zero. In row 3, .5 and 10,5 give
             // 0.5 and 10.5. Pesable is set by a trimmed s or S, so SI in row 4 leaves it off; an
             // empty Activo means active, while No and N turn it off.
             con_xlsxwriter(
                 r,
                 {{0,
                   {S("*Codigo"), S("*Descripcion"), S("*Costo"), S("*Precio de Venta"), S("IVA"),
                    S("Stock Minimo"), S("Tope de Descuento"), S("Pesable"), S("Activo")}},
                  {1,
                   {S("1"), S("a"), S("1,5"), S("1.234,56"), S("21%"), S(" 2.5 "), S("abc"),
                    std::monostate{}, std::monostate{}}},
                  {2, {S("2"), S("b"), S(".5"), S("-3"), S("10,5"), 0.0, 12.0, S("s"), S("s")}},
                  {3, {S("3"), S("c"), S("1e2"), 7.0, 21.0, 1.0, 1.0, S("SI"), S("No")}},
                  {4, {S("4"), S("d"), 1.0, 1.0, 0.0, 0.0, 0.0, S(" S "), S("N")}}});
         },
         {"2 cod=1 nom=a costo=1.5 smin=2.5",
          "3 cod=2 nom=b costo=0.5 precio=-3 iva=10.5 tope=12 pesable",
          "4 cod=3 nom=c costo=100 precio=7 smin=1 iva=21 tope=1 inactivo",
          "5 cod=4 nom=d costo=1 precio=1 pesable inactivo"},
         ""},
        {"Marca repetida: vale la columna de más a la derecha",
         [](const S& r) {
             // The right-hand column wins even when its cell is empty: the last row has Sola on
             // the left and nothing on the right, and its marca stays unset.
             con_xlsxwriter(r, {{0,
                                 {S("Marca"), S("*Codigo"), S("*Descripcion"), S("*Costo"),
                                  S("*Precio de Venta"), S("Marca")}},
                                {1, {S("Izquierda"), S("1"), S("a"), 1.0, 2.0, S("Derecha")}},
                                {2, {S("Sola"), S("2"), S("b"), 1.0, 2.0}}});
         },
         {"2 cod=1 nom=a mar=Derecha costo=1 precio=2", "3 cod=2 nom=b costo=1 precio=2"},
         ""},
        {"números como texto decimal llano: enteros sin punto y sin exponente",
         [](const S& r) {
             // Written as raw XML to control the digits. 0001 becomes 1 and 1.5E+20 is spelled out
             // in full, while the 24-digit barcode keeps each digit, more than a double can carry.
             // 1234567890123.4567 ends in .4568 because the nearest double is about .456787, which
             // rounds that way at 17 significant digits. -0.0 counts as zero and so is not shown.
             zip_con(
                 r,
                 partes_de({encabezado(is("E1", "Codigo de Barras") + is("F1", "Stock Minimo")) +
                            R"(<row r="2">)" + num("A2", "0001") + is("B2", "Coca") +
                            num("C2", "1200.5") + num("D2", "1.89E3") + num("E2", "7790895000782") +
                            num("F2", "0.10000000000000001") + "</row>" + R"(<row r="3">)" +
                            num("A3", "1.5E+20") + is("B3", "Grande") + num("C3", "1.0") +
                            num("D3", "2.5E-3") + num("E3", "123456789012345678901234") +
                            num("F3", "-0.0") + "</row>" + R"(<row r="4">)" +
                            num("A4", "0012.50") + is("B4", "Fracciones") +
                            num("C4", "123456789012.345") + num("D4", "1234567890123.4567") +
                            num("E4", "-000.250") +
                            num("F4", "0.1000000000000000055511151231257827") + "</row>"}));
         },
         {"2 cod=1 nom=Coca cb=7790895000782 costo=1200.5 precio=1890 smin=0.1",
          "3 cod=150000000000000000000 nom=Grande cb=123456789012345678901234 costo=1 "
          "precio=0.0025",
          "4 cod=12.5 nom=Fracciones cb=-0.25 costo=123456789012.345 precio=1234567890123.4568 "
          "smin=0.1"},
         ""},
        {"textos compartidos con formato, en línea, fórmulas y lógicos",
         [](const S& r) {
             // Row 2 takes the stored results of its formulas, 2 and 10, and joins the inline runs
             // Coca and -Cola with the trailing space trimmed. A logical 1 does not count as S, so
             // Pesable stays off. In row 3 a formula with no stored value and an error cell both
             // leave their field unset.
             const std::string hoja =
                 R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
                 R"(<c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c><c r="E1" t="s"><v>4</v></c>)"
                 R"(<c r="F1" t="s"><v>5</v></c></row>)"
                 R"(<row r="2"><c r="A2" t="s"><v>6</v></c><c r="B2" t="s"><v>7</v></c>)"
                 R"(<c r="C2"><f>1+1</f><v>2</v></c><c r="D2" t="str"><f>"1"&amp;"0"</f><v>10</v></c>)"
                 R"(<c r="E2" t="b"><v>1</v></c><c r="F2" t="inlineStr"><is><r><t>Coca</t></r><r><t xml:space="preserve">-Cola </t></r></is></c></row>)"
                 R"(<row r="3"><c r="A3" t="inlineStr"><is><t>X</t></is></c><c r="B3" t="s"><v>8</v></c>)"
                 R"(<c r="C3"><f>A1*2</f></c><c r="D3" t="e"><v>#N/A</v></c><c r="E3" t="b"><v>0</v></c>)"
                 R"(<c r="F3" t="s"><v>9</v></c></row>)";
             // Entry 1 joins two runs into *Descripcion, entry 6 must drop its phonetic text and
             // give S-1, entry 8 is blank and leaves the name empty, and entry 9 keeps the CDATA
             // characters as they are.
             zip_con(
                 r,
                 partes_de(
                     {hoja},
                     {"<t>*Codigo</t>", "<r><t>*Desc</t></r><r><rPr><b/></rPr><t>ripcion</t></r>",
                      "<t>*Costo</t>", "<t>*Precio de Venta</t>", "<t>Pesable</t>", "<t>Marca</t>",
                      "<t>S-1</t><rPh sb=\"0\" eb=\"1\"><t>fonetico</t></rPh>",
                      "<t>Caf&#233; &amp; t&#xE9;</t>", "<t xml:space=\"preserve\">  </t>",
                      "<t><![CDATA[A&B <1>]]></t>"}));
         },
         {"2 cod=S-1 nom=Café & té mar=Coca-Cola costo=2 precio=10", "3 cod=X mar=A&B <1>"},
         ""},
        {"celdas sin referencia siguen a la anterior; una fila corta lee vacío lo que falta",
         [](const S& r) {
             // The first data row has no r and follows row 1, so it is row 2 and its cells fill A
             // to E. The next one becomes row 3 with just B3. Row 9 sets its own number, and its
             // second cell follows A9 into column B. Rows without column E keep activo at its
             // default.
             zip_con(
                 r,
                 partes_de(
                     {encabezado(is("E1", "Activo")) +
                      R"(<row><c t="inlineStr"><is><t>1</t></is></c><c t="inlineStr"><is><t>a</t></is></c>)"
                      R"(<c><v>3</v></c><c><v>4</v></c><c t="inlineStr"><is><t>N</t></is></c></row>)"
                      R"(<row><c r="B3" t="inlineStr"><is><t>b</t></is></c></row>)"
                      R"(<row r="9"><c r="A9"><v>9</v></c><c><v>8</v></c></row>)"}));
         },
         {"2 cod=1 nom=a costo=3 precio=4 inactivo", "3 nom=b", "9 cod=9 nom=8"},
         ""},
        {"la primera hoja en el orden de las pestañas, aunque otra esté activa",
         [](const S& r) {
             auto p = partes_de({encabezado() + R"(<row r="2">)" + is("A2", "otra") + "</row>",
                                 encabezado() + R"(<row r="2">)" + is("A2", "primera") + "</row>"});
             // Lists rId2 before rId1, making sheet2.xml the first tab, while activeTab, counted
             // from 0, selects the second. Neither the part's file name, the sheetId nor the
             // active tab may decide which sheet is read.
             p["xl/workbook.xml"] =
                 "<workbook" + NS +
                 R"(><bookViews><workbookView activeTab="1"/></bookViews><sheets>)"
                 R"(<sheet name="B" sheetId="2" r:id="rId2"/><sheet name="A" sheetId="1" r:id="rId1"/>)"
                 "</sheets></workbook>";
             zip_con(r, p);
         },
         {"2 cod=primera"},
         ""},
        {"un archivo que no es un libro",
         [](const S& r) { escribir_archivo(r, "*Codigo;*Descripcion\n1;a\n"); },
         {},
         "No se pudo abrir el archivo Excel: no es un libro de Excel (.xlsx)"},
        {"un archivo que no existe",
         [](const S&) {},
         {},
         "No se pudo abrir el archivo Excel: el archivo no existe"},
        {"falta la hoja",
         [](const S& r) {
             auto p = partes_de({encabezado()});
             // The relationship to the sheet stays in place, so the workbook still names a part
             // that the package no longer holds.
             p.erase("xl/worksheets/sheet1.xml");
             zip_con(r, p);
         },
         {},
         "No se pudo abrir el archivo Excel: falta la parte xl/worksheets/sheet1.xml"},
        {"XML roto",
         [](const S& r) { zip_con(r, partes_de({encabezado() + "<row r=\"2\"><c r=\"A2\">"})); },
         {},
         "No se pudo abrir el archivo Excel: la parte xl/worksheets/sheet1.xml no es XML válido"},
        {"un tipo de documento con entidades se rechaza sin expandirlas",
         [](const S& r) {
             auto p = partes_de({""});
             // Expanded, b would be four copies of a, 40 characters. The expected error concerns
             // the DOCTYPE itself, however small its entities are.
             p["xl/worksheets/sheet1.xml"] =
                 R"(<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>)"
                 "<worksheet" +
                 NS + "><sheetData>" + encabezado() + R"(<row r="2">)" + is("A2", "&b;") +
                 "</row></sheetData></worksheet>";
             zip_con(r, p);
         },
         {},
         "No se pudo abrir el archivo Excel: la parte xl/worksheets/sheet1.xml declara un tipo de "
         "documento"},
        {"una parte que se infla más allá del límite",
         [](const S& r) {
             // 3 MiB of one letter compress to very little, so the 1 MiB limit has to apply to the
             // inflated size, not to the size inside the zip.
             zip_con(r, partes_de({encabezado() + "<row r=\"2\">" +
                                   is("A2", std::string(3 * 1024 * 1024, 'x')) + "</row>"}));
         },
         {},
         "No se pudo abrir el archivo Excel: la parte xl/worksheets/sheet1.xml supera el tamaño "
         "máximo admitido (1 MB)",
         {1024 * 1024, 100}},
        {"demasiadas partes",
         [](const S& r) {
             auto p = partes_de({encabezado()});
             // partes_de gives 5 parts here, so 20 more make 25, over the limit of 20.
             for (int i = 0; i < 20; ++i) p["xl/media/imagen" + std::to_string(i) + ".png"] = "x";
             zip_con(r, p);
         },
         {},
         "No se pudo abrir el archivo Excel: el archivo tiene más de 20 partes",
         {1024 * 1024, 20}},
        {"una hoja sin filas",
         [](const S& r) { zip_con(r, partes_de({""})); },
         {},
         "El archivo Excel está vacío"},
        {"un texto compartido que no existe",
         [](const S& r) {
             zip_con(r,
                     partes_de({R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)"}, {"<t>a</t>"}));
         },
         {},
         "No se pudo abrir el archivo Excel: la celda A1 nombra un texto compartido que no existe"},
    };
}

TEST(ExcelProductosReaderTest, LeeCadaLibroComoCorresponde) {
    for (const auto& caso : casos()) {
        SCOPED_TRACE(caso.nombre);
        // A new folder for each case: the missing-file case writes nothing and relies on no
        // earlier productos.xlsx being there.
        CarpetaTemporal carpeta;
        const std::string ruta = (carpeta / "productos.xlsx").string();
        caso.escribir(ruta);
        ExcelProductosReader reader(caso.limites);
        try {
            std::vector<std::string> leidas;
            for (const auto& f : reader.leer(ruta)) leidas.push_back(resumen(f));
            EXPECT_EQ(caso.error, "") << "sin error";
            EXPECT_EQ(leidas, caso.filas);
        } catch (const DatosInvalidosError& e) {
            // Catches a throw in a case that expected rows. An exception of another type is not
            // caught here and would end the test with the remaining cases unrun.
            EXPECT_NE(caso.error, "") << e.what();
            // Compares just the start, so a case may leave out the end of a message; substr clamps
            // when the message is shorter.
            EXPECT_EQ(std::string(e.what()).substr(0, caso.error.size()), caso.error) << e.what();
        }
    }
}

}  // namespace
}  // namespace varnel::pruebas
