#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/usuario.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_rol_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "support/base_temporal.h"

namespace varnel::pruebas {

// Cheap Argon2 cost for tests (the stored hashes are standard encoded argon2id strings).
inline ParametrosArgon2 argon2_de_prueba() { return ParametrosArgon2{1, 256, 1, 16, 32}; }

// A migrated temporary data base with the user and role repositories and the unit of work on
// one context, as the user interface uses them.
struct BaseConUsuarios {
    BaseConUsuarios()
        : ctx(base.contexto()), usuarios(*ctx), roles(*ctx), uow(*ctx), hasher(argon2_de_prueba()) {}

    int64_t crear_rol(const std::string& nombre) {
        const int64_t id = roles.crear(nombre, std::nullopt).id;
        ctx->commit();
        return id;
    }

    Usuario crear_usuario(const std::string& username, const std::string& password, int64_t rol_id,
                          bool activo = true) {
        Usuario u;
        u.username = username;
        u.password_hash = hasher.hashear(password);
        u.nombre_completo = "Nombre de " + username;
        u.rol_id = rol_id;
        u.activo = activo;
        Usuario guardado = usuarios.guardar(u);
        ctx->commit();
        return guardado;
    }

    // Every user as committed, read through a separate connection, by ascending id.
    std::vector<Usuario> todos() const {
        auto otro = base.contexto();
        SqlUsuarioRepository repo(*otro);
        std::vector<Usuario> lista;
        std::vector<int64_t> ids;
        {
            auto s = otro->preparar("SELECT id FROM usuarios ORDER BY id");
            while (s.siguiente()) ids.push_back(s.entero(0));
        }
        for (int64_t id : ids) lista.push_back(*repo.obtener_por_id(id));
        return lista;
    }

    BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlUsuarioRepository usuarios;
    SqlRolRepository roles;
    SqlUnitOfWork uow;
    Argon2PasswordHasher hasher;
};

}  // namespace varnel::pruebas
