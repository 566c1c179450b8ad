/*
 * Creates folders and files that only their owner can use, and reports failures through an error
 * code.
 */
#include "infrastructure/archivos/archivos_privados.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace varnel {

namespace fs = std::filesystem;

void crear_carpeta_privada(const fs::path& carpeta, std::error_code& error) {
    error.clear();
    if (carpeta.empty()) return;
    std::vector<fs::path> faltan;  // innermost first
    // Climbs to the first folder that exists. If only "a" exists, "a/b/c" collects "a/b/c" and
    // "a/b", which are then created in reverse.
    for (fs::path p = carpeta; !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
        if (error) return;
        faltan.push_back(p);
        if (p == p.parent_path()) break;
    }
    if (error) return;
    for (auto it = faltan.rbegin(); it != faltan.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            error = std::error_code(errno, std::generic_category());
            return;
        }
        // mkdir honours the umask, which never adds bits; chmod makes the mode exact.
        fs::permissions(*it, PERMISOS_CARPETA_PRIVADA, fs::perm_options::replace, error);
        if (error) return;
    }
    // Catches a path that already exists as something other than a folder.
    if (!fs::is_directory(carpeta, error) && !error) error = std::make_error_code(std::errc::not_a_directory);
}

void crear_archivo_privado(const fs::path& archivo, std::error_code& error) {
    error.clear();
    // O_EXCL makes the check and the creation one step, so an existing file is neither opened nor
    // changed; EEXIST counts as success.
    const int fd = ::open(archivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno != EEXIST) error = std::error_code(errno, std::generic_category());
        return;
    }
    // The umask may have removed bits from the mode given to open.
    if (::fchmod(fd, 0600) != 0) error = std::error_code(errno, std::generic_category());
    ::close(fd);
}

}  // namespace varnel
