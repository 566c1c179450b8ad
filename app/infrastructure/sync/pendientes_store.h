#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "domain/sync/sync_store.h"
#include "domain/tiempo/tiempo.h"

namespace varnel {

class Contexto;

// The re-sync outbox (`sync_pendientes`): sales ("ventas") and purchases ("compras") that changed
// after they may have been pushed. Never commit: a mark belongs to the caller's transaction.
namespace pendientes_store {

// Adds the entry, or refreshes its `marcado_en` when it is already there (always to a later
// moment than the one stored, so a push that read the older entry does not clear it).
void marcar(Contexto& ctx, std::string_view entidad, int64_t id_local);

// The marked ids of a kind, ascending.
std::vector<int64_t> listar(Contexto& ctx, std::string_view entidad);

// The marks of a kind with their moments, ascending by id; give them back to limpiar_enviadas.
std::vector<MarcaPendiente> listar_marcas(Contexto& ctx, std::string_view entidad);

// Removes the entries of those ids, whenever they were marked. An empty list does nothing.
void limpiar(Contexto& ctx, std::string_view entidad, const std::vector<int64_t>& ids);

// After a push: removes only the entries still as they were read (not marked again since).
void limpiar_enviadas(Contexto& ctx, std::string_view entidad,
                      const std::vector<MarcaPendiente>& leidas);

}  // namespace pendientes_store
}  // namespace varnel
