#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/entities/compra.h"

struct lxw_workbook;

namespace varnel {

// The spreadsheet's header row.
inline constexpr std::array<std::string_view, 10> ENCABEZADOS{
    "Fecha",    "Tipo de comprobante", "Nro. comprobante", "Proveedor", "Estado",
    "Afecta stock", "Subtotal",        "Descuentos",       "Impuestos", "Total"};

// A file that could not be written; the text names the path.
class ErrorExportacion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A new workbook written beside `ruta` (any leftover of an earlier attempt removed), to be
// renamed into place by cerrar_en_su_lugar; ErrorExportacion when it cannot be created.
lxw_workbook* nuevo_libro_parcial(const std::filesystem::path& ruta);
// Closes `libro` and renames it onto `ruta`; on failure removes the partial file and throws
// ErrorExportacion with the reason.
void cerrar_en_su_lugar(lxw_workbook* libro, const std::filesystem::path& ruta);

// "Sí" when the purchase affects stock and has a product line, else "No".
std::string afecta_stock_texto(const Compra& compra);

// Writes the purchases (with their supplier names, in this order) as one "Compras" sheet at
// `ruta`, replacing a file there. The workbook is written beside the path and renamed into place,
// so a failure leaves no partial file and an older file untouched. Throws ErrorExportacion.
void exportar_compras(const std::filesystem::path& ruta, const std::vector<std::pair<Compra, std::string>>& compras);

}  // namespace varnel
