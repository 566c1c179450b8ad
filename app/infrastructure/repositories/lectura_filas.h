#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sentencia.h"

namespace varnel {

// Every remaining row of `s`, each built by `leer(const Sentencia&)`.
template <class F>
auto leer_filas(Sentencia& s, F&& leer) {
    std::vector<std::decay_t<std::invoke_result_t<F&, const Sentencia&>>> filas;
    while (s.siguiente()) filas.push_back(leer(s));
    return filas;
}

// The next row of `s` built by `leer`, or none.
template <class F>
auto leer_fila(Sentencia& s, F&& leer)
    -> std::optional<std::decay_t<std::invoke_result_t<F&, const Sentencia&>>> {
    if (!s.siguiente()) return std::nullopt;
    return leer(s);
}

// The first of `filas`, or none (for records read in full before their children are).
template <class T>
std::optional<T> primero(std::vector<T>&& filas) {
    if (filas.empty()) return std::nullopt;
    return std::move(filas.front());
}

// The row with id `id` of `seleccion` ("SELECT ... FROM tabla", no condition), built by `leer`.
template <class F>
auto leer_por_id(Contexto& ctx, std::string_view seleccion, int64_t id, F&& leer) {
    auto s = ctx.preparar(std::string(seleccion) + " WHERE id = ?");
    s.vincular(1, id);
    return leer_fila(s, leer);
}

}  // namespace varnel
