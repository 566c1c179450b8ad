#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "domain/entities/mozo_sesion.h"
#include "domain/tiempo/tiempo.h"

namespace varnel {

// Device sessions. A session is valid while it is not revoked and expires after the present
// moment. Updates are single statements: a record read earlier keeps its old values.
class IMozoSesionRepository {
public:
    virtual ~IMozoSesionRepository() = default;

    // Adds a session created and last used now, not revoked. `token_hash` is the SHA-256 of
    // the token as 64 lower-case hexadecimal digits (anything else is refused with a plain
    // error); a hash already stored fails on its uniqueness.
    virtual MozoSesion crear(int64_t mozo_id, std::string_view dispositivo,
                             std::string_view token_hash, InstanteUtc expira_en) = 0;
    // The valid session with that hash; unknown, revoked and expired alike give none.
    virtual std::optional<MozoSesion> obtener_por_token_hash(std::string_view token_hash) = 0;
    // An unknown id changes nothing.
    virtual void tocar_ultimo_uso(int64_t sesion_id, InstanteUtc momento) = 0;
    virtual void revocar(int64_t sesion_id) = 0;
    // Revokes every not yet revoked session of the waiter, expired ones included; returns how
    // many changed.
    virtual int revocar_por_mozo(int64_t mozo_id) = 0;
    // Valid sessions, most recently used first.
    virtual std::vector<MozoSesion> listar_activas() = 0;
};

}  // namespace varnel
