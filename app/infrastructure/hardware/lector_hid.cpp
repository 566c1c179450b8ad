/*
 * Recomputes the check digit of codes with an EAN length and lets every other code through.
 */
#include "infrastructure/hardware/lector_hid.h"

#include <algorithm>

#include "log/log.h"

namespace varnel {

bool LectorHid::validar_codigo(const std::string& codigo) {
    if (codigo.size() != 8 && codigo.size() != 13) return true;
    if (!std::all_of(codigo.begin(), codigo.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
    // Weights 3, 1, 3, ... from the rightmost digit before the check digit leftwards.
    int suma = 0;
    int peso = 3;
    for (auto it = codigo.rbegin() + 1; it != codigo.rend(); ++it) {
        suma += (*it - '0') * peso;
        peso = 4 - peso;
    }
    // For 12345670 the sum is 21 + 6 + 15 + 4 + 9 + 2 + 3 = 60; the outer % 10 turns 10 into 0.
    const int verificador = (10 - suma % 10) % 10;
    if (codigo.back() - '0' == verificador) return true;
    log_warning("Código de barras con checksum inválido: {}", codigo);
    return false;
}

}  // namespace varnel
