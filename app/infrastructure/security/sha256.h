#pragma once

#include <string>
#include <string_view>

namespace varnel {

// SHA-256 digest of the bytes of `texto` as 64 lower-case hexadecimal digits.
// Throws std::runtime_error only when the library fails.
std::string sha256_hex(std::string_view texto);

// The raw 32-byte SHA-256 digest of `texto`.
std::string sha256_bytes(std::string_view texto);

// SHA-256 of bytes given in pieces, for a text too large to hold whole.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void agregar(std::string_view bytes);
    // The raw 32-byte digest of everything added; call it once.
    std::string digesto();

private:
    void* ctx_;  // EVP_MD_CTX
};

// True when `texto` has the form sha256_hex gives: 64 lower-case hexadecimal digits.
bool es_sha256_hex(std::string_view texto);

}  // namespace varnel
