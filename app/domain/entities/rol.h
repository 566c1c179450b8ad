/*
 * Plain role record, compared field by field; its id is 0 until set.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

struct Rol {
    int64_t id = 0;
    std::string nombre;
    std::optional<std::string> descripcion;

    friend bool operator==(const Rol&, const Rol&) = default;
};

}  // namespace varnel
