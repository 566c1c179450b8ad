#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// The words of a text, split at any run of ASCII white space.
inline std::vector<std::string> separar_palabras(std::string_view texto) {
    constexpr std::string_view blancos = " \t\n\r\f\v";
    std::vector<std::string> palabras;
    std::size_t inicio = texto.find_first_not_of(blancos);
    while (inicio != std::string_view::npos) {
        const std::size_t fin = texto.find_first_of(blancos, inicio);
        palabras.emplace_back(texto.substr(inicio, fin == std::string_view::npos ? fin : fin - inicio));
        inicio = fin == std::string_view::npos ? fin : texto.find_first_not_of(blancos, fin);
    }
    return palabras;
}

// The UTF-8 text with its ASCII and Latin-1 capitals in lower case ("ÑANDÚ" -> "ñandú"); every
// other character is kept.
inline std::string minusculas(std::string_view texto) {
    std::string r(texto);
    for (std::size_t i = 0; i < r.size(); ++i) {
        const auto c = static_cast<unsigned char>(r[i]);
        if (c >= 'A' && c <= 'Z') {
            r[i] = static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xC3 && i + 1 < r.size()) {
            const auto c1 = static_cast<unsigned char>(r[i + 1]);
            if (c1 >= 0x80 && c1 <= 0x9E && c1 != 0x97) r[i + 1] = static_cast<char>(c1 + 0x20);
            ++i;
        }
    }
    return r;
}

}  // namespace varnel
