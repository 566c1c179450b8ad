/*
 * Keeps one row per changed record, by kind and local id, with the moment it was last marked. A
 * push reads the marks with listar_marcas, sends the records and hands the same marks to
 * limpiar_enviadas, which deletes those whose moment is unchanged. This works because marcar gives
 * a repeated mark a strictly later moment.
 */
#include "infrastructure/sync/pendientes_store.h"

#include <algorithm>
#include <chrono>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/lectura_filas.h"

namespace varnel::pendientes_store {

void marcar(Contexto& ctx, std::string_view entidad, int64_t id_local) {
    // Start the transaction first, so the stored moment read here is the one replaced.
    ctx.iniciar_escritura();
    InstanteUtc ahora = ctx.ahora_utc();
    {
        auto s = ctx.preparar("SELECT marcado_en FROM sync_pendientes WHERE entidad = ? AND id_local = ?");
        s.vincular_todos(entidad, id_local);
        // The clock alone is not enough, as two marks can fall in the same microsecond or the
        // clock can be set back. If the stored moment ends in .000005 and the clock reads the same
        // or less, the new one ends in .000006.
        if (s.siguiente()) ahora = std::max(ahora, s.instante(0) + std::chrono::microseconds{1});
    }
    ctx.preparar(
           "INSERT INTO sync_pendientes (entidad, id_local, marcado_en) VALUES (?, ?, ?)"
           " ON CONFLICT (entidad, id_local) DO UPDATE SET marcado_en = excluded.marcado_en")
        .vincular_todos(entidad, id_local, ahora)
        .ejecutar();
}

std::vector<int64_t> listar(Contexto& ctx, std::string_view entidad) {
    std::vector<int64_t> ids;
    for (const auto& m : listar_marcas(ctx, entidad)) ids.push_back(m.id_local);
    return ids;
}

std::vector<MarcaPendiente> listar_marcas(Contexto& ctx, std::string_view entidad) {
    auto s = ctx.preparar(
        "SELECT id_local, marcado_en FROM sync_pendientes WHERE entidad = ? ORDER BY id_local");
    s.vincular(1, entidad);
    return leer_filas(s, [](const Sentencia& f) {
        return MarcaPendiente{f.entero(0), f.instante(1)};
    });
}

// Ignores the moment, so it also drops a mark renewed after the ids were read; limpiar_enviadas
// keeps such a mark.
void limpiar(Contexto& ctx, std::string_view entidad, const std::vector<int64_t>& ids) {
    for (int64_t id : ids)
        ctx.preparar("DELETE FROM sync_pendientes WHERE entidad = ? AND id_local = ?")
            .vincular_todos(entidad, id)
            .ejecutar();
}

void limpiar_enviadas(Contexto& ctx, std::string_view entidad,
                      const std::vector<MarcaPendiente>& leidas) {
    // The moment is part of the condition: a record marked again during the push no longer
    // matches, its row stays and the next push takes it.
    for (const auto& m : leidas)
        ctx.preparar(
               "DELETE FROM sync_pendientes WHERE entidad = ? AND id_local = ? AND marcado_en = ?")
            .vincular_todos(entidad, m.id_local, m.marcado_en)
            .ejecutar();
}

}  // namespace varnel::pendientes_store
