#pragma once

#include <string>
#include <string_view>

namespace varnel {

// Salted one-way hashing of passwords and supervisor codes.
class IPasswordHasher {
public:
    virtual ~IPasswordHasher() = default;
    // The encoded hash of the text, with a fresh random salt.
    virtual std::string hashear(std::string_view password_plano) const = 0;
    // True when the text matches the stored hash; false for a mismatch or anything that
    // cannot be verified. Never throws.
    virtual bool verificar(std::string_view password_plano,
                           std::string_view password_hash) const noexcept = 0;
};

}  // namespace varnel
