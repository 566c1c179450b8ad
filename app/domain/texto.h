#pragma once

#include <string>
#include <string_view>

namespace varnel {

// The text without leading and trailing white space.
inline std::string recortar(std::string_view texto) {
    constexpr std::string_view blancos = " \t\n\r\f\v";
    const auto inicio = texto.find_first_not_of(blancos);
    if (inicio == std::string_view::npos) return {};
    return std::string(texto.substr(inicio, texto.find_last_not_of(blancos) - inicio + 1));
}

// True when the text holds nothing but white space.
inline bool es_blanco(std::string_view texto) { return recortar(texto).empty(); }

}  // namespace varnel
