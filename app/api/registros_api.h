#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/entities/mozo.h"
#include "domain/entities/producto.h"
#include "domain/entities/rubro.h"
#include "domain/entities/venta.h"
#include "domain/tiempo/tiempo.h"
#include "services/estado_mesa.h"
#include "services/motor_comandas_service.h"
#include "services/motor_promociones_service.h"
#include "services/mozo_sesion_service.h"

namespace varnel {

// The records the waiters' API answers, members in their fixed order.
using JsonApi = nlohmann::ordered_json;

JsonApi mozo_out(const Mozo& mozo);
JsonApi ingreso_out(const IngresoMozo& ingreso);
// Since when a table of the salon map counts its minutes: its last activity, else its opening;
// none for a free table.
std::optional<InstanteUtc> actividad_de_mesa(const EstadoMesa& mesa);
// Whole minutes from `desde` to `ahora`, never below zero.
int64_t minutos_desde(InstanteUtc desde, InstanteUtc ahora);
// One entry of the salon map; `pendientes`: the tables with something not yet sent.
JsonApi mesa_resumen_out(const EstadoMesa& mesa, const std::set<int>& pendientes, InstanteUtc ahora);
// An order mapped with the promotion in use (none: no names, no promotions listed).
JsonApi comanda_out_desde(const Venta& venta, const std::optional<PromocionCandidata>& promocion);
// The record of a table without an open order.
JsonApi mesa_libre_out(int mesa_numero);
JsonApi producto_out(const Producto& producto);
JsonApi rubro_out(const Rubro& rubro);
JsonApi enviar_comanda_out(const ResultadoEnvioComanda& resultado);

// Text of a JSON value for an answer body; invalid UTF-8 is replaced, never thrown.
std::string texto_json(const JsonApi& valor);

}  // namespace varnel
