#pragma once

#include <set>
#include <string>

#include "domain/config/secciones.h"

namespace varnel {

// The agency's addresses: the configured WSDL address, or the built-in one of `ambiente`
// ("produccion"; any other value is the testing environment).
std::string wsaa_wsdl_efectiva(const FacturacionConfig& config);
std::string wsfe_wsdl_efectiva(const FacturacionConfig& config);
std::string padron_wsdl_efectiva(const FacturacionConfig& config);

// The production and the testing host of the invoicing service.
std::set<std::string> hosts_wsfe_por_defecto();

}  // namespace varnel
