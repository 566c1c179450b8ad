/*
 * Decides which vouchers a customer may receive. The final consumer is tested first, so a missing
 * document number does not limit it to tickets as it does other customers.
 */
#include "domain/entities/cliente.h"

#include "domain/texto.h"

namespace varnel {

bool Cliente::es_consumidor_final_sistema() const {
    return consumidor_final_sistema || (codigo && *codigo == CODIGO_CONSUMIDOR_FINAL_LEGADO);
}

bool Cliente::puede_recibir(TipoComprobante tipo_comprobante) const {
    using enum TipoComprobante;
    if (es_consumidor_final_sistema())
        return tipo_comprobante == TICKET || tipo_comprobante == FACTURA_B ||
               tipo_comprobante == FACTURA_C;
    if (!nro_doc || es_blanco(*nro_doc)) return tipo_comprobante == TICKET;
    return true;
}

}  // namespace varnel
