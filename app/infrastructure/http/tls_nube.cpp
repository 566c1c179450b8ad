/*
 * Copies the portal's CA path; minimum version and ciphers keep library defaults.
 */
#include "infrastructure/http/tls_nube.h"

namespace varnel {

OpcionesTls tls_nube(const AppConfig& config) {
    OpcionesTls tls;
    tls.ca_archivo = config.copia(&AppConfig::portal).certificados_ca_path;
    return tls;
}

}  // namespace varnel
