#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "domain/arca/arca_client.h"
#include "domain/config/app_config.h"
#include "domain/padron/padron_client.h"

namespace varnel {

// The pair of agency clients of one configuration build.
struct ClientesArca {
    std::shared_ptr<IArcaClient> arca;
    std::shared_ptr<IPadronClient> padron;
};

// Builds the pair through the composition root's factory and builds it again when the
// `facturacion` section object is replaced or the text of `empresa.cuit` changes, so that a
// saved change reaches the next call without a restart. The test and the rebuild run under one
// lock: two threads never build two pairs at once. Callers hold what they got by shared
// ownership, so a running call ends on its old client after a rebuild.
class ClientesArcaSegunConfig {
public:
    using Fabrica = std::function<ClientesArca()>;

    ClientesArcaSegunConfig(std::shared_ptr<AppConfig> config, Fabrica fabrica);

    ClientesArca actuales();

private:
    std::shared_ptr<AppConfig> config_;
    Fabrica fabrica_;
    std::mutex mutex_;
    ClientesArca par_;
    std::shared_ptr<const FacturacionConfig> seccion_;  // build key: the section object...
    std::string cuit_;                                   // ...and the tax id text
};

}  // namespace varnel
