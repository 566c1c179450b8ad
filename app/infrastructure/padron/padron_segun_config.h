#pragma once

#include <memory>

#include "domain/padron/padron_client.h"
#include "infrastructure/arca/clientes_arca_segun_config.h"

namespace varnel {

// The registry port every service receives: each lookup goes to the registry client of the
// current pair, which it holds until the lookup ends.
class PadronSegunConfig final : public IPadronClient {
public:
    explicit PadronSegunConfig(std::shared_ptr<ClientesArcaSegunConfig> clientes);

    std::optional<DatosPadron> consultar(const std::string& cuit) noexcept override;

private:
    std::shared_ptr<ClientesArcaSegunConfig> clientes_;
};

}  // namespace varnel
