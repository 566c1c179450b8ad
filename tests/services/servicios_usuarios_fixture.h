#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "domain/permisos/permisos.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "services/autorizacion.h"
#include "support/base_usuarios.h"
#include "support/mensaje_de.h"
#include "support/rechazo_sin_cambios.h"

namespace varnel::pruebas {

// An administrator ("admin", role with "usuarios.gestionar") and a cashier ("caja", role without
// it) on a real data base, and a cheap real Argon2 hasher.
class ServiciosUsuariosTest : public ::testing::Test, public BaseUsuarios {
protected:
    ServiciosUsuariosTest() {
        rol_admin = agregar_rol("Administrador", {permisos::USUARIOS_GESTIONAR, permisos::VENTAS_COBRAR});
        rol_cajero = agregar_rol("Cajero", {permisos::VENTAS_COBRAR});
        admin = agregar_usuario("admin", rol_admin.id);
        cajero = agregar_usuario("caja", rol_cajero.id);
    }

    // The message of a refused operation, after checking that nothing was stored and that the
    // context holds no open transaction.
    template <class Error>
    std::string rechazo(const std::function<void()>& operacion) {
        return rechazo_sin_cambios<Error>([this] { return confirmado(); }, *ctx, operacion);
    }

    Autorizador autorizador{autorizacion};
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    Rol rol_admin;
    Rol rol_cajero;
    Usuario admin;
    Usuario cajero;
};

}  // namespace varnel::pruebas
