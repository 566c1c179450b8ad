#pragma once

#include <optional>

#include "api/app_comanda.h"
#include "domain/entities/venta.h"
#include "services/motor_promociones_service.h"

namespace varnel {

// The promotions around a phone's writes, as the desktop's salon screen applies them.

// The best automatic promotion stored on the table's order in "borrador"; none for another
// state, a free table or a failure (logged: a promotion problem never fails a request).
std::optional<PromocionCandidata> recalcular(ServiciosComanda& s, int mesa_numero);
// Sets a positive stored discount of an order in "borrador" to zero before lines or units go.
void soltar_descuento(ServiciosComanda& s, int mesa_numero);
// Whether the order's answer names promotions, which then depend on the moment (a promotion's
// hours) and not on the order alone: a stored discount on an order with lines.
bool explica_descuento(const Venta& venta);
// The order with its stored discount explained: the best candidate's names when its discount
// is the stored one, else none.
JsonApi comanda_out(ServiciosComanda& s, const Venta& venta);
// The answer of a write: promotions re-applied, the order read again (`devuelta` when the table
// has none any more) and mapped with the promotion in use.
RespuestaApi respuesta_de_escritura(ServiciosComanda& s, int mesa_numero, const Venta& devuelta);

}  // namespace varnel
