#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "domain/entities/usuario.h"
#include "domain/ports/password_hasher.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/rol_repository.h"
#include "domain/repositories/usuario_repository.h"

namespace varnel {

// The desktop's elevation hook of Autorizador: asks for a supervisor code when a visible
// permission is missing. Remembers a grant for 30 s and a refusal for 3 s per user and
// permission. Answers false at once off the user-interface thread. Never throws for a wrong or
// missing code; a failure reading users or the catalogue propagates.
//   autorizador.elevador = ElevacionSupervisor(usuarios, roles, auditoria, hasher);
class ElevacionSupervisor {
public:
    using Instante = std::chrono::steady_clock::time_point;
    using RelojMonotonico = std::function<Instante()>;

    static constexpr std::chrono::seconds DURACION_CONCESION{30};
    static constexpr std::chrono::seconds DURACION_RECHAZO{3};

    // The repositories are those of the user-interface data base context.
    ElevacionSupervisor(IUsuarioRepository& usuario_repo, IRolRepository& rol_repo,
                        IAuditoriaRepository& auditoria_repo, const IPasswordHasher& hasher,
                        RelojMonotonico reloj = &std::chrono::steady_clock::now);

    bool operator()(const Usuario& usuario, const std::string& permiso);

private:
    using Clave = std::pair<std::optional<int64_t>, std::string>;

    bool pedir_codigo(const Usuario& usuario, const std::string& permiso);
    const std::string& descripcion(const std::string& permiso);

    IUsuarioRepository* usuarios_;
    IRolRepository* roles_;
    IAuditoriaRepository* auditoria_;
    const IPasswordHasher* hasher_;
    RelojMonotonico reloj_;
    std::optional<std::map<std::string, std::string>> descripciones_;
    std::map<Clave, Instante> concesiones_;
    std::map<Clave, Instante> rechazos_;
};

}  // namespace varnel
