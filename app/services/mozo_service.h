#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/mozo.h"
#include "domain/entities/usuario.h"
#include "domain/ports/password_hasher.h"
#include "domain/repositories/mozo_repository.h"
#include "domain/repositories/mozo_sesion_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "services/autorizacion.h"

namespace varnel {

struct DependenciasMozoService {
    IMozoRepository& mozo_repo;
    Autorizador& autorizador;
    IUnitOfWork& unit_of_work;
    IMozoSesionRepository& mozo_sesion_repo;
    // Makes and checks the verifiers of waiter codes (the cost of its own that codes use).
    const IPasswordHasher& hasher_codigos;
};

// The waiters, administered under "configuracion.mesas" (checked first by every operation).
// Codes are kept only as verifiers: uniqueness among all waiters, active or not, and the
// suggested code are worked out by verifying against them. No code is ever logged.
class MozoService {
public:
    explicit MozoService(const DependenciasMozoService& dependencias);

    // Active and inactive, by name.
    std::vector<Mozo> listar(const Usuario& usuario_actual);
    // The smallest positive integer that matches no stored verifier, as text.
    std::string proximo_codigo(const Usuario& usuario_actual);
    Mozo crear(const Usuario& usuario_actual, const std::string& nombre, const std::string& codigo);
    // An empty (trimmed) code keeps the stored verifier; the active flag stays.
    Mozo actualizar(const Usuario& usuario_actual, int64_t mozo_id, const std::string& nombre,
                    const std::string& codigo);
    // Also revokes the waiter's device sessions, in the same commit.
    Mozo dar_de_baja(const Usuario& usuario_actual, int64_t mozo_id);
    // Revoked sessions stay revoked: the waiter signs in again.
    Mozo reactivar(const Usuario& usuario_actual, int64_t mozo_id);

private:
    void requerir(const Usuario& usuario);
    Mozo cargar(int64_t mozo_id);
    // RegistroDuplicadoError when the code matches the verifier of a waiter other than `propio`.
    void exigir_codigo_libre(const std::string& codigo, std::optional<int64_t> propio);
    Mozo cambiar_estado(const Usuario& usuario, int64_t mozo_id, bool activo);

    IMozoRepository& mozos_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
    IMozoSesionRepository& sesiones_;
    const IPasswordHasher& hasher_;
};

}  // namespace varnel
