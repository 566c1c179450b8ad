#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace varnel {

// What the run-time permission checks read; nothing is cached.
class IAutorizacionRepository {
public:
    virtual ~IAutorizacionRepository() = default;

    // Codes the role grants (empty for an unknown role).
    virtual std::set<std::string> permisos_de_rol(int64_t rol_id) = 0;
    // Codes the role neither has nor may unlock with a supervisor code.
    virtual std::set<std::string> permisos_ocultos_de_rol(int64_t rol_id) = 0;
    // Whether the role grants `permiso`: one code looked up instead of the whole set.
    virtual bool rol_tiene_permiso(int64_t rol_id, std::string_view permiso) {
        return permisos_de_rol(rol_id).contains(std::string(permiso));
    }
};

}  // namespace varnel
