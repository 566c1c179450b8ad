#pragma once

#include <gtest/gtest.h>

#include "domain/permisos/permisos.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "services/autorizacion.h"
#include "support/usuarios_en_memoria.h"

namespace varnel::pruebas {

// An administrator ("admin", role with "usuarios.gestionar") and a cashier ("caja", role without
// it) over the in-memory store, and a cheap real Argon2 hasher.
class ServiciosUsuariosTest : public ::testing::Test {
protected:
    ServiciosUsuariosTest() {
        rol_admin = repo.agregar_rol("Administrador", {permisos::USUARIOS_GESTIONAR, permisos::VENTAS_COBRAR});
        rol_cajero = repo.agregar_rol("Cajero", {permisos::VENTAS_COBRAR});
        admin = repo.agregar_usuario("admin", rol_admin.id);
        cajero = repo.agregar_usuario("caja", rol_cajero.id);
    }

    UsuariosEnMemoria repo;
    Autorizador autorizador{repo};
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    Rol rol_admin;
    Rol rol_cajero;
    Usuario admin;
    Usuario cajero;
};

}  // namespace varnel::pruebas
