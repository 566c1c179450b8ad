#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace varnel {

// SHA-256 digest of the bytes of `texto` as 64 lower-case hexadecimal digits.
// Throws std::runtime_error only when the library fails.
std::string sha256_hex(std::string_view texto);

// The raw 32-byte SHA-256 digest of `texto`.
std::string sha256_bytes(std::string_view texto);

// SHA-256 of bytes given in pieces (a file streamed through it).
class Sha256Incremental {
public:
    Sha256Incremental();
    ~Sha256Incremental();
    Sha256Incremental(const Sha256Incremental&) = delete;
    Sha256Incremental& operator=(const Sha256Incremental&) = delete;

    void actualizar(std::string_view datos);
    // The digest of everything given, as sha256_hex writes it. Ends the use of the object.
    std::string hex();
    // That digest as its 32 raw bytes. Ends the use of the object too.
    std::string bytes();

private:
    struct Estado;
    std::unique_ptr<Estado> estado_;
};

// True when `texto` has the form sha256_hex gives: 64 lower-case hexadecimal digits.
bool es_sha256_hex(std::string_view texto);

}  // namespace varnel
