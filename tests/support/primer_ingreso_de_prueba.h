#pragma once

#include <memory>
#include <string>

#include "domain/config/app_config.h"
#include "infrastructure/portal/cuenta_portal.h"
#include "services/primer_ingreso_service.h"
#include "support/carpeta_temporal.h"
#include "support/portal_falso.h"
#include "support/usuarios_de_prueba.h"

namespace varnel::pruebas {

// A PrimerIngresoService over a temporary data base and a real CuentaPortal that talks to a
// fake cloud service holding one account (EMAIL / PASSWORD / RAZON_SOCIAL). The cloud service
// starts configured; the "Administrador" role is the test's to create.
// Header-only: for the test executables that link the services layer.
struct PrimerIngresoDePrueba {
    static constexpr const char* EMAIL = "dueña@negocio.com.ar";
    static constexpr const char* PASSWORD = "secreta";
    static constexpr const char* RAZON_SOCIAL = "Almacén Peñarol SRL";

    PrimerIngresoDePrueba()
        : cuenta(config, ProteccionDatos(AlcanceProteccion::MAQUINA, carpeta / "clave.key"),
                 carpeta / "portal_sesion.json"),
          servicio(cuenta, base.usuarios, base.roles, base.uow, config, base.hasher) {
        portal.agregar_cuenta(EMAIL, PASSWORD, RAZON_SOCIAL);
        portal.iniciar();
        con_portal(true);
    }

    void con_portal(bool si) {
        config.portal = std::make_shared<PortalConfig>(PortalConfig{si ? portal.url() : "", "", 5, ""});
    }

    CarpetaTemporal carpeta;
    PortalFalso portal;
    AppConfig config;
    BaseConUsuarios base;
    CuentaPortal cuenta;
    PrimerIngresoService servicio;
};

}  // namespace varnel::pruebas
