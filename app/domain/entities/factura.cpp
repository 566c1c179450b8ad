/*
 * Records a CAE authorisation once: the state is checked before any field changes, and the new
 * state makes a second call throw.
 */
#include "domain/entities/factura.h"

#include <utility>

#include "domain/exceptions/errores.h"

namespace varnel {

void Factura::autorizar_con_cae(std::string nuevo_cae, std::chrono::year_month_day vencimiento) {
    if (estado != EstadoFactura::EMITIENDO)
        throw ComprobanteInvalidoError("La factura ya fue autorizada");
    cae = std::move(nuevo_cae);
    cae_vencimiento = vencimiento;
    modo = ModoAutorizacion::CAE;
    estado = EstadoFactura::AUTORIZADA_CAE;
}

}  // namespace varnel
