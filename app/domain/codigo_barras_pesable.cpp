/*
 * Accepts a label only when its shape, prefix and check digit agree, then cuts the PLU and the
 * grams out by position.
 */
#include "domain/codigo_barras_pesable.h"

#include <algorithm>

namespace varnel {

std::optional<std::pair<std::string, Decimal>> decodificar_codigo_pesable(std::string_view codigo,
                                                                         std::string_view inicio) {
    auto digito = [](char c) { return c >= '0' && c <= '9'; };
    if (inicio.size() != 2 || codigo.size() != 13 || !std::all_of(codigo.begin(), codigo.end(), digito) ||
        codigo.substr(0, 2) != inicio)
        return std::nullopt;
    int suma = 0;
    for (size_t i = 0; i < 12; ++i) suma += (codigo[i] - '0') * (i % 2 == 0 ? 1 : 3);
    // For "2000123012506" the weighted sum is 24, so the last digit must be 6. The outer % 10
    // turns 10 into 0 when the sum ends in 0.
    if ((10 - suma % 10) % 10 != codigo[12] - '0') return std::nullopt;
    auto numero = [&](size_t desde) {
        int v = 0;
        for (size_t i = desde; i < desde + 5; ++i) v = v * 10 + (codigo[i] - '0');
        return v;
    };
    // The same label gives "123" and, from 1250 with three decimals, 1.250.
    return std::pair{std::to_string(numero(2)), Decimal::desde_coeficiente(numero(7), 3)};
}

}  // namespace varnel
