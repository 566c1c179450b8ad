#include "domain/reglas_comanda.h"

namespace varnel {

std::optional<int64_t> resolver_comandera(const Producto& producto, const Rubro* rubro,
                                          std::optional<int64_t> comandera_general_id) {
    if (producto.comanda_destino == ComandaDestino::NO_IMPRIMIR) return std::nullopt;
    // "especifica" without a station counts as "automatico"; a station named by an
    // "automatico" product is not used.
    if (producto.comanda_destino == ComandaDestino::ESPECIFICA && producto.comandera_id)
        return producto.comandera_id;
    if (rubro && rubro->comandera_id) return rubro->comandera_id;
    return comandera_general_id;
}

}  // namespace varnel
