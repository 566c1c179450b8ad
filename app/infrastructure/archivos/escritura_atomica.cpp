/*
 * Replaces a file so that readers find either the old content or the whole new one. The data goes
 * to a temporary file beside the target, which gets its mode, is flushed and is then renamed over
 * it; a failure up to the rename removes the temporary and leaves the target as it was. Each write
 * first deletes leftover temporaries of the same name, so writes to one file must not overlap.
 */
#include "infrastructure/archivos/escritura_atomica.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log/log.h"

namespace varnel {

namespace {

// Removes the temporary files of earlier writes that were killed before their rename
// ("." + name + "." + six characters of mkstemp).
void borrar_temporales_abandonados(const std::filesystem::path& carpeta, const std::string& prefijo) {
    // If the folder cannot be read the loop does not run, and mkstemp reports the problem later.
    std::error_code ec;
    for (const auto& entrada : std::filesystem::directory_iterator(carpeta, ec)) {
        const std::string nombre = entrada.path().filename().string();
        // For "datos.json" this matches ".datos.json.Ab12Cd"; the exact length spares longer
        // names.
        if (nombre.size() == prefijo.size() + 6 && nombre.starts_with(prefijo) && entrada.is_regular_file(ec)) {
            std::error_code borrado;
            if (std::filesystem::remove(entrada.path(), borrado))
                log_warning("Se borró un archivo temporal abandonado: {}", nombre);
        }
    }
}

}  // namespace

void escribir_archivo_atomico(const std::filesystem::path& archivo, std::string_view contenido,
                              std::optional<std::filesystem::perms> modo_pedido, std::error_code& resultado) {
    resultado.clear();
    const auto carpeta = archivo.parent_path().empty() ? std::filesystem::path(".") : archivo.parent_path();
    std::string prefijo = ".";
    prefijo += archivo.filename().string();
    prefijo += ".";
    borrar_temporales_abandonados(carpeta, prefijo);
    // Same folder as the target, because rename does not work across file systems.
    std::string temporal = (carpeta / (prefijo + "XXXXXX")).string();
    const int fd = ::mkstemp(temporal.data());
    if (fd < 0) {
        resultado = std::error_code(errno, std::generic_category());
        return;
    }
    // mkstemp creates the file as 0600, so the mode is set explicitly: the requested one, else
    // that of the existing file, else 0644.
    mode_t modo = 0644;
    if (modo_pedido) {
        modo = static_cast<mode_t>(*modo_pedido) & 07777;
    } else if (struct stat actual {}; ::stat(archivo.c_str(), &actual) == 0) {
        modo = actual.st_mode & 07777;
    }
    size_t escritos = 0;
    int error = 0;
    // write may accept only part of the data, or be interrupted by a signal, so it is repeated
    // from where it stopped.
    while (escritos < contenido.size()) {
        const ssize_t n = ::write(fd, contenido.data() + escritos, contenido.size() - escritos);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of zero sets no errno, so a full disk is reported.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        escritos += static_cast<size_t>(n);
    }
    // Flushing before the rename keeps a crash from leaving the final name on incomplete data.
    if (error == 0 && (::fchmod(fd, modo) != 0 || ::fsync(fd) != 0)) error = errno;
    // The descriptor is closed even after a failure, and the first error is the one kept.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporal.c_str(), archivo.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporal.c_str());
        resultado = std::error_code(error, std::generic_category());
        return;
    }
    // Flushing the folder makes the rename itself durable. The new content is already in place, so
    // a failure here is not reported.
    const int dir = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace varnel
