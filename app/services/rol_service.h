#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/entities/rol.h"
#include "domain/entities/usuario.h"
#include "domain/permisos/permiso_info.h"
#include "domain/repositories/rol_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "services/autorizacion.h"

namespace varnel {

// Input of the role form.
struct DatosRol {
    std::string nombre;
    std::optional<std::string> descripcion;
    std::set<std::string> permisos;
    std::set<std::string> permisos_ocultos;
};

// Roles with their granted and hidden codes. Every operation needs "usuarios.gestionar";
// writes commit once and roll back on any error.
class RolService {
public:
    RolService(IRolRepository& rol_repo, Autorizador& autorizador, IUnitOfWork& unit_of_work);

    std::vector<Rol> listar(const Usuario& usuario_actual);
    std::vector<PermisoInfo> listar_catalogo_permisos(const Usuario& usuario_actual);
    std::set<std::string> permisos_de(const Usuario& usuario_actual, int64_t rol_id);
    std::set<std::string> permisos_ocultos_de(const Usuario& usuario_actual, int64_t rol_id);
    Rol crear(const Usuario& usuario_actual, const DatosRol& datos);
    Rol actualizar(const Usuario& usuario_actual, int64_t rol_id, const DatosRol& datos);
    void eliminar(const Usuario& usuario_actual, int64_t rol_id);

private:
    // Checks the permission and the name inside the open transaction; returns the clean name.
    std::string validar(const Usuario& usuario_actual, const DatosRol& datos);
    void asignar_conjuntos(int64_t rol_id, const DatosRol& datos);

    IRolRepository& roles_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
};

}  // namespace varnel
