#pragma once

#include "domain/arca/solicitud_cae.h"
#include "domain/entities/cliente.h"
#include "domain/entities/venta.h"
#include "domain/tiempo/tiempo.h"

namespace varnel {

// Turns a confirmed sale and its receiver into the `FECAESolicitar` request. No state, no data
// base, no network.
class ArcaComprobanteMapper {
public:
    // Zero amounts are written "0.00", `MonCotiz` the integer 1. A sale type without an agency
    // code is a plain std::invalid_argument "Tipo de comprobante no soportado para ARCA: {tipo}";
    // the sale's refusals of its tax breakdown (DatosInvalidosError) pass through. A sale without
    // time takes today's local date of `reloj`.
    static SolicitudCae a_solicitud_cae(const Venta& venta, const Cliente& cliente,
                                        const IReloj& reloj = RelojSistema());
};

}  // namespace varnel
