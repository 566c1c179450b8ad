#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "domain/entities/rol.h"
#include "domain/entities/usuario.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_rol_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "support/base_temporal.h"

namespace varnel::pruebas {

// Counts the reads of the hidden codes, so tests can tell when a check consulted them.
class AutorizacionContada final : public IAutorizacionRepository {
public:
    explicit AutorizacionContada(IAutorizacionRepository& real) : real_(real) {}
    std::set<std::string> permisos_de_rol(int64_t rol_id) override { return real_.permisos_de_rol(rol_id); }
    std::set<std::string> permisos_ocultos_de_rol(int64_t rol_id) override {
        ++lecturas_ocultos;
        return real_.permisos_ocultos_de_rol(rol_id);
    }
    int lecturas_ocultos = 0;

private:
    IAutorizacionRepository& real_;
};

// A migrated temporary data base with the permission catalogue stored as the start-up seeding
// leaves it, and the user, role, authorisation and audit repositories on one context (the
// user-interface context of the desktop).
class BaseUsuarios {
public:
    BaseUsuarios();

    // Written and committed at once.
    Rol agregar_rol(const std::string& nombre, const std::set<std::string>& permisos = {},
                    const std::set<std::string>& ocultos = {});
    Usuario agregar_usuario(const std::string& username, int64_t rol_id,
                            std::optional<std::string> codigo_supervisor_hash = std::nullopt, bool activo = true);
    // Replaces the stored description of a catalogue code (committed).
    void fijar_descripcion(const std::string& codigo, const std::optional<std::string>& descripcion);

    // Users, roles, their links and the audit rows as committed, read through a second context.
    std::string confirmado() const;
    // Audit rows of "autorizacion_supervisor", committed or staged in `ctx`.
    int filas_autorizacion(Contexto& contexto) const;

    BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlUsuarioRepository usuarios;
    SqlRolRepository roles;
    SqlAutorizacionRepository autorizacion_sql;
    AutorizacionContada autorizacion;
    SqlAuditoriaRepository auditoria;
    SqlUnitOfWork uow;
};

}  // namespace varnel::pruebas
