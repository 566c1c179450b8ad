/*
 * Declares the session store for waiters' devices, from creation through lookup by token hash to
 * revocation, singly or for a whole waiter.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "domain/repositories/mozo_sesion_repository.h"

namespace varnel {

class Contexto;
// A forward declaration is enough, since leer takes the statement by reference.
class Sentencia;

// Device sessions on one data base context; the present moment is the context's clock.
// Never commits.
class SqlMozoSesionRepository : public IMozoSesionRepository {
public:
    explicit SqlMozoSesionRepository(Contexto& contexto) : ctx_(contexto) {}

    // token_hash must be a SHA-256 in hexadecimal; anything else throws std::invalid_argument
    // before the insert.
    MozoSesion crear(int64_t mozo_id, std::string_view dispositivo, std::string_view token_hash,
                     InstanteUtc expira_en) override;
    std::optional<MozoSesion> obtener_por_token_hash(std::string_view token_hash) override;
    void tocar_ultimo_uso(int64_t sesion_id, InstanteUtc momento) override;
    void revocar(int64_t sesion_id) override;
    int revocar_por_mozo(int64_t mozo_id) override;
    std::vector<MozoSesion> listar_activas() override;

private:
    static std::vector<MozoSesion> leer(Sentencia& sentencia);

    Contexto& ctx_;
};

}  // namespace varnel
