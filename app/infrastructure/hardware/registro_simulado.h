#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <spdlog/spdlog.h>

namespace varnel::registro_simulado {

// Runs one simulated device operation; whatever it throws is logged and swallowed, since
// a null device never fails.
template <class F>
void sin_fallar(std::string_view operacion, F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        try {
            spdlog::error("{}: {}", operacion, e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            spdlog::error("{}: error desconocido", operacion);
        } catch (...) {
        }
    }
}

// The value's text, or `ausente`.
template <class T>
std::string o_bien(const std::optional<T>& valor, std::string_view ausente) {
    if (!valor) return std::string(ausente);
    if constexpr (std::is_same_v<T, std::string>) {
        return *valor;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return std::to_string(*valor);
    } else {
        return valor->to_string();
    }
}

// The text, or `ausente` when empty.
inline std::string o_bien(const std::string& texto, std::string_view ausente) {
    return texto.empty() ? std::string(ausente) : texto;
}

}  // namespace varnel::registro_simulado
