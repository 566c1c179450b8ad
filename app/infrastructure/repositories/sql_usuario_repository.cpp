/*
 * Maps rows of the usuarios table to Usuario objects and back. The reads share one column list and
 * one row reader and differ in their WHERE clause. Saving hands a shared helper an insert, an
 * update and a way to build the returned user from the values written.
 */
#include "infrastructure/repositories/sql_usuario_repository.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// The order must match the column indexes in leer_usuario, and the trailing space lets a WHERE
// clause be appended directly.
constexpr const char* COLUMNAS =
    "SELECT id, username, password_hash, nombre_completo, rol_id, activo, tope_descuento, "
    "codigo_supervisor_hash FROM usuarios ";

Usuario leer_usuario(const Sentencia& s) {
    Usuario u;
    u.id = s.entero(0);
    u.username = s.texto(1);
    u.password_hash = s.texto(2);
    u.nombre_completo = s.texto(3);
    u.rol_id = s.entero(4);
    u.activo = s.bandera(5);
    // A NULL cap reads as 0.00, so callers cannot tell it from a stored zero.
    u.tope_descuento = s.decimal_opcional(6, 2).value_or(Decimal::desde_coeficiente(0, 2));
    u.codigo_supervisor_hash = s.texto_opcional(7);
    return u;
}

}  // namespace

std::optional<Usuario> SqlUsuarioRepository::obtener_por_id(int64_t usuario_id) {
    return leer_por_id(ctx_, COLUMNAS, usuario_id, leer_usuario);
}

std::optional<Usuario> SqlUsuarioRepository::obtener_por_username(std::string_view username) {
    auto s = ctx_.preparar(std::string(COLUMNAS) + "WHERE username = ?");
    s.vincular(1, username);
    return leer_fila(s, leer_usuario);
}

std::vector<Usuario> SqlUsuarioRepository::listar_activos() {
    auto s = ctx_.preparar(std::string(COLUMNAS) + "WHERE activo = 1 ORDER BY id");
    return leer_filas(s, leer_usuario);
}

// The statement's placeholders all come from the condition, so its values bind from 1. Inactive
// users are found too, since nothing here filters on activo.
std::vector<Usuario> SqlUsuarioRepository::buscar_por_texto(std::string_view texto) {
    const auto condicion = condicion_todas_las_palabras(texto, {"nombre_completo", "username"});
    auto s = ctx_.preparar(std::string(COLUMNAS) + "WHERE " + condicion.sql + " ORDER BY id");
    s.vincular_textos(1, condicion.valores);
    return leer_filas(s, leer_usuario);
}

Usuario SqlUsuarioRepository::guardar(const Usuario& u) {
    // Brought to two decimals once, so the insert, the update and the returned user start from the
    // same figure.
    const Decimal tope = u.tope_descuento.cuantizar(2);
    return guardar_conocido(
        ctx_, "Usuario", u.id,
        [&](Contexto& ctx) {
            // One clock reading gives a new row equal creation and update times.
            const InstanteUtc ahora = ctx.ahora_utc();
            ctx.preparar("INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo, "
                         "tope_descuento, codigo_supervisor_hash, creado_en, actualizado_en) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .vincular_todos(u.username, u.password_hash, u.nombre_completo, u.rol_id, u.activo, tope,
                                u.codigo_supervisor_hash, ahora, ahora)
                .ejecutar();
            return ctx.ultimo_id();
        },
        [&](Contexto& ctx, int64_t id) {
            // Leaves creado_en alone. The result is true only when exactly one row changed, so an
            // id with no row gives false.
            return ctx.preparar("UPDATE usuarios SET username = ?, password_hash = ?, nombre_completo = ?, "
                                "rol_id = ?, activo = ?, tope_descuento = ?, codigo_supervisor_hash = ?, "
                                "actualizado_en = ? WHERE id = ?")
                       .vincular_todos(u.username, u.password_hash, u.nombre_completo, u.rol_id, u.activo,
                                       tope, u.codigo_supervisor_hash, ctx.ahora_utc(), id)
                       .ejecutar() == 1;
        },
        [&](int64_t id) {
            // Starts from the caller's object, then replaces the id and the fields that are
            // converted to their stored form.
            Usuario guardado = u;
            guardado.id = id;
            guardado.tope_descuento = almacenado::decimal(tope, 2);
            guardado.codigo_supervisor_hash = almacenado::texto(u.codigo_supervisor_hash);
            return guardado;
        },
        {{"usuarios.username", "Ya existe un usuario con el nombre de usuario '" + u.username + "'"}});
}

}  // namespace varnel
