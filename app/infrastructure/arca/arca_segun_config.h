#pragma once

#include <memory>

#include "domain/arca/arca_client.h"
#include "infrastructure/arca/clientes_arca_segun_config.h"

namespace varnel {

// The invoicing port every service receives: each call goes to the invoicing client of the
// current pair. An optional operation asked for is the current client's own, bound to it; the
// client's other members are never reachable through here.
class ArcaSegunConfig final : public IArcaClient {
public:
    explicit ArcaSegunConfig(std::shared_ptr<ClientesArcaSegunConfig> clientes);

    ResultadoAutorizacion solicitar_cae(const Venta& venta, const Cliente& cliente) override;
    bool probar_conexion() noexcept override;
    std::shared_ptr<ICapacidadArca> capacidades() override;

private:
    std::shared_ptr<ClientesArcaSegunConfig> clientes_;
};

}  // namespace varnel
