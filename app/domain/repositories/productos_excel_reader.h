#pragma once

#include <string>
#include <vector>

#include "domain/entities/fila_producto_excel.h"

namespace varnel {

// Reads the data rows of a product spreadsheet's first sheet, in sheet order, blank rows left
// out. Checks no business rule.
class IProductosExcelReader {
public:
    virtual ~IProductosExcelReader() = default;

    virtual std::vector<FilaProductoExcel> leer(const std::string& ruta) = 0;
};

}  // namespace varnel
