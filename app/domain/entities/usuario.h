#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/ports/password_hasher.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

struct Usuario {
    std::optional<int64_t> id;
    std::string username;
    std::string password_hash;
    std::string nombre_completo;
    int64_t rol_id = 0;
    bool activo = true;
    Decimal tope_descuento{0};
    // Verifier of the trimmed supervisor code; empty = no code. The code itself is never kept.
    std::optional<std::string> codigo_supervisor_hash;

    friend bool operator==(const Usuario&, const Usuario&) = default;
};

// True when the trimmed, non-empty code verifies against the supervisor verifier of any of
// the given users (callers pass the active ones). It does not say which user matched.
bool coincide_codigo_supervisor(const std::vector<Usuario>& usuarios,
                                std::optional<std::string_view> codigo,
                                const IPasswordHasher& hasher);

}  // namespace varnel
