/*
 * Writes each text to the cell given by its row and column index. The workbook must stay open
 * until the last cell is written, because cerrar_en_su_lugar ends it under the final path.
 */
#include "infrastructure/exportacion/exportar_lista_precios.h"

#include "infrastructure/exportacion/api_xlsxwriter.h"

namespace varnel {

void exportar_lista_precios(const std::filesystem::path& ruta, const std::vector<std::vector<std::string>>& filas) {
    lxw_workbook* libro = nuevo_libro_parcial(ruta);
    const ApiXlsxwriter& x = xlsxwriter_api();
    lxw_worksheet* hoja = x.workbook_add_worksheet(libro, "Lista de precios");
    for (std::size_t f = 0; f < filas.size(); ++f) {
        for (std::size_t c = 0; c < filas[f].size(); ++c) {
            // Every value is stored as a string, so a price such as "12.50" is text in the sheet.
            x.worksheet_write_string(hoja, static_cast<lxw_row_t>(f), static_cast<lxw_col_t>(c), filas[f][c].c_str(),
                                     nullptr);
        }
    }
    cerrar_en_su_lugar(libro, ruta);
}

}  // namespace varnel
