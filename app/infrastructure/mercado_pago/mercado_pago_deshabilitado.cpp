/*
 * Refuses the operations that must return data by throwing through one helper, so the caller gets
 * the same error and text whatever was asked. Arguments are left unnamed because none is read.
 */
#include "infrastructure/mercado_pago/mercado_pago_deshabilitado.h"

#include "domain/exceptions/errores.h"

namespace varnel {

namespace {

// The attribute lets the callers end without a return value, so this must keep throwing on every
// path.
[[noreturn]] void rechazar() {
    throw MercadoPagoNoDisponibleError(
        "Mercado Pago está deshabilitado. Guardá su configuración para utilizarlo.");
}

}  // namespace

OrdenPagoQr MercadoPagoDeshabilitado::crear_orden_qr(const Dinero&, const std::string&,
                                                     const std::string&) {
    rechazar();
}

std::pair<EstadoPagoMercadoPago, std::optional<std::string>> MercadoPagoDeshabilitado::consultar_estado(
    const std::string&) {
    rechazar();
}

std::string MercadoPagoDeshabilitado::obtener_user_id() { rechazar(); }

std::vector<PuntoDeVentaMercadoPago> MercadoPagoDeshabilitado::listar_puntos_de_venta() {
    rechazar();
}

std::optional<TransferenciaRecibida> MercadoPagoDeshabilitado::buscar_transferencia_aprobada(
    const Dinero&, InstanteUtc, const Decimal&, const PagoYaRegistrado&) {
    rechazar();
}

}  // namespace varnel
