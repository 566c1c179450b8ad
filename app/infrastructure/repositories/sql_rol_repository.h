/*
 * Declares the role store, covering the roles themselves, their granted and hidden permission
 * sets, and the permission catalogue.
 */
#pragma once

#include "domain/repositories/rol_repository.h"

namespace varnel {

class Contexto;

class SqlRolRepository : public IRolRepository {
public:
    explicit SqlRolRepository(Contexto& ctx) : ctx_(ctx) {}

    std::vector<Rol> listar() override;
    Rol crear(const std::string& nombre, const std::optional<std::string>& descripcion) override;
    Rol actualizar(int64_t rol_id, const std::string& nombre,
                   const std::optional<std::string>& descripcion) override;
    void eliminar(int64_t rol_id) override;
    bool tiene_usuarios_asignados(int64_t rol_id) override;
    std::set<std::string> permisos_de(int64_t rol_id) override;
    // Replaces the whole set, so the caller passes every code the role should keep, not only the
    // new ones.
    void asignar_permisos(int64_t rol_id, const std::set<std::string>& codigos) override;
    std::set<std::string> permisos_ocultos_de(int64_t rol_id) override;
    void asignar_permisos_ocultos(int64_t rol_id, const std::set<std::string>& codigos) override;
    std::vector<PermisoInfo> listar_catalogo_permisos() override;

private:
    // Returns an empty optional for an unknown id, which lets eliminar decide how to report it.
    std::optional<Rol> obtener(int64_t rol_id);

    // Must stay valid for as long as the repository is used.
    Contexto& ctx_;
};

}  // namespace varnel
