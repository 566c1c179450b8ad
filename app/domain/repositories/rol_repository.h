#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/entities/rol.h"
#include "domain/permisos/permiso_info.h"

namespace varnel {

class IRolRepository {
public:
    virtual ~IRolRepository() = default;

    // Every role, ordered by name.
    virtual std::vector<Rol> listar() = 0;
    virtual Rol crear(const std::string& nombre, const std::optional<std::string>& descripcion) = 0;
    // RegistroNoEncontradoError "El rol {id} no existe" for an unknown id.
    virtual Rol actualizar(int64_t rol_id, const std::string& nombre,
                           const std::optional<std::string>& descripcion) = 0;
    // Deletes the role with its granted and hidden links; same error for an unknown id.
    virtual void eliminar(int64_t rol_id) = 0;
    virtual bool tiene_usuarios_asignados(int64_t rol_id) = 0;
    virtual std::set<std::string> permisos_de(int64_t rol_id) = 0;
    // Replaces the whole granted set; codes the catalogue does not hold are ignored.
    virtual void asignar_permisos(int64_t rol_id, const std::set<std::string>& codigos) = 0;
    virtual std::set<std::string> permisos_ocultos_de(int64_t rol_id) = 0;
    // Replaces the whole hidden set; codes the catalogue does not hold are ignored.
    virtual void asignar_permisos_ocultos(int64_t rol_id, const std::set<std::string>& codigos) = 0;
    // The stored catalogue ordered by code.
    virtual std::vector<PermisoInfo> listar_catalogo_permisos() = 0;
};

}  // namespace varnel
