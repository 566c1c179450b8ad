#include "domain/arca/solicitud_cae.h"

namespace varnel {

std::string tasa_de_alicuota(int id) {
    for (const auto& [codigo, tasa] : ALICUOTAS_IVA) {
        if (codigo == id) return tasa;
    }
    return std::to_string(id);
}

}  // namespace varnel
