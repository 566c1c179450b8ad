/*
 * Fills a migrated temporary database with the permission catalogue and gives tests short ways to
 * add roles and users. The writes all go through the shared ctx and are committed before each
 * helper returns, which lets confirmado() see them from a second context. filas_autorizacion()
 * instead reads through the context it is given, so the result depends on which one the caller
 * passes.
 */
#include "support/base_usuarios.h"

#include "domain/permisos/permisos.h"
#include "infrastructure/persistence/sentencia.h"

namespace varnel::pruebas {

BaseUsuarios::BaseUsuarios()
    : ctx(base.contexto()),
      usuarios(*ctx),
      roles(*ctx),
      autorizacion_sql(*ctx),
      autorizacion(autorizacion_sql),
      auditoria(*ctx),
      uow(*ctx) {
    for (const auto& e : permisos::CATALOGO) {
        ctx->preparar("INSERT INTO permisos (codigo, descripcion, creado_en, actualizado_en) VALUES (?, ?, ?, ?)")
            .vincular_todos(e.codigo, e.descripcion, ctx->ahora_utc(), ctx->ahora_utc())
            .ejecutar();
    }
    ctx->commit();
}

// The role comes first because both assignments need its id. The returned Rol is the value from
// crear(), taken before the permissions were assigned.
Rol BaseUsuarios::agregar_rol(const std::string& nombre, const std::set<std::string>& permisos,
                              const std::set<std::string>& ocultos) {
    Rol rol = roles.crear(nombre, std::nullopt);
    roles.asignar_permisos(rol.id, permisos);
    roles.asignar_permisos_ocultos(rol.id, ocultos);
    ctx->commit();
    return rol;
}

Usuario BaseUsuarios::agregar_usuario(const std::string& username, int64_t rol_id,
                                      std::optional<std::string> codigo_supervisor_hash, bool activo) {
    Usuario u;
    u.username = username;
    u.password_hash = "sin-hash";
    u.nombre_completo = "Nombre de " + username;
    u.rol_id = rol_id;
    u.activo = activo;
    u.codigo_supervisor_hash = std::move(codigo_supervisor_hash);
    // Return this result rather than `u`, whose id was never set here.
    Usuario guardado = usuarios.guardar(u);
    ctx->commit();
    return guardado;
}

void BaseUsuarios::fijar_descripcion(const std::string& codigo, const std::optional<std::string>& descripcion) {
    ctx->preparar("UPDATE permisos SET descripcion = ? WHERE codigo = ?").vincular_todos(descripcion, codigo).ejecutar();
    ctx->commit();
}

// Role 2 linked to permission 5 gives the line "g2|5", or "o2|5" when hidden. IFNULL matters
// because || with a NULL makes the whole line NULL, and ORDER BY keeps two snapshots comparable.
std::string BaseUsuarios::confirmado() const {
    auto otro = base.contexto();
    std::string r;
    const char* consultas[] = {
        "SELECT id || '|' || username || '|' || password_hash || '|' || nombre_completo || '|' || rol_id || '|' || "
        "activo || '|' || tope_descuento || '|' || IFNULL(codigo_supervisor_hash, '-') FROM usuarios ORDER BY id",
        "SELECT id || '|' || nombre || '|' || IFNULL(descripcion, '-') FROM roles ORDER BY id",
        "SELECT 'g' || rol_id || '|' || permiso_id FROM rol_permisos ORDER BY rol_id, permiso_id",
        "SELECT 'o' || rol_id || '|' || permiso_id FROM rol_permisos_ocultos ORDER BY rol_id, permiso_id",
        "SELECT 'a' || id || '|' || accion FROM auditoria ORDER BY id",
    };
    for (const char* sql : consultas) {
        auto s = otro->preparar(sql);
        while (s.siguiente()) r += s.texto(0) + "\n";
    }
    return r;
}

int BaseUsuarios::filas_autorizacion(Contexto& contexto) const {
    auto s = contexto.preparar("SELECT COUNT(*) FROM auditoria WHERE accion = 'autorizacion_supervisor'");
    // COUNT(*) yields one row even when nothing matches, so the step needs no check.
    s.siguiente();
    return static_cast<int>(s.entero(0));
}

}  // namespace varnel::pruebas
