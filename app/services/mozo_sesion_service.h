#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/config/app_config.h"
#include "domain/entities/mozo.h"
#include "domain/entities/mozo_sesion.h"
#include "domain/ports/tokens_sesion.h"
#include "domain/repositories/mozo_repository.h"
#include "domain/repositories/mozo_sesion_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/tiempo/tiempo.h"

namespace varnel {

struct DependenciasMozoSesionService {
    IMozoSesionRepository& mozo_sesion_repo;
    IMozoRepository& mozo_repo;
    IUnitOfWork& unit_of_work;
    const AppConfig& config;  // live: `mozos.horas_sesion` read at each sign-in
    ITokensSesion& tokens;
    const IReloj* reloj = nullptr;  // the system clock when null
};

// What a sign-in gives the phone. The token in clear exists only here: the server hands it over
// and forgets it.
struct IngresoMozo {
    std::string token;
    Mozo mozo;
    InstanteUtc expira_en;
};

// Signs waiters' phones in and out. A waiter is not a user: nothing here checks a permission.
// Sessions are stored under the SHA-256 of their token; neither the token nor a code is ever
// stored or logged.
class MozoSesionService {
public:
    static constexpr std::chrono::minutes INTERVALO_ULTIMO_USO{5};
    static constexpr std::size_t MAX_DISPOSITIVO = 60;
    static constexpr const char* DISPOSITIVO_POR_DEFECTO = "Dispositivo sin nombre";

    explicit MozoSesionService(const DependenciasMozoSesionService& dependencias);

    // CredencialesInvalidasError "Código de mozo incorrecto" unless the trimmed code matches
    // an active waiter.
    IngresoMozo ingresar(std::string_view codigo, std::string_view dispositivo);
    // CredencialesInvalidasError "Mozo inválido" for a waiter not stored or inactive.
    IngresoMozo ingresar_por_id(int64_t mozo_id, std::string_view dispositivo);
    // The live session of the token, its last use written at most every 5 minutes. Unknown,
    // expired or revoked tokens and inactive waiters are refused alike with
    // CredencialesInvalidasError "Sesión inválida o expirada".
    MozoSesion resolver(std::optional<std::string_view> token);
    // Revokes the token's live session; an unknown or dead token does nothing.
    void salir(std::optional<std::string_view> token);

private:
    IngresoMozo crear_sesion(Mozo mozo, std::string_view dispositivo);
    std::string hash_de(std::optional<std::string_view> token) const;

    IMozoSesionRepository& sesiones_;
    IMozoRepository& mozos_;
    IUnitOfWork& uow_;
    const AppConfig& config_;
    ITokensSesion& tokens_;
    RelojSistema reloj_sistema_;
    const IReloj& reloj_;
};

}  // namespace varnel
