#pragma once

#include <optional>
#include <string>

#include "domain/config/app_config.h"
#include "domain/entities/rol.h"
#include "domain/entities/usuario.h"
#include "domain/portal/cuenta_portal.h"
#include "domain/ports/password_hasher.h"
#include "domain/repositories/rol_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/repositories/usuario_repository.h"

namespace varnel {

// First administrator of a new installation, and access recovery through the cloud account.
// Needs no signed-in user and no permission.
class PrimerIngresoService {
public:
    static constexpr const char* ROL_ADMINISTRADOR = "Administrador";
    static constexpr const char* MENSAJE_SIN_ROL =
        "No se encontró el rol 'Administrador' en la base local — reinstalá Varnel.";

    PrimerIngresoService(ICuentaPortal& cuenta_portal, IUsuarioRepository& usuario_repo,
                         IRolRepository& rol_repo, IUnitOfWork& unit_of_work, const AppConfig& config,
                         const IPasswordHasher& hasher);

    // True when no active user exists.
    bool hace_falta();

    // Creates (or reactivates) the administrator named by the e-mail, after the cloud sign-in
    // when a cloud service is configured. Raises the sign-in's errors or DatosInvalidosError.
    Usuario completar(const std::string& email, const std::string& password);

    // After the cloud sign-in (always required): deactivates every other active user and
    // creates or reactivates the administrator, in one transaction.
    Usuario reiniciar_instalacion(const std::string& email, const std::string& password);

private:
    bool hay_portal() const;
    Rol rol_administrador();
    Usuario guardar_administrador(const std::string& email, const std::string& password_hash,
                                  const std::string& nombre, int64_t rol_id);

    ICuentaPortal& cuenta_portal_;
    IUsuarioRepository& usuario_repo_;
    IRolRepository& rol_repo_;
    IUnitOfWork& unit_of_work_;
    const AppConfig& config_;
    const IPasswordHasher& hasher_;
};

}  // namespace varnel
