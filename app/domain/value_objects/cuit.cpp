/*
 * Reduces the text to its 11 digits, then accepts it only if the last one matches the check digit
 * computed from the first ten. The format test must come first, because the check reads fixed
 * positions.
 */
#include "domain/value_objects/cuit.h"

#include <array>
#include <ostream>
#include <stdexcept>

namespace varnel {
namespace {

bool es_digito(char c) { return c >= '0' && c <= '9'; }

// The 11 digits of a well-formed text (2 digits, optional "-", 8, optional "-", 1), or "".
std::string digitos_de(std::string_view t) {
    std::string digitos;
    std::size_t i = 0;
    for (const std::size_t bloque : {2, 8, 1}) {
        // A dash is skipped only before the second and third blocks; a leading or doubled one
        // fails as a non-digit.
        if (bloque != 2 && i < t.size() && t[i] == '-') ++i;
        for (std::size_t k = 0; k < bloque; ++k, ++i) {
            if (i >= t.size() || !es_digito(t[i])) return {};
            digitos += t[i];
        }
    }
    // Text left over after the eleventh digit refuses the whole input.
    return i == t.size() ? digitos : std::string();
}

int digito_verificador(const std::string& digitos) {
    constexpr std::array<int, 10> PESOS = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int suma = 0;
    for (std::size_t i = 0; i < PESOS.size(); ++i) suma += PESOS[i] * (digitos[i] - '0');
    const int r = 11 - suma % 11;
    // For 2012345678 the sum is 148, 148 % 11 is 5 and the digit is 6. Remainder 0 gives 0 and
    // remainder 1 gives 9.
    return r == 11 ? 0 : (r == 10 ? 9 : r);
}

}  // namespace

Cuit::Cuit(std::string_view texto) : valor_(digitos_de(texto)) {
    if (valor_.empty())
        throw std::invalid_argument("CUIT con formato inválido: '" + std::string(texto) + "'");
    if (valor_[10] - '0' != digito_verificador(valor_))
        throw std::invalid_argument("CUIT con dígito verificador inválido: '" + std::string(texto) +
                                    "'");
}

std::string Cuit::formateado() const {
    return valor_.substr(0, 2) + "-" + valor_.substr(2, 8) + "-" + valor_.substr(10);
}

std::string to_string(const Cuit& c) { return c.formateado(); }

std::ostream& operator<<(std::ostream& os, const Cuit& c) { return os << c.formateado(); }

}  // namespace varnel
