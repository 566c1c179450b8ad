#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

class Contexto;

// Named 64-bit values of the sync (`sync_checkpoints`). Never commit: the caller commits, so a
// cursor moves in the same transaction as the work it records.
namespace checkpoint_store {

// The stored value, or 0 when the name was never written.
int64_t leer(Contexto& ctx, std::string_view entidad);

// Several values in one query; a name never written maps to 0.
std::map<std::string, int64_t> leer_varios(Contexto& ctx, const std::vector<std::string>& entidades);

// Creates the row or replaces its value; sets `actualizado_en` to the present UTC time.
void avanzar(Contexto& ctx, std::string_view entidad, int64_t valor);

}  // namespace checkpoint_store
}  // namespace varnel
