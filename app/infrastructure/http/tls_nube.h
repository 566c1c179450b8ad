#pragma once

#include "domain/config/app_config.h"
#include "infrastructure/http/cliente_http.h"

namespace varnel {

// Trust settings shared by every HTTPS client of the cloud service (sign-in, sync, backups,
// support) and of the update server: the CA file of `portal.certificados_ca_path` as it is now
// (empty: the system's store). Verification itself is never switched off.
OpcionesTls tls_nube(const AppConfig& config);

}  // namespace varnel
