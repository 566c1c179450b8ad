#pragma once

#include <string>

#include <gtest/gtest.h>

#include "domain/entities/usuario.h"
#include "domain/repositories/usuario_repository.h"
#include "infrastructure/persistence/contexto.h"

namespace varnel::pruebas {

// A user of the seeded role named `rol` (no password, no supervisor code), saved and committed.
inline Usuario usuario_de_rol(Contexto& ctx, IUsuarioRepository& usuarios, const std::string& username,
                              const std::string& rol) {
    auto s = ctx.preparar("SELECT id FROM roles WHERE nombre = ?");
    s.vincular(1, rol);
    EXPECT_TRUE(s.siguiente()) << rol;
    Usuario u;
    u.username = username;
    u.password_hash = "sin-hash";
    u.nombre_completo = "Nombre de " + username;
    u.rol_id = s.entero(0);
    Usuario guardado = usuarios.guardar(u);
    ctx.commit();
    return guardado;
}

}  // namespace varnel::pruebas
