/*
 * Turns a list of purchases into a formatted spreadsheet. nuevo_libro_parcial opens a workbook
 * under a temporary name, exportar_compras fills it while recording the longest text of each
 * column, and cerrar_en_su_lugar writes it out and renames it. The first and last must receive the
 * same path, since both derive the temporary name from it. Until that last step a Libro guard owns
 * the workbook.
 */
#include "infrastructure/exportacion/exportar_compras.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "domain/etiquetas.h"
#include "infrastructure/exportacion/api_xlsxwriter.h"

namespace varnel {

namespace {

constexpr std::size_t ANCHO_MAXIMO = 40;

// Looks up the label by the state's text value; a state missing from the table shows that value
// itself.
std::string etiqueta_estado(EstadoCompra estado) {
    const std::string valor = to_string(estado);
    for (const auto& e : detalle_etiquetas::ESTADO_COMPRA)
        if (e.valor == valor) return std::string(e.etiqueta);
    return valor;
}

// Characters, not bytes, of UTF-8 text.
std::size_t caracteres(std::string_view texto) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out of the count: "Sí" has
    // three bytes but counts as 2.
    return static_cast<std::size_t>(
        std::count_if(texto.begin(), texto.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

double a_numero(const Dinero& d) { return d.monto().a_real(); }

// Closes the workbook on every path that leaves early.
struct Libro {
    lxw_workbook* libro;
    // Must be set before the workbook is handed to cerrar_en_su_lugar. workbook_close also frees
    // it, so a second close would use released memory.
    bool cerrado = false;
    ~Libro() {
        if (!cerrado && libro) xlsxwriter_api().workbook_close(libro);
    }
};

std::filesystem::path ruta_parcial(const std::filesystem::path& ruta) {
    std::filesystem::path temporal = ruta;
    temporal += ".parcial";
    return temporal;
}

}  // namespace

std::string afecta_stock_texto(const Compra& compra) {
    const bool con_producto =
        std::any_of(compra.items.begin(), compra.items.end(), [](const CompraDetalle& d) { return d.producto.has_value(); });
    return compra.afecta_stock && con_producto ? "Sí" : "No";
}

lxw_workbook* nuevo_libro_parcial(const std::filesystem::path& ruta) {
    const ApiXlsxwriter* api = nullptr;
    try {
        api = &xlsxwriter_api();
    } catch (const std::runtime_error& e) {
        // The loader's error is translated here, so the caller has one exception type to handle
        // for a missing library and for a failed creation.
        throw ErrorExportacion("No se pudo crear el archivo " + ruta.string() + ": " + e.what());
    }
    const ApiXlsxwriter& x = *api;
    std::error_code ignorado;
    std::filesystem::remove(ruta_parcial(ruta), ignorado);
    lxw_workbook* libro = x.workbook_new(ruta_parcial(ruta).string().c_str());
    if (!libro) throw ErrorExportacion("No se pudo crear el archivo " + ruta.string());
    return libro;
}

void cerrar_en_su_lugar(lxw_workbook* libro, const std::filesystem::path& ruta) {
    const ApiXlsxwriter& x = xlsxwriter_api();
    const std::filesystem::path temporal = ruta_parcial(ruta);
    std::error_code ignorado;
    // libxlsxwriter assembles the file on closing, so disk errors from the whole export appear
    // here. `libro` is not valid afterwards.
    const lxw_error error = x.workbook_close(libro);
    if (error != LXW_NO_ERROR) {
        std::filesystem::remove(temporal, ignorado);
        throw ErrorExportacion("No se pudo escribir " + ruta.string() + ": " + x.strerror(error));
    }
    std::error_code fallo;
    std::filesystem::rename(temporal, ruta, fallo);
    if (fallo) {
        std::filesystem::remove(temporal, ignorado);
        throw ErrorExportacion("No se pudo escribir " + ruta.string() + ": " + fallo.message());
    }
}

void exportar_compras(const std::filesystem::path& ruta, const std::vector<std::pair<Compra, std::string>>& compras) {
    Libro libro{nuevo_libro_parcial(ruta)};
    const ApiXlsxwriter& x = xlsxwriter_api();
    lxw_worksheet* hoja = x.workbook_add_worksheet(libro.libro, "Compras");
    lxw_format* negrita = x.workbook_add_format(libro.libro);
    x.format_set_bold(negrita);
    lxw_format* fecha = x.workbook_add_format(libro.libro);
    x.format_set_num_format(fecha, "dd/mm/yyyy");
    lxw_format* monto = x.workbook_add_format(libro.libro);
    x.format_set_num_format(monto, "#,##0.00");

    // Longest text seen in each column, in characters, starting with the header so that an empty
    // list still gets readable columns.
    std::array<std::size_t, ENCABEZADOS.size()> anchos{};
    for (std::size_t c = 0; c < ENCABEZADOS.size(); ++c) {
        x.worksheet_write_string(hoja, 0, static_cast<lxw_col_t>(c), std::string(ENCABEZADOS[c]).c_str(), negrita);
        anchos[c] = caracteres(ENCABEZADOS[c]);
    }
    // Row 0 holds the header.
    lxw_row_t fila = 1;
    for (const auto& [compra, proveedor] : compras) {
        const auto texto_de = [&](std::size_t c, const std::string& t) { anchos[c] = std::max(anchos[c], caracteres(t)); };
        // The time fields stay zero, which makes the cell a pure date.
        lxw_datetime dia{};
        dia.year = static_cast<int>(compra.fecha.year());
        dia.month = static_cast<int>(static_cast<unsigned>(compra.fecha.month()));
        dia.day = static_cast<int>(static_cast<unsigned>(compra.fecha.day()));
        x.worksheet_write_datetime(hoja, fila, 0, &dia, fecha);
        // This text only measures the column: it has 10 characters, as many as the dd/mm/yyyy
        // shown in the cell.
        char iso[16];
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", dia.year, dia.month, dia.day);
        texto_de(0, iso);
        // These five fill columns 1 to 5 and the amounts below fill 6 to 9. Their order must match
        // ENCABEZADOS, so a column added or moved there needs the same change here and in the
        // offsets.
        const std::string textos[] = {compra.tipo_comprobante, compra.nro_comprobante, proveedor,
                                      etiqueta_estado(compra.estado), afecta_stock_texto(compra)};
        for (std::size_t i = 0; i < std::size(textos); ++i) {
            x.worksheet_write_string(hoja, fila, static_cast<lxw_col_t>(i + 1), textos[i].c_str(), nullptr);
            texto_de(i + 1, textos[i]);
        }
        const Dinero montos[] = {compra.calcular_subtotal(), compra.descuento, compra.impuestos, compra.calcular_total()};
        for (std::size_t i = 0; i < std::size(montos); ++i) {
            // Written as a number, not as text, so the spreadsheet can add it up; the format
            // supplies the two decimals.
            x.worksheet_write_number(hoja, fila, static_cast<lxw_col_t>(i + 6), a_numero(montos[i]), monto);
            texto_de(i + 6, montos[i].monto().to_string());
        }
        ++fila;
    }
    for (std::size_t c = 0; c < anchos.size(); ++c) {
        // Two characters of margin, with a ceiling: a longest text of 19 gives a width of 21, one
        // of 50 gives 40 instead of 52.
        const auto ancho = static_cast<double>(std::min(anchos[c] + 2, ANCHO_MAXIMO));
        x.worksheet_set_column(hoja, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), ancho, nullptr);
    }
    // One row and no columns: the header stays in view while scrolling.
    x.worksheet_freeze_panes(hoja, 1, 0);

    // Set before the call because cerrar_en_su_lugar closes the workbook even when it throws, and
    // the guard's destructor would then close it again.
    libro.cerrado = true;
    cerrar_en_su_lugar(libro.libro, ruta);
}

}  // namespace varnel
