#pragma once

#include <filesystem>
#include <string>

namespace varnel {

// Writes the recovery key `clave` in plain form, followed by a line end, into the new file
// `destino` (mode 0600), synced. An existing file is never opened for writing; a write that fails
// removes the file it created. DomainError on failure (the cause in its text, never the key).
void exportar_clave_backup(const std::string& clave, const std::filesystem::path& destino);

}  // namespace varnel
