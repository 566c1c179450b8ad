/*
 * Compares two version texts by cutting each into three digit strings and comparing these from
 * first to third. Nothing is converted to an integer, so a long number cannot overflow, and
 * malformed text counts as 0 instead of failing.
 */
#include "domain/version.h"

#include <algorithm>
#include <array>
#include <string>

#include "domain/texto.h"

namespace varnel {

namespace {

// A part as its digits without leading zeros ("" is 0), so numbers of any length compare.
using Partes = std::array<std::string, 3>;

// "007" gives "7"; "0", "" and "3a" all give "".
std::string numero(std::string_view parte) {
    if (parte.empty() || !std::all_of(parte.begin(), parte.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const auto inicio = parte.find_first_not_of('0');
    return inicio == std::string_view::npos ? std::string{} : std::string(parte.substr(inicio));
}

Partes partes_de(std::string_view version) {
    std::string texto = recortar(version);
    const auto sin_v = texto.find_first_not_of("vV");
    texto = sin_v == std::string::npos ? std::string{} : texto.substr(sin_v);
    texto = texto.substr(0, texto.find('-'));
    texto = texto.substr(0, texto.find('+'));

    Partes partes;
    std::string_view resto = texto;
    for (auto& parte : partes) {
        const auto punto = resto.find('.');
        parte = numero(resto.substr(0, punto));
        // Parts not reached stay empty, which is 0; a fourth part is not read.
        if (punto == std::string_view::npos) break;
        resto.remove_prefix(punto + 1);
    }
    return partes;
}

// Without leading zeros the longer number is the larger, so "10" beats "9" although it sorts
// before it as text.
bool menor(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

bool es_version_mas_nueva(std::string_view candidata, std::string_view instalada) {
    const Partes c = partes_de(candidata);
    const Partes i = partes_de(instalada);
    for (std::size_t n = 0; n < c.size(); ++n) {
        if (menor(i[n], c[n])) return true;
        if (menor(c[n], i[n])) return false;
    }
    return false;
}

}  // namespace varnel
