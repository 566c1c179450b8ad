#include "api/formato_api.h"

#include "infrastructure/persistence/formas_almacenamiento.h"

namespace varnel {

std::string texto_dinero_api(const Dinero& monto) { return monto.monto().cuantizar(2).to_string(); }

std::string texto_cantidad_api(const Decimal& cantidad) { return cantidad.cuantizar(3).to_string(); }

std::string texto_instante_api(InstanteUtc momento) {
    // The stored form, "YYYY-MM-DD HH:MM:SS.ffffff", with the ISO separator.
    std::string texto = formatear_instante(momento);
    texto[10] = 'T';
    return texto;
}

}  // namespace varnel
