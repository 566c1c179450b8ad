/*
 * Formats 16 random bytes as the 36-character lowercase text of a version-4 UUID, and throws when
 * the random source fails rather than return a predictable identifier.
 */
#include "infrastructure/security/generador_uuid.h"

#include <array>
#include <stdexcept>

#include "infrastructure/security/api_openssl.h"

namespace varnel {

std::string GeneradorUuid::uuid_v4() {
    std::array<unsigned char, 16> b{};
    if (openssl_api().rand_bytes(b.data(), static_cast<int>(b.size())) != 1) {
        throw std::runtime_error("No se pudo obtener azar para un identificador");
    }
    // A byte drawn as 0xAB becomes 0x4B, so the third group starts with 4.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char* const HEX = "0123456789abcdef";
    std::string r;
    r.reserve(36);
    for (size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) r += '-';
        r += HEX[b[i] >> 4];
        r += HEX[b[i] & 0x0F];
    }
    return r;
}

}  // namespace varnel
