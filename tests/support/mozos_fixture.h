/*
 * Gives tests of waiters and their sessions a ready set of real repositories and services over a
 * temporary data base. The members build on one another in the order they are declared: base,
 * clock and context, then repositories, then services; the constructor body seeds the data last.
 * Tests act through the services and compare the committed tables through `confirmado`. GoogleTest
 * makes a new fixture for each test, so nothing held in these members carries over.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "domain/config/app_config.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/repositories/sql_mozo_sesion_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "infrastructure/security/tokens_sesion.h"
#include "services/autorizacion.h"
#include "services/mozo_service.h"
#include "services/mozo_sesion_service.h"
#include "support/base_temporal.h"
#include "support/rechazo_sin_cambios.h"
#include "support/tablas_confirmadas.h"
#include "support/usuario_de_rol.h"

namespace varnel::pruebas {

// A migrated data base seeded as at start-up, with an administrator and a cashier (who lacks
// "configuracion.mesas"), and the waiter and session services on one context as the composition
// root wires them, on the base's controllable clock (2024-03-15 12:00 UTC).
class MozosFixture : public ::testing::Test {
protected:
    // Runs once all members exist, so the context and `usuarios` are ready. Roles are seeded
    // before the two users that are given them by name.
    MozosFixture() {
        sembrar_roles_y_permisos_por_defecto(*ctx);
        admin = usuario_de_rol(*ctx, usuarios, "admin", "Administrador");
        cajero = usuario_de_rol(*ctx, usuarios, "caja", "Cajero");
    }

    // Changes a copy of the section and puts it back whole, so its other settings keep their
    // values.
    void horas_sesion(int horas) {
        MozosConfig m = config.copia(&AppConfig::mozos);
        m.horas_sesion = horas;
        config.reemplazar(&AppConfig::mozos, m);
    }

    // Waiters and sessions as committed.
    std::string confirmado() const { return tablas_confirmadas(base, {"mozos", "mozo_sesiones"}); }

    // `Error` cannot be deduced and must be written in the call. The state is passed as a
    // callable, so that it is read whenever the helper calls it and not once beforehand.
    template <class Error>
    std::string rechazo(const std::function<void()>& operacion) {
        return rechazo_sin_cambios<Error>([this] { return confirmado(); }, *ctx, operacion);
    }

    BaseTemporal base;
    // An alias of the base's own clock, the one also handed to `sesion`: moving it moves the time
    // of both.
    RelojControlable& reloj = base.reloj();
    // The repositories and `uow` are built on this context, so it must stay declared above them;
    // being destroyed in reverse order, they go before it.
    std::unique_ptr<Contexto> ctx = base.contexto();
    AppConfig config;
    // One hasher serves both the waiter repository and the service, so codes are hashed with the
    // same parameters on either side.
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    TokensSesion tokens;
    SqlUsuarioRepository usuarios{*ctx};
    SqlAutorizacionRepository autorizacion{*ctx};
    SqlMozoRepository mozos{*ctx, hasher};
    SqlMozoSesionRepository sesiones{*ctx};
    SqlUnitOfWork uow{*ctx};
    Autorizador autorizador{autorizacion};
    MozoService servicio{DependenciasMozoService{.mozo_repo = mozos,
                                                 .autorizador = autorizador,
                                                 .unit_of_work = uow,
                                                 .mozo_sesion_repo = sesiones,
                                                 .hasher_codigos = hasher}};
    MozoSesionService sesion{DependenciasMozoSesionService{.mozo_sesion_repo = sesiones,
                                                           .mozo_repo = mozos,
                                                           .unit_of_work = uow,
                                                           .config = config,
                                                           .tokens = tokens,
                                                           .reloj = &reloj}};
    // Filled in by the constructor body, after the roles are seeded.
    Usuario admin, cajero;
};

}  // namespace varnel::pruebas
