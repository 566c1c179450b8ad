#pragma once

#include "domain/ports/generador_uuid.h"

namespace varnel {

// Version-4 UUIDs from OpenSSL's cryptographically secure random source.
class GeneradorUuid final : public IGeneradorUuid {
public:
    std::string uuid_v4() override;
};

}  // namespace varnel
