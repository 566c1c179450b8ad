#pragma once

#include "domain/ports/tokens_sesion.h"

namespace varnel {

// Session tokens from OpenSSL's random source, digested with SHA-256.
class TokensSesion final : public ITokensSesion {
public:
    std::string nuevo_token() override;
    std::string hash(std::string_view token) const override;
};

}  // namespace varnel
