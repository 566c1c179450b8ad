/*
 * Declares one object that implements four repositories and the unit of work over the same state,
 * so code that receives it through several interfaces sees one store. Changes gather in a staged
 * copy until commit or rollback moves a whole copy one way or the other. The state and the call
 * counters are public, which lets a test prepare data and check what was written.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/entities/auditoria.h"
#include "domain/entities/rol.h"
#include "domain/entities/usuario.h"
#include "domain/permisos/permiso_info.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/autorizacion_repository.h"
#include "domain/repositories/rol_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/repositories/usuario_repository.h"

namespace varnel::pruebas {

// Users, roles, permission links and audit rows kept in memory, with a unit of work that keeps
// or drops every change since the last commit, like a data base context.
struct DatosUsuariosEnMemoria {
    // Ordered by id, which is also the order in which the listing and search of users return them.
    std::map<int64_t, Usuario> usuarios;
    std::map<int64_t, Rol> roles;
    // Code to description. asignar_permisos and asignar_permisos_ocultos keep only codes found
    // here.
    std::map<std::string, std::optional<std::string>> catalogo;
    // Role id to its granted codes. A role without an entry reads as having none, and eliminar
    // removes the entry with the role.
    std::map<int64_t, std::set<std::string>> otorgados;
    std::map<int64_t, std::set<std::string>> ocultos;
    std::vector<RegistroAuditoria> auditoria;
    // Last id handed out. It is raised before use, so the first id is 1, and being part of this
    // struct it is confirmed and rolled back with the rest.
    int64_t ultimo_id = 0;
};

// No lock guards the state, so calls from several threads must be put in order by the caller.
class UsuariosEnMemoria final : public IUsuarioRepository,
                                public IRolRepository,
                                public IAutorizacionRepository,
                                public IAuditoriaRepository,
                                public IUnitOfWork {
public:
    // The catalogue starts as the program's own (code and description).
    UsuariosEnMemoria();

    // A change written here directly is undone by the next rollback unless a commit comes first.
    DatosUsuariosEnMemoria datos;        // staged state
    DatosUsuariosEnMemoria confirmados;  // last commit
    // Calls of commit() alone; the agregar_ helpers confirm their data without raising it.
    int commits = 0;
    // Also goes up when guardar meets a repeated username, since it rolls back before throwing.
    int rollbacks = 0;
    int lecturas_ocultos = 0;  // calls of permisos_ocultos_de_rol

    // Helpers for fixtures: write straight into the staged and committed state.
    Rol agregar_rol(const std::string& nombre, const std::set<std::string>& permisos = {},
                    const std::set<std::string>& ocultos = {});
    Usuario agregar_usuario(const std::string& username, int64_t rol_id,
                            std::optional<std::string> codigo_supervisor_hash = std::nullopt,
                            bool activo = true);

    // IUsuarioRepository
    std::optional<Usuario> obtener_por_id(int64_t usuario_id) override;
    std::optional<Usuario> obtener_por_username(std::string_view username) override;
    std::vector<Usuario> listar_activos() override;
    std::vector<Usuario> buscar_por_texto(std::string_view texto) override;
    // Inserts when the id is empty and replaces otherwise; an id that is not stored throws. Use
    // the returned copy, which has the id.
    Usuario guardar(const Usuario& usuario) override;

    // IRolRepository
    std::vector<Rol> listar() override;
    Rol crear(const std::string& nombre, const std::optional<std::string>& descripcion) override;
    Rol actualizar(int64_t rol_id, const std::string& nombre,
                   const std::optional<std::string>& descripcion) override;
    void eliminar(int64_t rol_id) override;
    bool tiene_usuarios_asignados(int64_t rol_id) override;
    std::set<std::string> permisos_de(int64_t rol_id) override;
    void asignar_permisos(int64_t rol_id, const std::set<std::string>& codigos) override;
    std::set<std::string> permisos_ocultos_de(int64_t rol_id) override;
    void asignar_permisos_ocultos(int64_t rol_id, const std::set<std::string>& codigos) override;
    std::vector<PermisoInfo> listar_catalogo_permisos() override;

    // IAutorizacionRepository
    std::set<std::string> permisos_de_rol(int64_t rol_id) override;
    std::set<std::string> permisos_ocultos_de_rol(int64_t rol_id) override;

    // IAuditoriaRepository
    RegistroAuditoria registrar(int64_t usuario_id, const std::string& accion, const std::string& entidad,
                                int64_t entidad_id,
                                const std::optional<DetalleAuditoria>& detalle = std::nullopt) override;
    std::vector<RegistroAuditoria> listar_por_accion(const std::string& accion, InstanteUtc desde,
                                                     InstanteUtc hasta) override;

    // IUnitOfWork
    void commit() override;
    void rollback() override;

private:
    std::set<std::string> del_catalogo(const std::set<std::string>& codigos) const;
};

}  // namespace varnel::pruebas
