#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

// A waiter: a name and a code that identifies him at the tables and signs his phone in.
struct Mozo {
    std::optional<int64_t> id{};
    std::string nombre{};
    // Argon2 verifier of the trimmed code. The code itself is never kept.
    std::string codigo_hash{};
    bool activo = true;

    friend bool operator==(const Mozo&, const Mozo&) = default;
};

}  // namespace varnel
