#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnel {

// A token that does not open under the key: damaged, forged, foreign or not a token at all.
class TokenFernetInvalido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Fernet token format on OpenSSL: version 0x80, the creation time, a random IV, the
// AES-128-CBC cipher text (PKCS#7 padding) and an HMAC-SHA256 over all of it, written as
// URL-safe Base64. The key is 32 bytes written as 44 characters of URL-safe Base64: the first
// half signs, the second half encrypts. Copies share nothing mutable; safe from several threads.
class Fernet {
public:
    // std::invalid_argument when `clave` is not 32 bytes of URL-safe Base64.
    explicit Fernet(std::string_view clave);
    ~Fernet();
    Fernet(const Fernet&);
    Fernet& operator=(const Fernet&);

    // A fresh random key (44 characters).
    static std::string generar_clave();
    // The key form of 32 raw bytes (for keys derived elsewhere, such as a digest).
    static std::string clave_de_bytes(std::string_view bytes);

    std::string cifrar(std::string_view datos) const;
    // With a given time and IV (16 bytes): reproducible tokens.
    std::string cifrar(std::string_view datos, std::chrono::sys_seconds momento, std::string_view iv) const;

    // The plain data; TokenFernetInvalido when the token does not verify under this key.
    std::string descifrar(std::string_view token) const;

private:
    std::string firma_;    // 16 bytes
    std::string cifrado_;  // 16 bytes
};

}  // namespace varnel
