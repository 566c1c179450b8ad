/*
 * Lists brands, proposes a free code and saves a brand through the shared catalogue helpers. What
 * is specific to brands is supplied here: the SELECT, the row reader, the insert and update
 * statements, and the messages for a repeated code or name.
 */
#include "infrastructure/repositories/sql_marca_repository.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sentencia.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/guardado_catalogo.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

constexpr std::string_view SELECCION = "SELECT id, nombre, codigo, activo FROM marcas ";

// Fills Marca by position: the SELECT columns and the struct's members must keep the same order.
Marca leer_marca(const Sentencia& s) {
    return Marca{s.entero(0), s.texto(1), s.texto_opcional(2), s.bandera(3)};
}

}  // namespace

std::vector<Marca> SqlMarcaRepository::listar_activos() {
    return listar_por_nombre(ctx_, SELECCION, true, leer_marca);
}

std::vector<Marca> SqlMarcaRepository::listar_todos() {
    return listar_por_nombre(ctx_, SELECCION, false, leer_marca);
}

std::string SqlMarcaRepository::proximo_codigo() { return primer_codigo_libre(ctx_, "marcas", "codigo"); }

// The returned brand is built from the argument and the id, not read back; its code passes through
// almacenado::texto to take the stored form. The messages are tied to marcas.codigo and
// marcas.nombre, so renaming a column means changing those keys too.
Marca SqlMarcaRepository::guardar(const Marca& marca) {
    const std::string por_codigo =
        "Ya existe una marca con el código '" + marca.codigo.value_or("") + "'";
    const std::string por_nombre = "Ya existe una marca llamada '" + marca.nombre + "'";
    return guardar_catalogo(
        ctx_, "Marca", marca.id,
        [&](Contexto& ctx) {
            // One instant for both stamps, so a new row starts with equal creation and update
            // times.
            const auto ahora = ctx.ahora_utc();
            ctx.preparar("INSERT INTO marcas (nombre, codigo, activo, creado_en, actualizado_en) "
                         "VALUES (?, ?, ?, ?, ?)")
                .vincular_todos(marca.nombre, marca.codigo, marca.activo, ahora, ahora)
                .ejecutar();
            return ctx.ultimo_id();
        },
        [&](Contexto& ctx, int64_t id) {
            // Yields false when no row has this id, which is how a missing brand is told apart
            // from a saved one.
            return ctx.preparar("UPDATE marcas SET nombre = ?, codigo = ?, activo = ?, "
                                "actualizado_en = ? WHERE id = ?")
                       .vincular_todos(marca.nombre, marca.codigo, marca.activo, ctx.ahora_utc(), id)
                       .ejecutar() > 0;
        },
        [&](int64_t id) { return Marca{id, marca.nombre, almacenado::texto(marca.codigo), marca.activo}; },
        {{"marcas.codigo", por_codigo}, {"marcas.nombre", por_nombre}}, por_nombre);
}

}  // namespace varnel
