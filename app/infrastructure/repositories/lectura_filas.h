#pragma once

#include <optional>
#include <type_traits>
#include <vector>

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

}  // namespace varnel
