#pragma once

#include "domain/padron/padron_client.h"

namespace varnel {

// The registry while invoicing is switched off: knows only the demonstration taxpayer, so
// the customer form's filling can be seen working without a certificate.
class FakePadronClient final : public IPadronClient {
public:
    static constexpr const char* CUIT_DEMOSTRACION = "30111111118";

    std::optional<DatosPadron> consultar(const std::string& cuit) noexcept override;
};

}  // namespace varnel
