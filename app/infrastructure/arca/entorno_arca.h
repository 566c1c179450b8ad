#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "domain/tiempo/tiempo.h"
#include "infrastructure/arca/cliente_soap.h"
#include "infrastructure/arca/direcciones_arca.h"
#include "infrastructure/http/cliente_http.h"
#include "infrastructure/security/proteccion_datos.h"

namespace varnel {

// What the agency's clients take from their surroundings rather than from the configuration:
// the clock, the trust anchors, the data protection that guards a generated key, an extra check
// of every address (tests refuse non-loopback hosts) and the invoicing hosts.
struct EntornoArca {
    std::shared_ptr<const IReloj> reloj = std::make_shared<RelojSistema>();
    OpcionesTls tls{};                          // default TLS of every connection (trust anchors)
    std::optional<ProteccionDatos> proteccion;  // unprotects a private key that carries its prefix
    SesionSoap::VerificarDireccion verificar_direccion{};
    std::set<std::string> hosts_wsfe = hosts_wsfe_por_defecto();
};

}  // namespace varnel
