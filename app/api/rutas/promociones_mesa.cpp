/*
 * Keeps an order's stored discount in step with its lines around a write, and finds the promotion
 * that explains it. Before units leave, soltar_descuento zeroes the discount; after the write,
 * respuesta_de_escritura has recalcular store the best one again and builds the answer. For an
 * answer without such a recalculation, comanda_out evaluates the candidates without storing
 * anything.
 */
#include "api/rutas/promociones_mesa.h"

#include <algorithm>

#include "log/log.h"
#include "services/comanda_service.h"

namespace varnel {

namespace {

// Every payment method, active or not, in id order.
std::vector<int64_t> todas_las_formas(ServiciosComanda& s) {
    // Methods without an id are skipped; the rest are sorted so that unique can drop repeats.
    std::vector<int64_t> ids;
    for (const FormaPago& f : s.forma_pago_repo.listar())
        if (f.id) ids.push_back(*f.id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace

std::optional<PromocionCandidata> recalcular(ServiciosComanda& s, int mesa_numero) {
    try {
        const std::optional<Venta> venta = s.comanda_service.obtener(mesa_numero);
        // Checked before applying, so an order past the draft state keeps the discount it has.
        if (!venta || venta->estado != EstadoVenta::BORRADOR) return std::nullopt;
        return s.comanda_service.aplicar_mejor_promocion(mesa_numero, todas_las_formas(s));
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudieron recalcular las promociones de la mesa {}", mesa_numero);
        return std::nullopt;
    }
}

// Unlike recalcular it catches nothing: a failure here reaches the caller and stops the write that
// would follow.
void soltar_descuento(ServiciosComanda& s, int mesa_numero) {
    const std::optional<Venta> venta = s.comanda_service.obtener(mesa_numero);
    if (!venta || venta->estado != EstadoVenta::BORRADOR || venta->descuento.monto().signo() <= 0) return;
    s.comanda_service.fijar_descuento(mesa_numero, Dinero::cero(venta->descuento.moneda()));
}

bool explica_descuento(const Venta& venta) { return venta.descuento.monto().signo() > 0 && !venta.items.empty(); }

JsonApi comanda_out(ServiciosComanda& s, const Venta& venta) {
    std::optional<PromocionCandidata> usada;
    if (explica_descuento(venta)) {
        try {
            const std::vector<PromocionCandidata> candidatas =
                s.comanda_service.evaluar_candidatas_promocion(venta.mesa_numero.value_or(0), todas_las_formas(s));
            std::optional<PromocionCandidata> mejor = MotorPromocionesService::seleccionar_mejor(candidatas);
            // Promotions may have changed since the discount was stored. With 300 stored and a
            // best candidate of 250 now, no name is given, as it would not explain the amount.
            if (mejor && mejor->monto_descuento.monto() == venta.descuento.monto()) usada = std::move(mejor);
        } catch (const std::exception& e) {
            log_excepcion(e, "No se pudieron evaluar las promociones de la comanda");
        }
    }
    return comanda_out_desde(venta, usada);
}

RespuestaApi respuesta_de_escritura(ServiciosComanda& s, int mesa_numero, const Venta& devuelta) {
    std::optional<PromocionCandidata> promocion = recalcular(s, mesa_numero);
    // Read after recalcular, which may have just changed the stored discount; `devuelta` dates
    // from before that.
    const Venta venta = s.comanda_service.obtener(mesa_numero).value_or(devuelta);
    // The order may have left the draft state between the recalculation and this read.
    if (venta.estado != EstadoVenta::BORRADOR) promocion.reset();
    return respuesta_json(comanda_out_desde(venta, promocion));
}

}  // namespace varnel
