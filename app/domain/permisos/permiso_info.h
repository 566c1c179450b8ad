#pragma once

#include <optional>
#include <string>

namespace varnel {

// One entry of the stored permission catalogue, as the role form lists it.
struct PermisoInfo {
    std::string codigo;
    std::optional<std::string> descripcion;

    friend bool operator==(const PermisoInfo&, const PermisoInfo&) = default;
};

}  // namespace varnel
