#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "domain/entities/fila_producto_excel.h"
#include "domain/repositories/productos_excel_reader.h"

namespace varnel {

// The headers every product spreadsheet must carry, in the order a refusal names them.
inline constexpr std::array<const char*, 4> _COLUMNAS_REQUERIDAS = {"*Codigo", "*Descripcion",
                                                                    "*Costo", "*Precio de Venta"};

// What an opened workbook may hold before it is refused: a file of few small parts is all the
// reader needs, so nothing larger is ever unpacked.
struct LimitesLibroExcel {
    std::uint64_t max_bytes_parte = 64ULL * 1024 * 1024;  // unpacked size of one part
    std::int64_t max_partes = 10000;                      // entries in the archive
};

// Reads the first worksheet (in tab order) of an XLSX file straight from its parts with libzip
// and pugixml: shared and inline strings, booleans, numbers, and formulas by their cached value.
// No document type declaration is accepted, so no entity is ever expanded.
class ExcelProductosReader : public IProductosExcelReader {
  public:
    explicit ExcelProductosReader(LimitesLibroExcel limites = {});

    // DatosInvalidosError "No se pudo abrir el archivo Excel: <motivo>", "El archivo Excel está
    // vacío" or "Faltan columnas obligatorias en el Excel: <nombres>"; never a partial list.
    std::vector<FilaProductoExcel> leer(const std::string& ruta) override;

  private:
    LimitesLibroExcel limites_;
};

}  // namespace varnel
