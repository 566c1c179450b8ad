#pragma once

#include <filesystem>
#include <system_error>

namespace varnel {

// Files and folders that hold the shop's data (the data base, its copies, the log) are readable
// by their owner only, whatever the process's umask.
inline constexpr std::filesystem::perms PERMISOS_ARCHIVO_PRIVADO =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;  // 0600
inline constexpr std::filesystem::perms PERMISOS_CARPETA_PRIVADA = std::filesystem::perms::owner_all;  // 0700

// Creates `carpeta` and its missing parents, each folder it creates with mode 0700; folders
// that exist keep theirs. Reports the failure in `error`.
void crear_carpeta_privada(const std::filesystem::path& carpeta, std::error_code& error);

// Creates `archivo` empty with mode 0600 when it does not exist; an existing file is left as it
// is. Reports the failure in `error`.
void crear_archivo_privado(const std::filesystem::path& archivo, std::error_code& error);

}  // namespace varnel
