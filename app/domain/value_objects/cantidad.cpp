/*
 * Trims the quantity's decimal text, but only when it has a point, so "100" keeps its zeros.
 */
#include "domain/value_objects/cantidad.h"

namespace varnel {

std::string texto_cantidad(const Decimal& cantidad) {
    std::string texto = cantidad.to_string();
    if (texto.find('.') == std::string::npos) return texto;
    texto.erase(texto.find_last_not_of('0') + 1);
    if (texto.back() == '.') texto.pop_back();
    return texto;
}

}  // namespace varnel
