/*
 * A plain record with optional id and code, active by default.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

struct Marca {
    std::optional<int64_t> id;
    std::string nombre;
    std::optional<std::string> codigo;
    bool activo = true;
};

}  // namespace varnel
