#pragma once

#include "domain/arca/arca_client.h"

namespace varnel {

// The invoicing client while invoicing is switched off. Offers no optional operation.
class ArcaDeshabilitada final : public IArcaClient {
public:
    // Always DatosInvalidosError.
    ResultadoAutorizacion solicitar_cae(const Venta& venta, const Cliente& cliente) override;
    bool probar_conexion() noexcept override { return false; }
};

}  // namespace varnel
