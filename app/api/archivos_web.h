#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "api/servidor_http.h"

namespace varnel {

// Percent-decoding of a path segment or (with `mas_es_espacio`) a query value; none for a
// malformed escape.
std::optional<std::string> decodificar_porcentaje(std::string_view texto, bool mas_es_espacio = false);

// A file of the canonical folder `carpeta` for the request path `ruta` (still encoded, without
// the query): a folder gets its "index.html". None for anything outside the folder (a ".."
// segment, encoded or not, an absolute path, a link out of it), for a hidden name and for
// what is not a regular file.
std::optional<RespuestaApi> archivo_web(const std::filesystem::path& carpeta, std::string_view ruta);

}  // namespace varnel
