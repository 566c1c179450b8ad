#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "infrastructure/exportacion/exportar_compras.h"

namespace varnel {

// Writes one sheet named "Lista de precios" whose cells are the given texts, row by row (the
// first row being the headers), with no formats and no column widths. Written beside the path
// and renamed into place; a failure throws ErrorExportacion with the system's reason.
void exportar_lista_precios(const std::filesystem::path& ruta, const std::vector<std::vector<std::string>>& filas);

}  // namespace varnel
