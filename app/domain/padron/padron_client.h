#pragma once

#include <optional>
#include <string>

#include "domain/padron/datos_padron.h"

namespace varnel {

// The agency's taxpayer registry, a convenience for filling a customer's data.
class IPadronClient {
public:
    virtual ~IPadronClient() = default;

    // `cuit`: 11 digits without dashes. Nothing when the taxpayer is not found or the service
    // cannot be used.
    virtual std::optional<DatosPadron> consultar(const std::string& cuit) noexcept = 0;
};

}  // namespace varnel
