#include "infrastructure/security/sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace varnel {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
        throw std::runtime_error("No se pudo calcular el SHA-256");
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::agregar(std::string_view bytes) {
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("No se pudo calcular el SHA-256");
}

std::string Sha256::digesto() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest, &largo) != 1)
        throw std::runtime_error("No se pudo calcular el SHA-256");
    return std::string(reinterpret_cast<const char*>(digest), largo);
}

std::string sha256_bytes(std::string_view texto) {
    Sha256 h;
    h.agregar(texto);
    return h.digesto();
}

std::string sha256_hex(std::string_view texto) {
    constexpr char DIGITOS[] = "0123456789abcdef";
    const std::string digest = sha256_bytes(texto);
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const char c : digest) {
        const auto b = static_cast<unsigned char>(c);
        hex.push_back(DIGITOS[b >> 4]);
        hex.push_back(DIGITOS[b & 0x0f]);
    }
    return hex;
}

bool es_sha256_hex(std::string_view texto) {
    return texto.size() == 64 && std::all_of(texto.begin(), texto.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace varnel
