/*
 * Refuses each invoice request without looking at sale or receiver; the message tells the user to
 * configure invoicing.
 */
#include "infrastructure/arca/arca_deshabilitada.h"

#include "domain/exceptions/errores.h"

namespace varnel {

ResultadoAutorizacion ArcaDeshabilitada::solicitar_cae(const Venta&, const Cliente&) {
    throw DatosInvalidosError(
        "La facturación ARCA está deshabilitada. Configurala antes de emitir facturas.");
}

}  // namespace varnel
