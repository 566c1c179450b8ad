#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

// A family (no parent) or a sub-family (its parent is a family).
struct Rubro {
    std::optional<int64_t> id;
    std::string nombre;
    std::optional<int64_t> padre_id;
    std::optional<std::string> codigo;
    bool activo = true;
    // Kitchen printer of this rubro's products routed "automatico"; not inherited.
    std::optional<int64_t> comandera_id;
};

}  // namespace varnel
