/*
 * Refuses each launch with ActualizacionNoDisponibleError before looking at its arguments, so a
 * caller that skipped admite_instalacion_automatica() still starts nothing.
 */
#include "infrastructure/actualizaciones/lanzador_instalador_linux.h"

#include "domain/exceptions/errores.h"

namespace varnel {

void LanzadorInstaladorLinux::lanzar(const std::filesystem::path&, const std::string&,
                                     const std::vector<std::string>&) {
    throw ActualizacionNoDisponibleError("La actualización automática solo está soportada en Windows.");
}

}  // namespace varnel
