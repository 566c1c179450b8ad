/*
 * Builds a product workbook with libxlsxwriter, whose functions are reached through the table that
 * xlsxwriter_api returns. Template and export both end in _escribir_hoja, which creates a
 * temporary file, has escribir_libro fill it and renames it over the destination. escribir_libro
 * reports trouble as a reason string instead of throwing, so that _escribir_hoja can delete the
 * temporary file before raising DatosInvalidosError.
 */
#include "infrastructure/importacion/excel_productos_writer.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <system_error>

#include "domain/entities/fila_producto_excel.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/exportacion/api_xlsxwriter.h"

namespace varnel {

// Cells are looked up by header text, so a key that differs from its COLUMNAS_PLANTILLA entry by
// one character would leave that column blank without an error. Codes are strings because a number
// cell would lose the leading zeros of "0001".
const FilaExcel _FILA_DEMO = {
    {"*Codigo", std::string("0001")},
    {"*Descripcion", std::string("Coca Cola 1.5L")},
    {"Codigo de Barras", std::string("7790895000782")},
    {"Codigo de Barras 2", std::string("7790895000799")},
    {"Codigo de Barras 3", std::string("7790895000805")},
    {"Familia", std::string("Bebidas")},
    {"Rubro", std::string("Gaseosas")},
    {"Marca", std::string("Coca-Cola")},
    {"Proveedor", std::string("Distribuidora Sur")},
    {"*Costo", Decimal("1200.5")},
    {"*Precio de Venta", int64_t{1890}},
    {"Stock Minimo", int64_t{5}},
    {"IVA", int64_t{21}},
    {"Tope de Descuento", int64_t{10}},
    {"Pesable", std::string("N")},
    {"Activo", std::string("S")},
};

namespace {

// Used just to measure column widths. The last line assumes int64_t, so a further alternative in
// the variant would throw std::bad_variant_access here.
std::string texto_de(const ValorCeldaExcel& valor) {
    if (const auto* t = std::get_if<std::string>(&valor)) return *t;
    if (const auto* d = std::get_if<Decimal>(&valor)) return d->to_string();
    return std::to_string(std::get<int64_t>(valor));
}

// Characters, not bytes, of UTF-8 text.
double caracteres(const std::string& texto) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "año" is 4 bytes and counts
    // as 3.
    return static_cast<double>(std::count_if(texto.begin(), texto.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// "<reason>: '<path>'".
[[noreturn]] void fallo(std::string motivo, const std::string& ruta) {
    motivo.append(": '").append(ruta).append("'");
    throw DatosInvalidosError(motivo);
}

[[noreturn]] void fallo_sistema(int codigo, const std::string& ruta) {
    fallo(std::generic_category().message(codigo), ruta);
}

// The sheet into `temporal`; the first failure's reason, or empty.
std::string escribir_libro(const ApiXlsxwriter& x, const std::string& temporal, const std::vector<FilaExcel>& filas) {
    lxw_workbook* libro = x.workbook_new(temporal.c_str());
    if (libro == nullptr) return x.strerror(LXW_ERROR_MEMORY_MALLOC_FAILED);
    lxw_worksheet* hoja = x.workbook_add_worksheet(libro, "Productos");
    lxw_format* negrita = x.workbook_add_format(libro);
    x.format_set_bold(negrita);

    // The first error wins, and writing goes on after it so that workbook_close, which also frees
    // the workbook, is reached in every case.
    lxw_error error = LXW_NO_ERROR;
    auto anotar = [&error](lxw_error e) {
        if (error == LXW_NO_ERROR) error = e;
    };
    std::vector<double> anchos;
    for (std::size_t c = 0; c < COLUMNAS_PLANTILLA.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        anotar(x.worksheet_write_string(hoja, 0, col, COLUMNAS_PLANTILLA[c], negrita));
        anchos.push_back(caracteres(COLUMNAS_PLANTILLA[c]));
    }
    for (std::size_t f = 0; f < filas.size(); ++f) {
        const auto fila = static_cast<lxw_row_t>(f + 1);
        for (std::size_t c = 0; c < COLUMNAS_PLANTILLA.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const auto it = filas[f].find(COLUMNAS_PLANTILLA[c]);
            // A record without this column counts as empty text: no cell is written and the width
            // stays as it was.
            const ValorCeldaExcel valor =
                it == filas[f].end() ? ValorCeldaExcel(std::string()) : it->second;
            if (const auto* t = std::get_if<std::string>(&valor)) {
                if (!t->empty())
                    anotar(x.worksheet_write_string(hoja, fila, col, t->c_str(), nullptr));
            } else if (const auto* d = std::get_if<Decimal>(&valor)) {
                // The cell format stores binary doubles.
                anotar(x.worksheet_write_number(hoja, fila, col, d->a_real(), nullptr));
            } else {
                anotar(x.worksheet_write_number(
                    hoja, fila, col, static_cast<double>(std::get<int64_t>(valor)), nullptr));
            }
            anchos[c] = std::max(anchos[c], caracteres(texto_de(valor)));
        }
    }
    // Widths are known only after the last row. A column headed "*Codigo" (7) whose longest value
    // is "0001" (4) is set to 9.
    for (std::size_t c = 0; c < anchos.size(); ++c)
        anotar(x.worksheet_set_column(hoja, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                      anchos[c] + 2, nullptr));
    // The library writes the file while closing. Clearing errno first means a value found
    // afterwards comes from that step and not from an older call.
    errno = 0;
    const lxw_error cierre = x.workbook_close(libro);
    if (error == LXW_NO_ERROR && cierre != LXW_NO_ERROR) {
        if (errno != 0) return std::generic_category().message(errno);
        return x.strerror(cierre);
    }
    return error == LXW_NO_ERROR ? std::string() : std::string(x.strerror(error));
}

}  // namespace

void _escribir_hoja(const std::string& ruta, const std::vector<FilaExcel>& filas) {
    namespace fs = std::filesystem;
    const ApiXlsxwriter* api = nullptr;
    try {
        api = &xlsxwriter_api();
    } catch (const std::runtime_error& e) {
        // fallo never returns, so past this point api is set; no temporary file exists yet.
        fallo(e.what(), ruta);
    }
    const fs::path destino(ruta);
    // A bare file name has no parent path. The temporary file must share the destination's folder,
    // since a rename can't cross file systems.
    const fs::path carpeta = destino.has_parent_path() ? destino.parent_path() : fs::path(".");
    std::string temporal_nombre = ".";
    temporal_nombre.append(destino.filename().string()).append(".XXXXXX");
    std::string plantilla = (carpeta / temporal_nombre).string();
    // mkstemp replaces the six X in place, so plantilla holds the real name afterwards.
    const int fd = mkstemp(plantilla.data());
    if (fd < 0) fallo_sistema(errno, ruta);
    close(fd);
    const std::string& temporal = plantilla;

    const std::string motivo = escribir_libro(*api, temporal, filas);
    std::error_code ec;
    if (!motivo.empty()) {
        fs::remove(temporal, ec);
        fallo(motivo, ruta);
    }
    fs::rename(temporal, destino, ec);
    if (ec) {
        // A separate code keeps the rename's error in ec for the message.
        std::error_code ignorado;
        fs::remove(temporal, ignorado);
        fallo_sistema(ec.value(), ruta);
    }
}

void generar_plantilla(const std::string& ruta) { _escribir_hoja(ruta, {_FILA_DEMO}); }

void exportar_productos(const std::string& ruta, const std::vector<FilaExcel>& filas) {
    _escribir_hoja(ruta, filas);
}

void ExcelProductosWriter::generar_plantilla(const std::string& ruta) {
    // The varnel:: prefix is required: the plain name would find this method and recurse without
    // end.
    varnel::generar_plantilla(ruta);
}

void ExcelProductosWriter::exportar_productos(const std::string& ruta,
                                              const std::vector<FilaExcel>& filas) {
    varnel::exportar_productos(ruta, filas);
}

}  // namespace varnel
