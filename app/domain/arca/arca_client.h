#pragma once

#include "domain/arca/resultado_autorizacion.h"
#include "domain/entities/cliente.h"
#include "domain/entities/venta.h"

namespace varnel {

// The tax agency's invoicing service. Operations that only the real client offers are
// separate capability interfaces, absent here.
class IArcaClient {
public:
    virtual ~IArcaClient() = default;

    // Authorises the invoice of a confirmed, stored sale ("factura_a", "factura_b" or
    // "factura_c") for `cliente`. ArcaNoDisponibleError when the agency did not answer or the
    // outcome stays uncertain, ArcaComprobanteRechazadoError when it refused the voucher,
    // ComprobanteInvalidoError when the local fiscal register refuses.
    virtual ResultadoAutorizacion solicitar_cae(const Venta& venta, const Cliente& cliente) = 0;

    // Whether the agency's service answers.
    virtual bool probar_conexion() noexcept = 0;
};

}  // namespace varnel
