#pragma once

#include <string>

#include "domain/config/secciones.h"

namespace varnel {

// The cloud service's base address: `portal.servidor_url` without its trailing "/" characters.
// SyncNoDisponibleError when it is empty, or when it is not HTTPS and its host is not a loopback
// address.
std::string base_portal(const PortalConfig& portal);

}  // namespace varnel
