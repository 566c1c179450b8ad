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

// A SHA-256 digest worked out incrementally, for data that is never held whole.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void agregar(std::string_view datos);
    // The digest of everything added, as sha256_hex gives it; the object is spent afterwards.
    std::string hex();

private:
    struct Estado;
    std::unique_ptr<Estado> estado_;
};

// True when `texto` has the form sha256_hex gives: 64 lower-case hexadecimal digits.
bool es_sha256_hex(std::string_view texto);

}  // namespace varnel
