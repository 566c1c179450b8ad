#pragma once

#include <string_view>

namespace varnel {

// The white space that recortar strips: blank, tab, line feed, carriage return, form feed and
// vertical tab (ASCII only, never the locale's).
inline constexpr std::string_view BLANCOS = " \t\n\r\f\v";

// `texto` without its leading and trailing white space, as a view into it.
constexpr std::string_view recortar(std::string_view texto) {
    const auto inicio = texto.find_first_not_of(BLANCOS);
    if (inicio == std::string_view::npos) return {};
    return texto.substr(inicio, texto.find_last_not_of(BLANCOS) - inicio + 1);
}

// True when `texto` holds nothing but white space.
constexpr bool es_blanco(std::string_view texto) { return recortar(texto).empty(); }

}  // namespace varnel
