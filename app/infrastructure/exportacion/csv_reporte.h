#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "infrastructure/exportacion/exportar_compras.h"

namespace varnel {

// One field as written: enclosed in double quotes (inner quotes doubled) when it holds ";", a
// double quote, a carriage return or a line feed; bare otherwise.
std::string campo_csv(const std::string& texto);

// Writes a report as CSV at `ruta`: UTF-8 with a byte-order mark, the header row, then the rows in
// the order given, ";" between fields and CRLF after every line. The file is written beside the
// path and renamed into place, so an earlier file is replaced whole and a failure leaves none
// half-written; the failure reaches the caller as ErrorExportacion.
void escribir_csv(const std::filesystem::path& ruta, const std::vector<std::string>& encabezados,
                  const std::vector<std::vector<std::string>>& filas);

}  // namespace varnel
