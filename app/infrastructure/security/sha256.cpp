/*
 * Computes SHA-256 in one call or piece by piece, as raw bytes or lowercase hexadecimal, and
 * throws when OpenSSL reports a failure. The incremental form starts its context in the
 * constructor, takes data through actualizar and is closed by bytes or hex.
 */
#include "infrastructure/security/sha256.h"

#include <algorithm>
#include <stdexcept>

#include "infrastructure/security/api_openssl.h"

namespace varnel {

std::string sha256_bytes(std::string_view texto) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    const ApiOpenssl& api = openssl_api();
    if (api.evp_digest(texto.data(), texto.size(), digest, &largo, api.evp_sha256(), nullptr) != 1)
        throw std::runtime_error("No se pudo calcular el SHA-256");
    return std::string(reinterpret_cast<const char*>(digest), largo);
}

namespace {

std::string en_hex(const std::string& digest) {
    constexpr char DIGITOS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const char c : digest) {
        // Without the unsigned cast a byte above 0x7F could be negative and index outside the
        // table; 0xAB gives 10 and 11, hence "ab".
        const auto b = static_cast<unsigned char>(c);
        hex.push_back(DIGITOS[b >> 4]);
        hex.push_back(DIGITOS[b & 0x0f]);
    }
    return hex;
}

}  // namespace

std::string sha256_hex(std::string_view texto) { return en_hex(sha256_bytes(texto)); }

struct Sha256Incremental::Estado {
    std::unique_ptr<EVP_MD_CTX, decltype(ApiOpenssl::evp_md_ctx_free)> ctx{openssl_api().evp_md_ctx_new(),
                                                                           openssl_api().evp_md_ctx_free};
};

Sha256Incremental::Sha256Incremental() : estado_(std::make_unique<Estado>()) {
    const ApiOpenssl& api = openssl_api();
    // If this throws, estado_ is already built and its destructor frees the context.
    if (!estado_->ctx || api.evp_digest_init_ex(estado_->ctx.get(), api.evp_sha256(), nullptr) != 1)
        throw std::runtime_error("No se pudo calcular el SHA-256");
}

Sha256Incremental::~Sha256Incremental() = default;

void Sha256Incremental::actualizar(std::string_view datos) {
    if (openssl_api().evp_digest_update(estado_->ctx.get(), datos.data(), datos.size()) != 1)
        throw std::runtime_error("No se pudo calcular el SHA-256");
}

// Finishes the context, so it is called once per object, with no actualizar afterwards. As hex
// goes through here, use one or the other.
std::string Sha256Incremental::bytes() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (openssl_api().evp_digest_final_ex(estado_->ctx.get(), digest, &largo) != 1)
        throw std::runtime_error("No se pudo calcular el SHA-256");
    return std::string(reinterpret_cast<const char*>(digest), largo);
}

std::string Sha256Incremental::hex() { return en_hex(bytes()); }

// Uppercase digits are refused, matching what en_hex writes, so accepted digests can be compared
// as plain text.
bool es_sha256_hex(std::string_view texto) {
    return texto.size() == 64 && std::all_of(texto.begin(), texto.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace varnel
