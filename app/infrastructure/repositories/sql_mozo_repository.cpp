/*
 * Stores waiters and finds one by the code they type. The table holds a hash of the code, so the
 * lookup loads the active waiters and asks the hasher about them in turn. The listings and the
 * lookup by id share leer, differing just in the SQL tail they pass.
 */
#include "infrastructure/repositories/sql_mozo_repository.h"

#include <string>
#include <utility>

#include "domain/texto.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

constexpr const char* COLUMNAS = "SELECT id, nombre, codigo_hash, activo FROM mozos";

}  // namespace

// The tail may hold both a filter and an ordering; it is appended unchanged, and a given id is
// bound to its first placeholder.
std::vector<Mozo> SqlMozoRepository::leer(const char* condicion, std::optional<int64_t> id) {
    auto s = ctx_.preparar(std::string(COLUMNAS) + condicion);
    if (id) s.vincular(1, *id);
    return leer_filas(s, [](const Sentencia& f) {
        return Mozo{.id = f.entero(0),
                    .nombre = f.texto(1),
                    .codigo_hash = f.texto(2),
                    .activo = f.bandera(3)};
    });
}

std::vector<Mozo> SqlMozoRepository::listar_activos() {
    return leer(" WHERE activo = 1 ORDER BY nombre, id", std::nullopt);
}

std::vector<Mozo> SqlMozoRepository::listar_todos() {
    return leer(" ORDER BY nombre, id", std::nullopt);
}

std::optional<Mozo> SqlMozoRepository::obtener_por_id(int64_t mozo_id) {
    return primero(leer(" WHERE id = ?", mozo_id));
}

// The typed code is trimmed first, and a blank one finds nobody without any hashing. The cost
// grows with the number of active waiters, one check for each until a match. If two shared a code,
// the first by name and id would win.
std::optional<Mozo> SqlMozoRepository::obtener_por_codigo(std::string_view codigo) {
    const std::string limpio = recortar(codigo);
    if (limpio.empty()) return std::nullopt;
    for (Mozo& mozo : listar_activos())
        if (hasher_.verificar(limpio, mozo.codigo_hash)) return std::move(mozo);
    return std::nullopt;
}

// codigo_hash is written as it arrives, so the caller must have hashed the code already. The
// result is a copy of the argument with its id set.
Mozo SqlMozoRepository::guardar(const Mozo& m) {
    return guardar_conocido(
        ctx_, "Mozo", m.id,
        [&](Contexto& ctx) {
            const InstanteUtc ahora = ctx.ahora_utc();
            ctx.preparar(
                   "INSERT INTO mozos (nombre, codigo_hash, activo, creado_en, actualizado_en)"
                   " VALUES (?, ?, ?, ?, ?)")
                .vincular_todos(m.nombre, m.codigo_hash, m.activo, ahora, ahora)
                .ejecutar();
            return ctx.ultimo_id();
        },
        [&](Contexto& ctx, int64_t id) {
            // False when the id matches no row.
            return ctx.preparar(
                          "UPDATE mozos SET nombre = ?, codigo_hash = ?, activo = ?,"
                          " actualizado_en = ? WHERE id = ?")
                       .vincular_todos(m.nombre, m.codigo_hash, m.activo, ctx.ahora_utc(), id)
                       .ejecutar() == 1;
        },
        [&](int64_t id) {
            Mozo guardado = m;
            guardado.id = id;
            return guardado;
        });
}

}  // namespace varnel
