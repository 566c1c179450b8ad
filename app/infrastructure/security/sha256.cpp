#include "infrastructure/security/sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace varnel {

std::string sha256_hex(std::string_view texto) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (EVP_Digest(texto.data(), texto.size(), digest, &largo, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("No se pudo calcular el SHA-256");
    constexpr char DIGITOS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(largo * 2);
    for (unsigned int i = 0; i < largo; ++i) {
        hex.push_back(DIGITOS[digest[i] >> 4]);
        hex.push_back(DIGITOS[digest[i] & 0x0f]);
    }
    return hex;
}

bool es_sha256_hex(std::string_view texto) {
    return texto.size() == 64 && std::all_of(texto.begin(), texto.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace varnel
