/*
 * Manages roles, the permissions they grant and the permissions hidden from them. Role rows are
 * written with single statements, while work that spans several statements, replacing a permission
 * set or deleting a role, runs inside como_unidad so that it succeeds or is undone as a whole.
 * Permissions travel as codes in the interface but are stored as ids, and the translation happens
 * in the INSERT through the permisos catalogue. Updating or deleting an unknown role throws
 * RegistroNoEncontradoError.
 */
#include "infrastructure/repositories/sql_rol_repository.h"

#include "domain/exceptions/errores.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/identificador_sql.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"

namespace varnel {

namespace {

// Expects id, nombre and descripcion in that order, as both role queries select them.
Rol leer_rol(const Sentencia& s) { return Rol{s.entero(0), s.texto(1), s.texto_opcional(2)}; }

[[noreturn]] void rol_inexistente(int64_t rol_id) {
    throw RegistroNoEncontradoError("El rol " + std::to_string(rol_id) + " no existe");
}

// Runs `escritura` as one unit inside the context's transaction: on any failure its own
// changes are undone and earlier staged work is kept, so a set is never left half-replaced.
template <class F>
void como_unidad(Contexto& ctx, F&& escritura) {
    // The name is fixed, so both the undo and the release below refer to this same savepoint.
    ctx.ejecutar_script("SAVEPOINT rol_repository");
    try {
        escritura();
    } catch (...) {
        // Some database errors end the whole transaction, and the savepoint with it. There is then
        // nothing left to roll back to.
        if (ctx.en_transaccion()) {
            try {
                // ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE has to
                // follow to remove it.
                ctx.ejecutar_script("ROLLBACK TO rol_repository; RELEASE rol_repository");
            } catch (...) {  // the first failure is the one to report
            }
        }
        // Rethrows the original exception, so callers still see its own type.
        throw;
    }
    ctx.ejecutar_script("RELEASE rol_repository");
}

// Deletes the role's rows and inserts one for each code. If codigos holds two codes and the
// catalogue knows one, a single row results; an empty set leaves the role with none. The table
// name can't be a bound parameter, so it enters the text through IdentificadorSql, while the
// values are bound.
void reemplazar_codigos(Contexto& ctx, IdentificadorSql tabla, int64_t rol_id,
                        const std::set<std::string>& codigos) {
    const std::string nombre(tabla.valor());
    como_unidad(ctx, [&] {
        ctx.preparar("DELETE FROM " + nombre + " WHERE rol_id = ?").vincular(1, rol_id).ejecutar();
        // Codes that the catalogue does not hold select no row and are ignored.
        for (const auto& codigo : codigos)
            ctx.preparar("INSERT INTO " + nombre + " (rol_id, permiso_id) SELECT ?, id FROM permisos "
                         "WHERE codigo = ?")
                .vincular_todos(rol_id, codigo)
                .ejecutar();
    });
}

}  // namespace

std::optional<Rol> SqlRolRepository::obtener(int64_t rol_id) {
    return leer_por_id(ctx_, "SELECT id, nombre, descripcion FROM roles", rol_id, leer_rol);
}

std::vector<Rol> SqlRolRepository::listar() {
    auto s = ctx_.preparar("SELECT id, nombre, descripcion FROM roles ORDER BY nombre, id");
    return leer_filas(s, leer_rol);
}

Rol SqlRolRepository::crear(const std::string& nombre, const std::optional<std::string>& descripcion) {
    const InstanteUtc ahora = ctx_.ahora_utc();
    ctx_.preparar("INSERT INTO roles (nombre, descripcion, creado_en, actualizado_en) VALUES (?, ?, ?, ?)")
        .vincular_todos(nombre, descripcion, ahora, ahora)
        .ejecutar();
    return Rol{ctx_.ultimo_id(), nombre, almacenado::texto(descripcion)};
}

Rol SqlRolRepository::actualizar(int64_t rol_id, const std::string& nombre,
                                 const std::optional<std::string>& descripcion) {
    const int cambios =
        ctx_.preparar("UPDATE roles SET nombre = ?, descripcion = ?, actualizado_en = ? WHERE id = ?")
            .vincular_todos(nombre, descripcion, ctx_.ahora_utc(), rol_id)
            .ejecutar();
    // No changed row means that no role has this id, so the object below is returned only for a
    // role that exists.
    if (cambios == 0) rol_inexistente(rol_id);
    return Rol{rol_id, nombre, almacenado::texto(descripcion)};
}

void SqlRolRepository::eliminar(int64_t rol_id) {
    // Checked first because the deletes below ignore their row counts and would pass quietly over
    // an unknown id.
    if (!obtener(rol_id)) rol_inexistente(rol_id);
    // A role still held by a user fails on the foreign key and keeps its links.
    como_unidad(ctx_, [&] {
        // Both link tables are emptied before the role itself, since their rows refer to it. If
        // the last delete fails, the savepoint brings the links back.
        ctx_.preparar("DELETE FROM rol_permisos WHERE rol_id = ?").vincular(1, rol_id).ejecutar();
        ctx_.preparar("DELETE FROM rol_permisos_ocultos WHERE rol_id = ?").vincular(1, rol_id).ejecutar();
        ctx_.preparar("DELETE FROM roles WHERE id = ?").vincular(1, rol_id).ejecutar();
    });
}

bool SqlRolRepository::tiene_usuarios_asignados(int64_t rol_id) {
    auto s = ctx_.preparar("SELECT EXISTS (SELECT 1 FROM usuarios WHERE rol_id = ?)");
    s.vincular(1, rol_id);
    return s.siguiente() && s.entero(0) != 0;
}

std::set<std::string> SqlRolRepository::permisos_de(int64_t rol_id) {
    return leer_permisos_de_rol(ctx_, rol_id);
}

void SqlRolRepository::asignar_permisos(int64_t rol_id, const std::set<std::string>& codigos) {
    reemplazar_codigos(ctx_, "rol_permisos", rol_id, codigos);
}

std::set<std::string> SqlRolRepository::permisos_ocultos_de(int64_t rol_id) {
    return leer_permisos_ocultos_de_rol(ctx_, rol_id);
}

// Shares the replacement logic with asignar_permisos but writes another table, so changing one set
// leaves the other untouched.
void SqlRolRepository::asignar_permisos_ocultos(int64_t rol_id, const std::set<std::string>& codigos) {
    reemplazar_codigos(ctx_, "rol_permisos_ocultos", rol_id, codigos);
}

std::vector<PermisoInfo> SqlRolRepository::listar_catalogo_permisos() {
    auto s = ctx_.preparar("SELECT codigo, descripcion FROM permisos ORDER BY codigo");
    return leer_filas(s, [](const Sentencia& f) {
        return PermisoInfo{f.texto(0), f.texto_opcional(1)};
    });
}

}  // namespace varnel
