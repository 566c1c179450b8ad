/*
 * Reads and saves the rows of comanderas and proposes the next free code. The reads share leer,
 * which adds a tail to one fixed SELECT; the lists sort by name, with the id breaking ties. A save
 * that marks a printer as general also clears the mark on the others, so saves made here never
 * leave a second general printer beside the one just marked.
 */
#include "infrastructure/repositories/sql_comandera_repository.h"

#include <utility>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// Read by position in leer: the order here and the indexes 0 to 7 there must change together.
constexpr const char* COLUMNAS =
    "SELECT id, codigo, nombre, impresora, descripcion, codepage, es_general, activo"
    " FROM comanderas";

}  // namespace

// The id is bound only when given, so condicion must hold one placeholder when an id is passed and
// none when it is nullopt.
std::vector<Comandera> SqlComanderaRepository::leer(const char* condicion,
                                                    std::optional<int64_t> id) {
    auto s = ctx_.preparar(std::string(COLUMNAS) + condicion);
    if (id) s.vincular(1, *id);
    return leer_filas(s, [](const Sentencia& f) {
        return Comandera{.id = f.entero(0),
                         .codigo = f.texto(1),
                         .nombre = f.texto(2),
                         .impresora = f.texto(3),
                         .descripcion = f.texto_opcional(4),
                         .codepage = f.texto(5),
                         .es_general = f.bandera(6),
                         .activo = f.bandera(7)};
    });
}

std::vector<Comandera> SqlComanderaRepository::listar_activas() {
    return leer(" WHERE activo = 1 ORDER BY nombre, id", std::nullopt);
}

std::vector<Comandera> SqlComanderaRepository::listar_todas() {
    return leer(" ORDER BY nombre, id", std::nullopt);
}

std::optional<Comandera> SqlComanderaRepository::obtener_por_id(int64_t comandera_id) {
    return primero(leer(" WHERE id = ?", comandera_id));
}

// Should several rows carry the mark, the lowest id wins. activo is not tested, so an inactive
// printer can be returned.
std::optional<Comandera> SqlComanderaRepository::obtener_general() {
    return primero(leer(" WHERE es_general = 1 ORDER BY id LIMIT 1", std::nullopt));
}

std::string SqlComanderaRepository::proximo_codigo() {
    return primer_codigo_libre(ctx_, "comanderas", "codigo");
}

Comandera SqlComanderaRepository::guardar(const Comandera& c) {
    // Pairs the unique column with the message for a code that is already taken; guardar_conocido
    // receives it with the write steps.
    const std::vector<ReglaUnicidad> reglas{
        {"comanderas.codigo", "Ya existe una comandera con el código '" + c.codigo + "'"}};
    // Needs the id of the saved row, which the WHERE spares, so it runs after the insert or
    // update. Only rows that lose the mark get a new actualizado_en. Saving a printer without the
    // mark touches no other row, so the table can end up with no general printer.
    auto general_unica = [&](Contexto& ctx, int64_t id) {
        if (!c.es_general) return;
        ctx.preparar(
               "UPDATE comanderas SET es_general = 0, actualizado_en = ?"
               " WHERE es_general = 1 AND id <> ?")
            .vincular_todos(ctx.ahora_utc(), id)
            .ejecutar();
    };
    return guardar_conocido(
        ctx_, "Comandera", c.id,
        [&](Contexto& ctx) {
            // Read once, so a new row starts with equal creation and update times.
            const InstanteUtc ahora = ctx.ahora_utc();
            ctx.preparar(
                   "INSERT INTO comanderas (codigo, nombre, impresora, descripcion, codepage,"
                   " es_general, activo, creado_en, actualizado_en)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .vincular_todos(c.codigo, c.nombre, c.impresora, c.descripcion, c.codepage,
                                c.es_general, c.activo, ahora, ahora)
                .ejecutar();
            const int64_t id = ctx.ultimo_id();
            general_unica(ctx, id);
            return id;
        },
        [&](Contexto& ctx, int64_t id) {
            const bool existe =
                ctx.preparar(
                       "UPDATE comanderas SET codigo = ?, nombre = ?, impresora = ?,"
                       " descripcion = ?, codepage = ?, es_general = ?, activo = ?,"
                       " actualizado_en = ? WHERE id = ?")
                    .vincular_todos(c.codigo, c.nombre, c.impresora, c.descripcion, c.codepage,
                                    c.es_general, c.activo, ctx.ahora_utc(), id)
                    .ejecutar() == 1;
            // Without this test, saving an unknown id with es_general set would take the mark from
            // the real general printer and give it to nobody.
            if (existe) general_unica(ctx, id);
            return existe;
        },
        [&](int64_t id) {
            Comandera guardada = c;
            guardada.id = id;
            // The description is returned in its stored form, as a later read would give it.
            guardada.descripcion = almacenado::texto(c.descripcion);
            return guardada;
        },
        reglas);
}

}  // namespace varnel
