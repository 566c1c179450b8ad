/*
 * Turns the configured server address into a prefix to which callers append paths that begin with
 * "/".
 */
#include "infrastructure/portal/direccion_portal.h"

#include "domain/exceptions/errores.h"
#include "infrastructure/http/cliente_http.h"

namespace varnel {

std::string base_portal(const PortalConfig& portal) {
    std::string base = portal.servidor_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Tested after the trimming, so an address made only of slashes counts as empty too.
    if (base.empty()) {
        throw SyncNoDisponibleError("No hay un portal configurado: completá portal.servidor_url.");
    }
    if (!es_url_segura(base)) {
        throw SyncNoDisponibleError("La dirección del portal debe empezar con https://: '" + base + "'");
    }
    return base;
}

}  // namespace varnel
