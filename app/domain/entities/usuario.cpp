/*
 * Checks a typed supervisor code against the stored verifiers of the given users, stopping at the
 * first match.
 */
#include "domain/entities/usuario.h"

#include "domain/texto.h"

namespace varnel {

bool coincide_codigo_supervisor(const std::vector<Usuario>& usuarios,
                                std::optional<std::string_view> codigo,
                                const IPasswordHasher& hasher) {
    const std::string limpio = recortar(codigo.value_or(std::string_view{}));
    // A missing or blank code fails before any hash is checked.
    if (limpio.empty()) return false;
    for (const auto& usuario : usuarios) {
        if (!usuario.codigo_supervisor_hash || usuario.codigo_supervisor_hash->empty()) continue;
        if (hasher.verificar(limpio, *usuario.codigo_supervisor_hash)) return true;
    }
    return false;
}

}  // namespace varnel
