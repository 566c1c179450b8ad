#pragma once

#include <string>
#include <vector>

#include "domain/repositories/productos_excel_writer.h"

namespace varnel {

// The demo row of a new template.
extern const FilaExcel _FILA_DEMO;

// One sheet "Productos": the headers of COLUMNAS_PLANTILLA in bold, then one row per record
// (numbers as number cells, texts as text cells), each column as wide in characters as its
// longest text plus 2. Written beside the destination and then renamed over it, so a failure
// leaves no half-written file and an existing one untouched: DatosInvalidosError with the
// system's reason.
void _escribir_hoja(const std::string& ruta, const std::vector<FilaExcel>& filas);

// A new import template with the demo row.
void generar_plantilla(const std::string& ruta);
// The given rows, in order.
void exportar_productos(const std::string& ruta, const std::vector<FilaExcel>& filas);

// The writers above behind the domain contract.
class ExcelProductosWriter : public IProductosExcelWriter {
  public:
    void generar_plantilla(const std::string& ruta) override;
    void exportar_productos(const std::string& ruta, const std::vector<FilaExcel>& filas) override;
};

}  // namespace varnel
