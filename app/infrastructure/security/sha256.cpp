#include "infrastructure/security/sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace varnel {

std::string sha256_bytes(std::string_view texto) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (EVP_Digest(texto.data(), texto.size(), digest, &largo, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("No se pudo calcular el SHA-256");
    return std::string(reinterpret_cast<const char*>(digest), largo);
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
