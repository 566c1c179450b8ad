/*
 * Maps domain objects to the ordered JSON records of the API, field by field, with missing
 * optionals written as null. The functions read only their arguments and take the current moment
 * as a parameter, so they touch neither the data base nor a clock. An order's record combines its
 * lines, its totals and the promotion the caller passes in. The text form is produced separately
 * by texto_json.
 */
#include "api/registros_api.h"

#include <algorithm>
#include <chrono>

#include "api/formato_api.h"
#include "domain/entities/enums.h"
#include "domain/value_objects/cantidad.h"

namespace varnel {

namespace {

JsonApi instante_o_nulo(const std::optional<InstanteUtc>& momento) {
    return momento ? JsonApi(texto_instante_api(*momento)) : JsonApi(nullptr);
}

template <class T>
JsonApi o_nulo(const std::optional<T>& valor) {
    return valor ? JsonApi(*valor) : JsonApi(nullptr);
}

// `total` less `pagado` when above zero, else the text "0".
std::string saldo_texto(const Dinero& total, const Dinero& pagado) {
    // 1500 less 500 paid gives "1000.00"; a table paid in full or overpaid gives "0", without
    // decimals.
    const Dinero saldo = total - pagado;
    return saldo.monto().signo() > 0 ? texto_dinero_api(saldo) : std::string("0");
}

// Sums the quantities of the order's menu lines and compares what the menus charge with the
// reference value of the included items. An order without menu lines gives null instead of a
// record of zeros.
JsonApi menu_out(const Venta& venta) {
    Decimal cantidad(0);
    bool hay = false;
    for (const VentaDetalle& d : venta.menus_vendidos()) {
        cantidad += d.cantidad;
        hay = true;
    }
    if (!hay) return nullptr;
    const Dinero menus = venta.total_menus();
    const Dinero referencia = venta.total_referencia_incluidos();
    JsonApi m;
    m["cantidad"] = texto_cantidad(cantidad);
    m["total_menus"] = texto_dinero_api(menus);
    m["total_referencia"] = texto_dinero_api(referencia);
    // Negative when the included items' reference value exceeds the menus' price: 3000 against
    // 3400 is a difference of -400.
    m["diferencia"] = texto_dinero_api(menus - referencia);
    return m;
}

}  // namespace

JsonApi mozo_out(const Mozo& mozo) {
    JsonApi m;
    // A waiter without an id is written as 0, not null as in the product and category records.
    m["id"] = mozo.id.value_or(0);
    m["nombre"] = mozo.nombre;
    return m;
}

JsonApi ingreso_out(const IngresoMozo& ingreso) {
    JsonApi r;
    r["token"] = ingreso.token;
    r["mozo"] = mozo_out(ingreso.mozo);
    r["expira"] = texto_instante_api(ingreso.expira_en);
    return r;
}

std::optional<InstanteUtc> actividad_de_mesa(const EstadoMesa& mesa) {
    if (!mesa.ocupada) return std::nullopt;
    // Falls back to the opening time, and can still be none for an occupied table when neither
    // moment is set.
    return mesa.ultima_actividad_en ? mesa.ultima_actividad_en : mesa.abierta_en;
}

int64_t minutos_desde(InstanteUtc desde, InstanteUtc ahora) {
    // Rounds down, so 59 seconds are 0 minutes and 125 seconds are 2. A start later than `ahora`
    // would floor to a negative count and is raised to 0.
    return std::max<int64_t>(0, std::chrono::floor<std::chrono::minutes>(ahora - desde).count());
}

JsonApi mesa_resumen_out(const EstadoMesa& mesa, const std::set<int>& pendientes, InstanteUtc ahora) {
    JsonApi r;
    r["numero"] = mesa.numero;
    r["es_mostrador"] = mesa.numero == 0;
    // Occupation is tested first, so a free table is "libre" whatever a_pagar would say.
    r["estado"] = !mesa.ocupada ? "libre" : (mesa.a_pagar() ? "a_pagar" : "ocupada");
    r["total"] = texto_dinero_api(mesa.total);
    r["total_pagado"] = texto_dinero_api(mesa.total_pagado);
    r["saldo"] = saldo_texto(mesa.total, mesa.total_pagado);
    r["cantidad_items"] = mesa.cantidad_items;
    r["abierta_en"] = instante_o_nulo(mesa.abierta_en);
    const std::optional<InstanteUtc> desde = actividad_de_mesa(mesa);
    // Uses the same two functions as the kept salon map, so a fresh entry and a kept one count
    // their minutes alike.
    r["hace_minutos"] = desde ? JsonApi(minutos_desde(*desde, ahora)) : JsonApi(nullptr);
    r["mozo"] = o_nulo(mesa.mozo);
    r["mozo_id"] = o_nulo(mesa.mozo_id);
    r["tiene_items_sin_enviar"] = pendientes.contains(mesa.numero);
    return r;
}

// Writes the order as it stands, including its stored discount. The promotion only supplies names
// and the list of discounts; it does not change the total, so passing none still shows the
// discount but leaves it unexplained.
JsonApi comanda_out_desde(const Venta& venta, const std::optional<PromocionCandidata>& promocion) {
    const int n = static_cast<int>(venta.items.size());
    const std::vector<std::vector<std::string>> nombres = MotorPromocionesService::nombres_por_item(promocion, n);
    JsonApi items = JsonApi::array();
    for (int i = 0; i < n; ++i) {
        const VentaDetalle& d = venta.items[static_cast<std::size_t>(i)];
        JsonApi it;
        // The position in the order's list, which is also the {indice} the item routes expect. It
        // shifts when an earlier line is removed, so it is no lasting identity of a line.
        it["indice"] = i;
        // The product is dereferenced unchecked, here and below: each line must carry one.
        it["producto_id"] = o_nulo(d.producto->id);
        it["producto_nombre"] = d.producto->nombre;
        it["cantidad"] = texto_cantidad_api(d.cantidad);
        it["precio_unitario"] = texto_dinero_api(d.precio_unitario);
        it["subtotal"] = texto_dinero_api(d.subtotal());
        it["nota"] = o_nulo(d.nota);
        it["agregado_en"] = instante_o_nulo(d.agregado_en);
        it["cantidad_enviada"] = texto_cantidad_api(d.cantidad_enviada);
        JsonApi promos = JsonApi::array();
        // The names are matched to lines by position, and a list shorter than the order leaves the
        // remaining lines with an empty array.
        if (static_cast<std::size_t>(i) < nombres.size())
            for (const std::string& nombre : nombres[static_cast<std::size_t>(i)]) promos.push_back(nombre);
        it["promociones"] = std::move(promos);
        it["incluido_en_menu"] = d.incluido_en_menu;
        it["es_menu"] = d.producto->es_menu;
        items.push_back(std::move(it));
    }
    JsonApi promociones = JsonApi::array();
    if (promocion) {
        const auto agregar = [&](const PromocionCandidata& c) {
            JsonApi p;
            p["nombre"] = c.promocion.nombre;
            p["descuento"] = texto_dinero_api(c.monto_descuento);
            promociones.push_back(std::move(p));
        };
        // A combined promotion is listed as its components, each with its own discount; one
        // without components is listed as itself.
        if (promocion->componentes.empty()) {
            agregar(*promocion);
        } else {
            for (const PromocionCandidata& c : promocion->componentes) agregar(c);
        }
    }
    // An order without a table number is reported as table 0, the counter.
    const int mesa = venta.mesa_numero.value_or(0);
    JsonApi r;
    r["mesa_numero"] = mesa;
    r["es_mostrador"] = mesa == 0;
    r["estado"] = to_string(venta.estado);
    r["items"] = std::move(items);
    r["total"] = texto_dinero_api(venta.calcular_total());
    r["total_pagado"] = texto_dinero_api(venta.total_pagado());
    r["saldo"] = texto_dinero_api(venta.saldo_pendiente());
    r["cliente_id"] = o_nulo(venta.cliente_id);
    r["mozo_id"] = o_nulo(venta.mozo_id);
    r["abierta_en"] = instante_o_nulo(venta.abierta_en);
    r["descuento"] = texto_dinero_api(venta.descuento);
    r["promociones"] = std::move(promociones);
    r["menu"] = menu_out(venta);
    // Null in this record and in the free table's, which have the same members in the same order,
    // so a client can read both alike.
    r["version"] = nullptr;
    return r;
}

JsonApi mesa_libre_out(int mesa_numero) {
    JsonApi r;
    r["mesa_numero"] = mesa_numero;
    r["es_mostrador"] = mesa_numero == 0;
    r["estado"] = "libre";
    r["items"] = JsonApi::array();
    // A free table's amounts are the bare "0", while an order with nothing to pay writes its
    // amounts with two decimals.
    r["total"] = "0";
    r["total_pagado"] = "0";
    r["saldo"] = "0";
    r["cliente_id"] = nullptr;
    r["mozo_id"] = nullptr;
    r["abierta_en"] = nullptr;
    r["descuento"] = "0";
    r["promociones"] = JsonApi::array();
    r["menu"] = nullptr;
    r["version"] = nullptr;
    return r;
}

JsonApi producto_out(const Producto& p) {
    JsonApi r;
    r["id"] = o_nulo(p.id);
    r["nombre"] = p.nombre;
    r["precio_venta"] = texto_dinero_api(p.precio_venta);
    r["codigo_barras"] = o_nulo(p.codigo_barras);
    r["unidad_medida"] = p.unidad_medida;
    r["es_pesable"] = p.es_pesable;
    r["rubro_id"] = o_nulo(p.rubro_id);
    return r;
}

JsonApi rubro_out(const Rubro& rubro) {
    JsonApi r;
    r["id"] = o_nulo(rubro.id);
    r["nombre"] = rubro.nombre;
    return r;
}

JsonApi enviar_comanda_out(const ResultadoEnvioComanda& resultado) {
    std::vector<std::string> fallidas;
    for (const auto& [comandera, comanda] : resultado.con_error) fallidas.push_back(comandera.nombre);
    // unique only removes equal neighbours, so the names are sorted first: failures of "Cocina",
    // "Barra", "Cocina" are reported as "Barra", "Cocina".
    std::sort(fallidas.begin(), fallidas.end());
    fallidas.erase(std::unique(fallidas.begin(), fallidas.end()), fallidas.end());
    JsonApi r;
    r["impresas"] = resultado.impresas.size();
    r["con_error"] = fallidas;
    r["sin_pendientes"] = resultado.sin_pendientes();
    return r;
}

std::string texto_json(const JsonApi& valor) {
    return valor.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace varnel
