/*
 * Makes session tokens from 32 bytes of OpenSSL randomness written as base64url text, and turns a
 * token into its SHA-256 hex digest.
 */
#include "infrastructure/security/tokens_sesion.h"

#include <array>
#include <stdexcept>

#include "infrastructure/security/api_openssl.h"
#include "infrastructure/security/base64.h"
#include "infrastructure/security/sha256.h"

namespace varnel {

std::string TokensSesion::nuevo_token() {
    std::array<unsigned char, 32> bytes{};
    const ApiOpenssl& api = openssl_api();
    if (api.rand_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("No se pudo obtener azar para el token de sesión");
    std::string token = base64_url(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Wipes the raw bytes once they are encoded; unlike a plain fill, the compiler cannot drop
    // this call as a dead store.
    api.openssl_cleanse(bytes.data(), bytes.size());
    while (!token.empty() && token.back() == '=') token.pop_back();
    // 32 bytes are 256 bits at 6 per character, so 43 characters remain once the padding is gone.
    return token;
}

std::string TokensSesion::hash(std::string_view token) const { return sha256_hex(token); }

}  // namespace varnel
