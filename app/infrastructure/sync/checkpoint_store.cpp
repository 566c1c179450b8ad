/*
 * Keeps named integers as rows of sync_checkpoints, read with plain selects and written with an
 * upsert on the name. Everything runs on the caller's context, so a value written here lasts only
 * if the caller commits.
 */
#include "infrastructure/sync/checkpoint_store.h"

#include <nlohmann/json.hpp>

#include "infrastructure/persistence/contexto.h"

namespace varnel::checkpoint_store {

int64_t leer(Contexto& ctx, std::string_view entidad) {
    auto s = ctx.preparar("SELECT ultimo_id_sincronizado FROM sync_checkpoints WHERE entidad = ?");
    s.vincular(1, entidad);
    return s.siguiente() ? s.entero(0) : 0;
}

std::map<std::string, int64_t> leer_varios(Contexto& ctx, const std::vector<std::string>& entidades) {
    std::map<std::string, int64_t> valores;
    // Every name asked for starts at 0, and the rows found then overwrite it; a repeated name
    // collapses into one entry.
    for (const auto& e : entidades) valores.emplace(e, 0);
    auto s = ctx.preparar(
        "SELECT entidad, ultimo_id_sincronizado FROM sync_checkpoints WHERE entidad IN (SELECT value FROM json_each(?))");
    // The list travels as one JSON array parameter, so the SQL text stays the same for any number
    // of names.
    s.vincular(1, nlohmann::json(entidades).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    while (s.siguiente()) valores[s.texto(0)] = s.entero(1);
    return valores;
}

// The new value replaces the old one without comparing them, so a lower value moves the checkpoint
// back.
void avanzar(Contexto& ctx, std::string_view entidad, int64_t valor) {
    ctx.preparar(
           "INSERT INTO sync_checkpoints (entidad, ultimo_id_sincronizado, actualizado_en)"
           " VALUES (?, ?, ?) ON CONFLICT (entidad) DO UPDATE SET"
           " ultimo_id_sincronizado = excluded.ultimo_id_sincronizado,"
           " actualizado_en = excluded.actualizado_en")
        .vincular_todos(entidad, valor, ctx.ahora_utc())
        .ejecutar();
}

}  // namespace varnel::checkpoint_store
