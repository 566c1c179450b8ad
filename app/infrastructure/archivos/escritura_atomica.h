#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace varnel {

// Replaces `archivo` as a whole: writes `contenido` to a temporary file beside it ("." + name +
// "." + six characters, mode 0600 while written), syncs it, renames it over `archivo` and syncs
// the folder. The new file gets `modo` when given, else the mode of the file it replaces (0644
// for a new one). Temporary files of earlier writes killed before their rename are removed
// first. A failure is reported in `error` (an errno value) and leaves the old file as it was.
void escribir_archivo_atomico(const std::filesystem::path& archivo, std::string_view contenido,
                              std::optional<std::filesystem::perms> modo, std::error_code& error);

}  // namespace varnel
