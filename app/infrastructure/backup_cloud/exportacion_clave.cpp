/*
 * Creates a new file, writes the key and a line end, syncs and closes it, and deletes it if a step
 * after its creation fails. `fallo` keeps the first error number: it stops the later writes and
 * the sync, but the descriptor is closed in either case.
 */
#include "infrastructure/backup_cloud/exportacion_clave.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "domain/exceptions/errores.h"

namespace varnel {

void exportar_clave_backup(const std::string& clave, const std::filesystem::path& destino) {
    const int fd = ::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw DomainError("No se pudo crear el archivo de la clave '" + destino.string() +
                          "': " + std::generic_category().message(errno));
    }
    const std::string contenido = clave + "\n";
    // The umask can narrow the mode given to open, so fchmod sets exactly 0600.
    int fallo = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    for (size_t escritos = 0; fallo == 0 && escritos < contenido.size();) {
        const ssize_t n = ::write(fd, contenido.data() + escritos, contenido.size() - escritos);
        // EINTR repeats the same write; a short write continues from the first byte not yet
        // written.
        if (n < 0) {
            if (errno != EINTR) fallo = errno;
            continue;
        }
        escritos += static_cast<size_t>(n);
    }
    if (fallo == 0 && ::fsync(fd) != 0) fallo = errno;
    if (::close(fd) != 0 && fallo == 0) fallo = errno;
    if (fallo != 0) {
        ::unlink(destino.c_str());
        throw DomainError("No se pudo escribir el archivo de la clave '" + destino.string() +
                          "': " + std::generic_category().message(fallo));
    }
}

}  // namespace varnel
