/*
 * Reads a role's permission codes from its link tables. The two listings share leer_codigos and
 * differ only in the table joined, while the single check asks the database directly instead of
 * loading the set.
 */
#include "infrastructure/repositories/sql_autorizacion_repository.h"

#include "infrastructure/persistence/contexto.h"

namespace varnel {

namespace {
std::set<std::string> leer_codigos(Contexto& ctx, std::string_view sql, int64_t rol_id) {
    auto s = ctx.preparar(sql);
    s.vincular(1, rol_id);
    // A set drops repeated codes and sorts them; a role without links gives an empty one.
    std::set<std::string> codigos;
    while (s.siguiente()) codigos.insert(s.texto(0));
    return codigos;
}
}  // namespace

std::set<std::string> leer_permisos_de_rol(Contexto& ctx, int64_t rol_id) {
    return leer_codigos(ctx,
                        "SELECT p.codigo FROM permisos p JOIN rol_permisos rp ON rp.permiso_id = p.id "
                        "WHERE rp.rol_id = ?",
                        rol_id);
}

std::set<std::string> leer_permisos_ocultos_de_rol(Contexto& ctx, int64_t rol_id) {
    return leer_codigos(ctx,
                        "SELECT p.codigo FROM permisos p JOIN rol_permisos_ocultos rp ON rp.permiso_id = p.id "
                        "WHERE rp.rol_id = ?",
                        rol_id);
}

bool rol_tiene_permiso(Contexto& ctx, int64_t rol_id, std::string_view permiso) {
    // Only rol_permisos is consulted. One row is enough for true; an unknown code or an unlinked
    // role gives none.
    auto s = ctx.preparar(
        "SELECT 1 FROM permisos p JOIN rol_permisos rp ON rp.permiso_id = p.id "
        "WHERE p.codigo = ? AND rp.rol_id = ?");
    s.vincular_todos(permiso, rol_id);
    return s.siguiente();
}

}  // namespace varnel
