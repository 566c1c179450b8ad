/*
 * Finds a voucher code's title by walking TIPOS until the code matches.
 */
#include "domain/arca/documento_fiscal.h"

namespace varnel {

std::optional<std::string> titulo_tipo(int cbte_tipo) {
    for (const auto& [codigo, titulo] : TIPOS) {
        if (codigo == cbte_tipo) return titulo;
    }
    return std::nullopt;
}

}  // namespace varnel
