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
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"

namespace varnel {

// guardar_conocido for the catalogue tables, where every constraint failure (a dangling
// reference too, not only a duplicate) rolls the context back (to the open savepoint, if any)
// and is reported as RegistroDuplicadoError: by `reglas` for uniqueness, with `mensaje_otro` for
// anything else.
template <class FInsertar, class FActualizar, class FGuardado>
auto guardar_catalogo(Contexto& ctx, std::string_view entidad, std::optional<int64_t> id,
                      FInsertar&& insertar, FActualizar&& actualizar, FGuardado&& como_guardado,
                      const std::vector<ReglaUnicidad>& reglas, const std::string& mensaje_otro) {
    try {
        return guardar_conocido(ctx, entidad, id, std::forward<FInsertar>(insertar),
                                std::forward<FActualizar>(actualizar),
                                std::forward<FGuardado>(como_guardado), reglas);
    } catch (const ErrorIntegridad& e) {
        ctx.deshacer_fallo();
        throw RegistroDuplicadoError(mensaje_otro, std::make_exception_ptr(e));
    }
}

// Families and brands: `seleccion` is "SELECT ... FROM tabla " (trailing blank).
template <class F>
auto listar_por_nombre(Contexto& ctx, std::string_view seleccion, bool solo_activos, F&& leer) {
    auto s = ctx.preparar(std::string(seleccion) +
                          (solo_activos ? "WHERE activo = 1 ORDER BY nombre" : "ORDER BY nombre"));
    return leer_filas(s, leer);
}

}  // namespace varnel
