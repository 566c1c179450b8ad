#pragma once

#include <string>
#include <string_view>

namespace varnel {

// The bearer tokens of the waiters' device sessions and the digest under which a session is
// stored: the token itself is never kept.
class ITokensSesion {
public:
    virtual ~ITokensSesion() = default;
    // 32 bytes from a cryptographically secure source in URL-safe Base64 without padding
    // (43 characters). Throws std::runtime_error when the random source fails.
    virtual std::string nuevo_token() = 0;
    // SHA-256 of the token's bytes as 64 lower-case hexadecimal digits.
    virtual std::string hash(std::string_view token) const = 0;
};

}  // namespace varnel
