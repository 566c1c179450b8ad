/*
 * Keeps the device sessions of waiters, identified by the SHA-256 of a token. A session is created
 * with an expiry, found by its hash while it is live, touched on use, and ended by setting a flag;
 * rows are not deleted here. Live means not revoked and not yet expired by the context's clock, a
 * test made in the queries themselves.
 */
#include "infrastructure/repositories/sql_mozo_sesion_repository.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/security/sha256.h"

namespace varnel {

namespace {

// The order must match the indexes in leer. token_hash is left out, so a session read back does
// not carry it.
constexpr std::string_view COLUMNAS =
    "SELECT id, mozo_id, dispositivo, creada_en, ultimo_uso_en, expira_en, revocada"
    " FROM mozo_sesiones";

}  // namespace

// Takes a statement that is already bound, as its callers bind different parameters.
std::vector<MozoSesion> SqlMozoSesionRepository::leer(Sentencia& s) {
    return leer_filas(s, [](const Sentencia& f) {
        return MozoSesion{.id = f.entero(0),
                          .mozo_id = f.entero(1),
                          .dispositivo = f.texto(2),
                          .creada_en = f.instante(3),
                          .ultimo_uso_en = f.instante(4),
                          .expira_en = f.instante(5),
                          .revocada = f.bandera(6)};
    });
}

MozoSesion SqlMozoSesionRepository::crear(int64_t mozo_id, std::string_view dispositivo,
                                          std::string_view token_hash, InstanteUtc expira_en) {
    // Guards against a clear token reaching the table.
    if (!es_sha256_hex(token_hash))
        throw std::invalid_argument("token_hash no es un SHA-256 en hexadecimal");
    // A single instant fills the creation, last use and audit columns, and the returned session
    // repeats it.
    const InstanteUtc ahora = ctx_.ahora_utc();
    ctx_.preparar(
            "INSERT INTO mozo_sesiones (token_hash, mozo_id, dispositivo, creada_en,"
            " ultimo_uso_en, expira_en, revocada, creado_en, actualizado_en)"
            " VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)")
        .vincular_todos(token_hash, mozo_id, dispositivo, ahora, ahora, expira_en, ahora, ahora)
        .ejecutar();
    return MozoSesion{.id = ctx_.ultimo_id(),
                      .mozo_id = mozo_id,
                      .dispositivo = std::string(dispositivo),
                      .creada_en = ahora,
                      .ultimo_uso_en = ahora,
                      .expira_en = expira_en,
                      .revocada = false};
}

// An unknown, revoked or expired token gives the same empty result, so the caller cannot tell
// which it was.
std::optional<MozoSesion> SqlMozoSesionRepository::obtener_por_token_hash(
    std::string_view token_hash) {
    // The comparison is strict: a session expiring at 12:00:00 is no longer found at 12:00:00.
    auto s = ctx_.preparar(std::string(COLUMNAS) +
                           " WHERE token_hash = ? AND revocada = 0 AND expira_en > ?");
    s.vincular_todos(token_hash, ctx_.ahora_utc());
    return primero(leer(s));
}

// momento is the time of use given by the caller, while actualizado_en takes the context's clock.
// The expiry is not extended, and an unknown id changes nothing and raises no error here.
void SqlMozoSesionRepository::tocar_ultimo_uso(int64_t sesion_id, InstanteUtc momento) {
    ctx_.preparar("UPDATE mozo_sesiones SET ultimo_uso_en = ?, actualizado_en = ? WHERE id = ?")
        .vincular_todos(momento, ctx_.ahora_utc(), sesion_id)
        .ejecutar();
}

void SqlMozoSesionRepository::revocar(int64_t sesion_id) {
    ctx_.preparar("UPDATE mozo_sesiones SET revocada = 1, actualizado_en = ? WHERE id = ?")
        .vincular_todos(ctx_.ahora_utc(), sesion_id)
        .ejecutar();
}

// The revocada = 0 test keeps the count to sessions ended by this call: with three sessions, one
// already revoked, it returns 2, and 0 when repeated. Expired sessions not yet revoked count too.
int SqlMozoSesionRepository::revocar_por_mozo(int64_t mozo_id) {
    return ctx_
        .preparar(
            "UPDATE mozo_sesiones SET revocada = 1, actualizado_en = ?"
            " WHERE mozo_id = ? AND revocada = 0")
        .vincular_todos(ctx_.ahora_utc(), mozo_id)
        .ejecutar();
}

std::vector<MozoSesion> SqlMozoSesionRepository::listar_activas() {
    // Most recently used first; the higher id goes first when two share that time.
    auto s = ctx_.preparar(std::string(COLUMNAS) +
                           " WHERE revocada = 0 AND expira_en > ?"
                           " ORDER BY ultimo_uso_en DESC, id DESC");
    s.vincular(1, ctx_.ahora_utc());
    return leer(s);
}

}  // namespace varnel
