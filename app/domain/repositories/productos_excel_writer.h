#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "domain/value_objects/decimal.h"

namespace varnel {

// A cell of the product spreadsheet: a text, or a number (decimal or whole).
using ValorCeldaExcel = std::variant<std::string, Decimal, int64_t>;
// One written row: header of COLUMNAS_PLANTILLA -> value; a missing header is an empty text.
using FilaExcel = std::map<std::string, ValorCeldaExcel>;

// Writes the product spreadsheet: the import template and the export of a product list. A file
// that cannot be written is DatosInvalidosError with the system's reason, and leaves whatever
// was at the path untouched.
class IProductosExcelWriter {
  public:
    virtual ~IProductosExcelWriter() = default;

    virtual void generar_plantilla(const std::string& ruta) = 0;
    virtual void exportar_productos(const std::string& ruta,
                                    const std::vector<FilaExcel>& filas) = 0;
};

}  // namespace varnel
