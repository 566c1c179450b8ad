#include "infrastructure/sync/checkpoint_store.h"

#include "infrastructure/persistence/contexto.h"

namespace varnel::checkpoint_store {

int64_t leer(Contexto& ctx, std::string_view entidad) {
    auto s = ctx.preparar("SELECT ultimo_id_sincronizado FROM sync_checkpoints WHERE entidad = ?");
    s.vincular(1, entidad);
    return s.siguiente() ? s.entero(0) : 0;
}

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
