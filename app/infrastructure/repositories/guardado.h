#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/errores_persistencia.h"

namespace varnel {

// Maps a violated uniqueness rule to its Spanish message. `clave` is compared with what
// SQLite names in "UNIQUE constraint failed: ...": a "tabla.columna" (or the bare column, or
// the whole "t.a, t.b" list of a composite key) or, for an index on expressions, the index name.
struct ReglaUnicidad {
    std::string clave;
    std::string mensaje;
};

// Message used when no rule names the violated constraint.
inline constexpr const char* MENSAJE_DUPLICADO_GENERICO = "Ya existe un registro con esos datos.";

// True when the SQLite error text names `clave` as the violated constraint.
bool unicidad_nombra(std::string_view mensaje_sqlite, std::string_view clave);

// Rolls the context back (to the open savepoint, if any), then throws RegistroDuplicadoError
// with the message of the first rule that the failure names.
[[noreturn]] void lanzar_duplicado(Contexto& ctx, const ErrorUnicidad& error,
                                   const std::vector<ReglaUnicidad>& reglas);

// Runs `escritura`; a uniqueness failure inside it rolls the context back and raises
// RegistroDuplicadoError (see lanzar_duplicado). Other failures pass unchanged.
template <class F>
decltype(auto) con_unicidad(Contexto& ctx, const std::vector<ReglaUnicidad>& reglas, F&& escritura) {
    try {
        return std::forward<F>(escritura)();
    } catch (const ErrorUnicidad& e) {
        lanzar_duplicado(ctx, e, reglas);
    }
}

// `registro` as read back after a write; missing, ErrorBaseDatos
// "<entidad> <id> no se pudo leer<cuando>".
template <class T>
T releido(std::optional<T>&& registro, std::string_view entidad, int64_t id,
          std::string_view cuando = " después de guardarlo") {
    if (!registro)
        throw ErrorBaseDatos(std::string(entidad) + " " + std::to_string(id) + " no se pudo leer" +
                             std::string(cuando));
    return std::move(*registro);
}

// Inserts (no id, -> the new id) or updates (-> `id`, RegistroInexistente when no row has it)
// one record; uniqueness failures are mapped by `reglas`.
template <class FInsertar, class FActualizar>
int64_t escribir_registro(Contexto& ctx, std::string_view entidad, std::optional<int64_t> id,
                          FInsertar& insertar, FActualizar& actualizar,
                          const std::vector<ReglaUnicidad>& reglas) {
    return con_unicidad(ctx, reglas, [&]() -> int64_t {
        if (!id) return insertar(ctx);
        if (!actualizar(ctx, *id)) throw RegistroInexistente(entidad, *id);
        return *id;
    });
}

// The shape of every `guardar`: without an id, `insertar(ctx)` writes the row and returns its
// new id; with one, `actualizar(ctx, id)` writes it and returns false when no row has that id
// (-> RegistroInexistente "<entidad> <id> no existe"). Then `leer(ctx, id)` (-> std::optional<R>)
// reads the stored row back. Uniqueness failures are mapped by `reglas`.
template <class FInsertar, class FActualizar, class FLeer>
auto guardar_y_releer(Contexto& ctx, std::string_view entidad, std::optional<int64_t> id,
                      FInsertar&& insertar, FActualizar&& actualizar, FLeer&& leer,
                      const std::vector<ReglaUnicidad>& reglas = {}) {
    const int64_t guardado = escribir_registro(ctx, entidad, id, insertar, actualizar, reglas);
    return releido(leer(ctx, guardado), entidad, guardado);
}

// guardar_y_releer for records whose stored form the code knows: `como_guardado(id)` builds the
// record as reading it back would give it, without reading it.
template <class FInsertar, class FActualizar, class FGuardado>
auto guardar_conocido(Contexto& ctx, std::string_view entidad, std::optional<int64_t> id,
                      FInsertar&& insertar, FActualizar&& actualizar, FGuardado&& como_guardado,
                      const std::vector<ReglaUnicidad>& reglas = {}) {
    return como_guardado(escribir_registro(ctx, entidad, id, insertar, actualizar, reglas));
}

}  // namespace varnel
