/*
 * Converts between bytes and padded Base64 in the standard and URL-safe alphabets. The URL-safe
 * forms only translate characters around the standard ones, so length and padding rules live in
 * one place.
 */
#include "infrastructure/security/base64.h"

#include <algorithm>

#include "infrastructure/security/api_openssl.h"

namespace varnel {

std::string base64(std::string_view datos) {
    // Three bytes become four characters, rounded up: 5 bytes give 8. The NUL that EVP_EncodeBlock
    // adds lands on the string's own terminator.
    std::string salida(4 * ((datos.size() + 2) / 3), '\0');
    const int n = openssl_api().evp_encode_block(reinterpret_cast<unsigned char*>(salida.data()),
                                                 reinterpret_cast<const unsigned char*>(datos.data()),
                                                 static_cast<int>(datos.size()));
    salida.resize(static_cast<size_t>(n));
    return salida;
}

std::optional<std::string> de_base64(std::string_view texto) {
    if (texto.empty() || texto.size() % 4 != 0) {
        return std::nullopt;
    }
    size_t relleno = 0;
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        const bool valido = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '/';
        // "=" counts as padding in the last two positions only, and nothing else may follow it:
        // "QQ==" passes, "QQ=A" does not.
        if (c == '=' && i + 2 >= texto.size()) {
            ++relleno;
        } else if (!valido || relleno > 0) {
            return std::nullopt;
        }
    }
    std::string salida(texto.size() / 4 * 3, '\0');
    const int n = openssl_api().evp_decode_block(reinterpret_cast<unsigned char*>(salida.data()),
                                                 reinterpret_cast<const unsigned char*>(texto.data()),
                                                 static_cast<int>(texto.size()));
    // EVP_DecodeBlock counts padding as zero bytes. "QQ==" returns 3, and taking off its 2 padding
    // characters leaves the single byte "A".
    if (n < 0 || static_cast<size_t>(n) < relleno) {
        return std::nullopt;
    }
    salida.resize(static_cast<size_t>(n) - relleno);
    return salida;
}

std::string base64_url(std::string_view datos) {
    std::string texto = base64(datos);
    std::replace(texto.begin(), texto.end(), '+', '-');
    std::replace(texto.begin(), texto.end(), '/', '_');
    return texto;
}

std::optional<std::string> de_base64_url(std::string_view texto) {
    // Without this check, "+" and "/" would survive the translation and a standard-alphabet text
    // would be accepted.
    if (texto.find_first_of("+/") != std::string_view::npos) {
        return std::nullopt;
    }
    std::string estandar(texto);
    std::replace(estandar.begin(), estandar.end(), '-', '+');
    std::replace(estandar.begin(), estandar.end(), '_', '/');
    return de_base64(estandar);
}

}  // namespace varnel
