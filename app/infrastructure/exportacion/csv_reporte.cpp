/*
 * Writes a table of texts as a CSV file through a temporary file beside the target. escribir_csv
 * sends the header and the rows through escribir_linea, which passes each field to campo_csv for
 * quoting.
 */
#include "infrastructure/exportacion/csv_reporte.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace varnel {

namespace {

void escribir_linea(std::ofstream& salida, const std::vector<std::string>& campos) {
    for (std::size_t i = 0; i < campos.size(); ++i) {
        if (i > 0) salida << ';';
        salida << campo_csv(campos[i]);
    }
    salida << "\r\n";
}

}  // namespace

std::string campo_csv(const std::string& texto) {
    if (texto.find_first_of(";\"\r\n") == std::string::npos) return texto;
    std::string r = "\"";
    for (char c : texto) {
        // The extra quote goes before the original one, so 5" is written as "5""".
        if (c == '"') r += '"';
        r += c;
    }
    return r + '"';
}

void escribir_csv(const std::filesystem::path& ruta, const std::vector<std::string>& encabezados,
                  const std::vector<std::vector<std::string>>& filas) {
    std::filesystem::path temporal = ruta;
    temporal += ".parcial";
    std::error_code ignorado;
    // Removes the temporary file and throws, so nothing after a call to it runs. A failed removal
    // is ignored to keep the first reason.
    const auto fallar = [&](const std::string& motivo) {
        std::filesystem::remove(temporal, ignorado);
        throw ErrorExportacion("No se pudo escribir " + ruta.string() + ": " + motivo);
    };
    {
        std::ofstream salida(temporal, std::ios::binary | std::ios::trunc);
        if (!salida) fallar(std::strerror(errno));
        salida << "\xEF\xBB\xBF";
        escribir_linea(salida, encabezados);
        for (const auto& fila : filas) escribir_linea(salida, fila);
        // Closing flushes the buffer, so a full disk may show only now; the check must follow it
        // and precede the rename.
        salida.close();
        if (!salida) fallar(std::strerror(errno));
    }
    std::error_code fallo;
    std::filesystem::rename(temporal, ruta, fallo);
    if (fallo) fallar(fallo.message());
}

}  // namespace varnel
