#include "domain/entities/cliente.h"

#include <string_view>

namespace varnel {

bool Cliente::es_consumidor_final_sistema() const {
    return consumidor_final_sistema || (codigo && *codigo == CODIGO_CONSUMIDOR_FINAL_LEGADO);
}

bool Cliente::puede_recibir(TipoComprobante tipo_comprobante) const {
    using enum TipoComprobante;
    if (es_consumidor_final_sistema())
        return tipo_comprobante == TICKET || tipo_comprobante == FACTURA_B ||
               tipo_comprobante == FACTURA_C;
    const bool sin_documento = !nro_doc || std::string_view(*nro_doc).find_first_not_of(
                                               " \t\n\r\f\v") == std::string_view::npos;
    if (sin_documento) return tipo_comprobante == TICKET;
    return true;
}

}  // namespace varnel
