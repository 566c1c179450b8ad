/*
 * Lists and saves product families, which may point to a parent family through padre_id. Both
 * lists use the same SELECT and row function and differ in one flag. Saving passes an insert, an
 * update and a result builder to guardar_catalogo, which receives the duplicate-code message as
 * well.
 */
#include "infrastructure/repositories/sql_rubro_repository.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sentencia.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/guardado_catalogo.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

constexpr std::string_view SELECCION =
    "SELECT id, nombre, padre_id, codigo, activo, comandera_id FROM rubros ";

Rubro leer_rubro(const Sentencia& s) {
    // Values are placed by position, so the column order in SELECCION and the member order of
    // Rubro have to change together.
    return Rubro{s.entero(0), s.texto(1), s.entero_opcional(2), s.texto_opcional(3), s.bandera(4),
                 s.entero_opcional(5)};
}

}  // namespace

std::vector<Rubro> SqlRubroRepository::listar_activos() {
    // The flag is the only difference from listar_todos: true asks for active families, false for
    // all of them.
    return listar_por_nombre(ctx_, SELECCION, true, leer_rubro);
}

std::vector<Rubro> SqlRubroRepository::listar_todos() {
    return listar_por_nombre(ctx_, SELECCION, false, leer_rubro);
}

std::string SqlRubroRepository::proximo_codigo() { return primer_codigo_libre(ctx_, "rubros", "codigo"); }

Rubro SqlRubroRepository::guardar(const Rubro& rubro) {
    // Built once because it is passed twice below, as the rule for rubros.codigo and as the final
    // argument.
    const std::string mensaje =
        "Ya existe un rubro con el código '" + rubro.codigo.value_or("") + "'";
    return guardar_catalogo(
        ctx_, "Rubro", rubro.id,
        [&](Contexto& ctx) {
            // One reading of the clock serves both stamps, so a new family starts with equal
            // dates.
            const auto ahora = ctx.ahora_utc();
            ctx.preparar("INSERT INTO rubros (nombre, padre_id, codigo, activo, comandera_id, "
                         "creado_en, actualizado_en) VALUES (?, ?, ?, ?, ?, ?, ?)")
                .vincular_todos(rubro.nombre, rubro.padre_id, rubro.codigo, rubro.activo,
                                rubro.comandera_id, ahora, ahora)
                .ejecutar();
            return ctx.ultimo_id();
        },
        [&](Contexto& ctx, int64_t id) {
            return ctx.preparar("UPDATE rubros SET nombre = ?, padre_id = ?, codigo = ?, activo = ?, "
                                "comandera_id = ?, actualizado_en = ? WHERE id = ?")
                       .vincular_todos(rubro.nombre, rubro.padre_id, rubro.codigo, rubro.activo,
                                       rubro.comandera_id, ctx.ahora_utc(), id)
                       .ejecutar() > 0;
        },
        [&](int64_t id) {
            // Only the code goes through almacenado; the remaining fields are returned as they
            // were given.
            return Rubro{id, rubro.nombre, rubro.padre_id, almacenado::texto(rubro.codigo), rubro.activo,
                         rubro.comandera_id};
        },
        {{"rubros.codigo", mensaje}}, mensaje);
}

}  // namespace varnel
