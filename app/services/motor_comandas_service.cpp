/*
 * Turns the pending units of a table's open order into tickets for the stations that prepare them,
 * and keeps order, tickets and audit trail in step with what was printed. A print that makes a new
 * ticket runs in three steps: the ticket is stored as PENDIENTE in one transaction, printed
 * outside it, and its outcome stored in a second one. A retry skips the first step, since its
 * ticket is already stored. The methods that print hold the lock of the tables involved
 * throughout, and an order line counts as sent only after its ticket printed or when it has no
 * station to go to.
 */
#include "services/motor_comandas_service.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/reglas_comanda.h"
#include "log/log.h"

namespace varnel {

namespace {

constexpr const char* ENTIDAD = "comanda";

// Adds a printed ticket line to the order line it was taken from while that line is still of the
// same product with at least that much pending; otherwise to the first line of the product with
// something pending, as much as that line has. A line that a later send already printed is no
// longer pending, so nothing is marked twice.
void marcar_enviado(Venta& venta, const ComandaDetalle& item, std::optional<std::size_t> origen) {
    // The index comes from the order as read before printing, while venta was read afterwards: the
    // position may be gone or hold another product by now.
    if (origen && *origen < venta.items.size()) {
        VentaDetalle& linea = venta.items[*origen];
        if (linea.producto->id == item.producto_id && linea.pendiente_de_enviar() >= item.cantidad) {
            linea.cantidad_enviada += item.cantidad;
            return;
        }
    }
    for (VentaDetalle& linea : venta.items) {
        if (linea.producto->id != item.producto_id) continue;
        const Decimal pendiente = linea.pendiente_de_enviar();
        if (pendiente.signo() <= 0) continue;
        // With 2 pending and a ticket line of 3, only 2 are added, so the sent amount never grows
        // by more than the line had pending.
        linea.cantidad_enviada += std::min(pendiente, item.cantidad);
        return;
    }
}

std::vector<std::string> textos_items(const Comanda& comanda) {
    std::vector<std::string> textos;
    for (const ComandaDetalle& item : comanda.items)
        textos.push_back(item.cantidad.cuantizar(3).to_string() + " x " + item.producto_nombre);
    return textos;
}

}  // namespace

// When no clock is supplied, reloj_ is bound to reloj_sistema_, so ahora() works in either case.
MotorComandasService::MotorComandasService(const DependenciasMotorComandas& d)
    : comandas_(d.comanda_repo), comanderas_(d.comandera_repo), ventas_(d.venta_repo), rubros_(d.rubro_repo),
      mozos_(d.mozo_repo), impresora_(d.impresora_comandera), auditoria_(d.auditoria_repo), uow_(d.unit_of_work),
      bloqueo_(d.bloqueo_mesas), reloj_(d.reloj ? *d.reloj : reloj_sistema_) {}

// ---- Routing and reads

std::optional<int64_t> MotorComandasService::Rutas::de(const Producto& producto) const {
    // Stays null both for a product without a family and for one whose family is not in the table;
    // resolver_comandera then has only the product and the general station to go by.
    const Rubro* rubro = nullptr;
    if (producto.rubro_id) {
        if (const auto it = rubros.find(*producto.rubro_id); it != rubros.end()) rubro = &it->second;
    }
    return resolver_comandera(producto, rubro, general);
}

// Reads the general station and the families once, so that a whole order, or the whole list of
// open orders, is routed by the same data without a query per line.
MotorComandasService::Rutas MotorComandasService::leer_rutas() {
    Rutas rutas;
    if (const std::optional<Comandera> general = comanderas_.obtener_general()) rutas.general = general->id;
    for (Rubro& rubro : rubros_.listar_todos()) {
        // Copied out first because the next line moves the family into the map.
        const int64_t id = rubro.id.value_or(0);
        rutas.rubros.emplace(id, std::move(rubro));
    }
    return rutas;
}

// Counts lines, not units: a line with 5 units pending adds one. Lines without a station are left
// out, since no ticket will come of them.
int MotorComandasService::pendientes(const Venta& venta, const Rutas& rutas) const {
    return static_cast<int>(std::count_if(venta.items.begin(), venta.items.end(), [&](const VentaDetalle& linea) {
        return linea.pendiente_de_enviar().signo() > 0 && rutas.de(*linea.producto).has_value();
    }));
}

int MotorComandasService::contar_pendientes(int mesa_numero) {
    const std::optional<Venta> venta = ventas_.obtener_comanda_abierta(mesa_numero);
    if (!venta) return 0;
    return pendientes(*venta, leer_rutas());
}

std::set<int> MotorComandasService::mesas_con_pendientes() {
    const Rutas rutas = leer_rutas();
    std::set<int> mesas;
    // Orders without a table number are skipped, as there is no table to report for them.
    for (const Venta& venta : ventas_.listar_comandas_abiertas())
        if (venta.mesa_numero && pendientes(venta, rutas) > 0) mesas.insert(*venta.mesa_numero);
    return mesas;
}

// Empty both when no waiter is set and when the id is no longer stored, so a missing waiter never
// stops a print.
std::optional<std::string> MotorComandasService::nombre_mozo(std::optional<int64_t> mozo_id) {
    if (!mozo_id) return std::nullopt;
    std::optional<Mozo> mozo = mozos_.obtener_por_id(*mozo_id);
    if (!mozo) return std::nullopt;
    return std::move(mozo->nombre);
}

// Goes through the order now open on the table, so tickets of orders already closed there do not
// appear. The three filtered lists below start from this one.
std::vector<Comanda> MotorComandasService::comandas_de_mesa(int mesa_numero) {
    const std::optional<Venta> venta = ventas_.obtener_comanda_abierta(mesa_numero);
    if (!venta) return {};
    return comandas_.listar_por_venta(*venta->id);
}

std::vector<Comanda> MotorComandasService::listar_comandas(int mesa_numero) { return comandas_de_mesa(mesa_numero); }

std::vector<Comanda> MotorComandasService::comandas_en_error(int mesa_numero) {
    std::vector<Comanda> comandas = comandas_de_mesa(mesa_numero);
    // Tickets still PENDIENTE are dropped too, so one whose outcome could not be stored is not
    // listed here, although enviar_comanda does pick it up again.
    std::erase_if(comandas, [](const Comanda& c) { return c.estado != EstadoComanda::ERROR; });
    return comandas;
}

std::vector<std::string> MotorComandasService::comanderas_con_error(int mesa_numero) {
    // The set names a station once however many of its tickets failed, and gives the names in
    // sorted order. A station that is gone appears by number, as in "comandera 7".
    std::set<std::string> nombres;
    for (const Comanda& comanda : comandas_en_error(mesa_numero)) {
        const std::optional<Comandera> comandera = comanderas_.obtener_por_id(comanda.comandera_id);
        nombres.insert(comandera ? comandera->nombre : "comandera " + std::to_string(comanda.comandera_id));
    }
    return {nombres.begin(), nombres.end()};
}

std::vector<Comanda> MotorComandasService::comandas_reimprimibles(int mesa_numero) {
    std::vector<Comanda> comandas = comandas_de_mesa(mesa_numero);
    // Annulments and earlier copies are not offered for copying, and an order ticket that has not
    // printed belongs to the retry path instead.
    std::erase_if(comandas, [](const Comanda& c) {
        return c.tipo != TipoComanda::PEDIDO || c.estado != EstadoComanda::IMPRESA;
    });
    return comandas;
}

// ---- The steps every print goes through

Comanda MotorComandasService::nueva_comanda(const Venta& venta, const Comandera& comandera, const Usuario& usuario,
                                            TipoComanda tipo) const {
    // Order, station and user must already be stored, because their ids are dereferenced
    // unchecked. The ticket has no number or id until registrar_pendientes saves it, and an order
    // without a table gives table 0.
    return Comanda{.venta_id = *venta.id,
                   .comandera_id = *comandera.id,
                   .usuario_id = *usuario.id,
                   .mesa_numero = venta.mesa_numero.value_or(0),
                   .tipo = tipo,
                   .estado = EstadoComanda::PENDIENTE,
                   .mozo_id = venta.mozo_id,
                   .creada_en = ahora()};
}

// Must run before printing: the printed ticket needs its number, and a stored PENDIENTE ticket is
// what a later send finds if the outcome never gets recorded.
void MotorComandasService::registrar_pendientes(std::vector<Envio>& envios) {
    if (envios.empty()) return;
    en_transaccion(uow_, [&] {
        for (Envio& envio : envios) {
            // Asked for inside the loop, after the previous ticket was saved, so that two tickets
            // of one order do not ask from the same state and get the same number.
            envio.comanda.numero = comandas_.proximo_numero(envio.comanda.venta_id);
            // The stored version replaces the one in memory because it carries the id that the
            // audit entry and the later save rely on.
            envio.comanda = comandas_.guardar(envio.comanda);
        }
    });
}

// Translates the printer's answer into the ticket's final state and saves it. It opens no
// transaction of its own, so callers run it inside theirs, together with the order's marks and the
// audit entry.
void MotorComandasService::registrar_resultado(Envio& envio) {
    if (envio.impresa) {
        envio.comanda.estado = EstadoComanda::IMPRESA;
        envio.comanda.impresa_en = ahora();
    } else {
        envio.comanda.estado = EstadoComanda::ERROR;
    }
    envio.comanda = comandas_.guardar(envio.comanda);
}

// Expects a ticket that has been saved, since its id is dereferenced for the entry. The pairs in
// extra are put after the common ones.
void MotorComandasService::auditar(const std::string& accion, const Envio& envio, int64_t usuario_id,
                                   const DetalleAuditoria& extra) {
    const Comanda& c = envio.comanda;
    DetalleAuditoria detalle{{"mesa", c.mesa_numero},
                             {"venta", c.venta_id},
                             {"numero", c.numero},
                             {"comandera", envio.comandera.nombre},
                             {"impresora", envio.comandera.impresora},
                             {"items", textos_items(c)}};
    for (const auto& [clave, valor] : extra.miembros()) detalle.poner(clave, valor);
    auditoria_.registrar(usuario_id, accion, ENTIDAD, *c.id, detalle);
}

// ---- Sending

ResultadoEnvioComanda MotorComandasService::enviar_comanda(int mesa_numero, const Usuario& usuario) {
    // Held until the method returns, printing included. Released earlier, a second send for the
    // same table could read the same units as pending and print them again.
    const IBloqueoMesas::Bloqueo bloqueo = bloqueo_.bloquear({mesa_numero});
    const std::optional<Venta> abierta = ventas_.obtener_comanda_abierta(mesa_numero);
    if (!abierta) {
        throw ComandaNoEncontradaError("La mesa " + std::to_string(mesa_numero) + " no tiene una comanda abierta");
    }
    const Venta& venta = *abierta;
    const Rutas rutas = leer_rutas();
    // Every stored station, active or not: products and families may still point to a
    // deactivated one, and its tickets print there.
    std::map<int64_t, Comandera> comanderas;
    for (Comandera& c : comanderas_.listar_todas()) comanderas.emplace(*c.id, std::move(c));
    const std::optional<std::string> mozo = nombre_mozo(venta.mozo_id);

    std::map<std::optional<int64_t>, Decimal> pendiente_por_producto;
    // Summed by product because a stored ticket line knows its product but not its order line: two
    // lines of one product with 2 and 1 pending give 3.
    for (const VentaDetalle& linea : venta.items) pendiente_por_producto[linea.producto->id] += linea.pendiente_de_enviar();

    // An order ticket that did not print goes again as it was recorded, so that its units never
    // ride on a second ticket as well: whichever of the two printed later, the kitchen would get
    // them twice. Its units are kept out of the new tickets. One whose station is gone leaves its
    // units to today's routing.
    std::vector<Envio> reintentos;
    std::map<std::optional<int64_t>, Decimal> reservado;
    for (Comanda& comanda : comandas_.listar_por_venta(*venta.id)) {
        // Both ERROR and PENDIENTE tickets qualify. Annulments and copies do not, because they
        // carry no units waiting to be sent.
        if (comanda.tipo != TipoComanda::PEDIDO || comanda.estado == EstadoComanda::IMPRESA) continue;
        const auto comandera = comanderas.find(comanda.comandera_id);
        if (comandera == comanderas.end()) continue;
        // One product with something pending is enough to repeat the whole ticket. If none has,
        // its units were removed or sent by other means, and printing it would ask the kitchen for
        // nothing that is due.
        const bool queda_algo = std::any_of(comanda.items.begin(), comanda.items.end(), [&](const ComandaDetalle& item) {
            return pendiente_por_producto[item.producto_id].signo() > 0;
        });
        if (!queda_algo) continue;
        // The full ticket quantity is reserved, whatever the order still has pending. This has to
        // come before the next line, which moves the ticket away.
        for (const ComandaDetalle& item : comanda.items) reservado[item.producto_id] += item.cantidad;
        reintentos.push_back(Envio{.comandera = comandera->second, .comanda = std::move(comanda)});
    }

    // Lines routed nowhere never count as pending again; the rest is grouped by station, in the
    // order their station is first met.
    std::vector<std::size_t> sin_destino;
    // Each group is a station id with its pairs of order line index and quantity to print; the
    // index leads back to the line when the result is marked.
    std::vector<std::pair<int64_t, std::vector<std::pair<std::size_t, Decimal>>>> grupos;
    for (std::size_t i = 0; i < venta.items.size(); ++i) {
        const VentaDetalle& linea = venta.items[i];
        Decimal pendiente = linea.pendiente_de_enviar();
        if (pendiente.signo() <= 0) continue;
        const std::optional<int64_t> destino = rutas.de(*linea.producto);
        if (!destino) {
            sin_destino.push_back(i);
            continue;
        }
        // A reference, so that what one line uses up is gone for the next. If a retry holds 4
        // units and two lines of the product have 2 and 3 pending, the first is fully covered and
        // leaves 2 reserved; these cover 2 of the second, and 1 goes on a new ticket.
        Decimal& en_reintento = reservado[linea.producto->id];
        const Decimal cubierto = std::min(pendiente, en_reintento);
        en_reintento -= cubierto;
        pendiente -= cubierto;
        if (pendiente.signo() <= 0) continue;
        auto grupo = std::find_if(grupos.begin(), grupos.end(), [&](const auto& g) { return g.first == *destino; });
        if (grupo == grupos.end()) grupo = grupos.insert(grupos.end(), {*destino, {}});
        grupo->second.emplace_back(i, pendiente);
    }

    std::vector<Envio> nuevos;
    for (const auto& [comandera_id, pares] : grupos) {
        const auto comandera = comanderas.find(comandera_id);
        // The units of a skipped group are not marked, so they stay pending and go out once their
        // route leads to an existing station.
        if (comandera == comanderas.end()) {
            log_warning("Comanda mesa {}: la comandera {} ya no existe — se omite el grupo", mesa_numero, comandera_id);
            continue;
        }
        Envio envio{.comandera = comandera->second,
                    .comanda = nueva_comanda(venta, comandera->second, usuario, TipoComanda::PEDIDO)};
        for (const auto& [i, cantidad] : pares) {
            const VentaDetalle& linea = venta.items[i];
            // lineas and the ticket's items grow together: position k in one belongs to position k
            // in the other, which the marking after printing depends on.
            envio.lineas.push_back(i);
            envio.comanda.items.push_back(ComandaDetalle{.producto_nombre = linea.producto->nombre,
                                                         .cantidad = cantidad,
                                                         .producto_id = linea.producto->id,
                                                         .nota = linea.nota});
        }
        nuevos.push_back(std::move(envio));
    }
    // Lines without a station are reason enough to go on, even with nothing to print, because they
    // still have to be marked as sent.
    if (reintentos.empty() && nuevos.empty() && sin_destino.empty()) return {};

    // Only the new tickets need this step; the retries are stored already and keep their number.
    registrar_pendientes(nuevos);
    for (Envio& envio : reintentos) {
        envio.impresa = impresora_.imprimir(envio.comanda, envio.comandera, mozo);
        // Counts the attempt whether or not it printed; the value is saved with the outcome below.
        envio.comanda.reintentos += 1;
    }
    for (Envio& envio : nuevos) envio.impresa = impresora_.imprimir(envio.comanda, envio.comandera, mozo);

    try {
        // Ticket states, sent amounts and audit entries are committed together, so a ticket cannot
        // end up as IMPRESA while its units still count as pending.
        en_transaccion(uow_, [&] {
            // Read again: the printed lines are marked on the order as it is now.
            Venta actual = ventas_.obtener_por_id(*venta.id).value_or(venta);
            for (Envio& envio : reintentos) {
                // A failed retry keeps the state it had and saves just the new attempt count; its
                // units stay pending for the next send.
                if (!envio.impresa) {
                    comandas_.guardar(envio.comanda);
                    auditar("comanda_error", envio, *usuario.id);
                    continue;
                }
                registrar_resultado(envio);
                // No line index is stored with a ticket, so a retry's units are matched by product
                // alone.
                for (const ComandaDetalle& item : envio.comanda.items) marcar_enviado(actual, item, std::nullopt);
                auditar("comanda_reintento", envio, *usuario.id);
            }
            for (Envio& envio : nuevos) {
                registrar_resultado(envio);
                // Units of a new ticket that failed are left unmarked; the ticket is stored as
                // ERROR, and the next send takes it as a retry.
                if (envio.impresa) {
                    for (std::size_t k = 0; k < envio.lineas.size(); ++k)
                        marcar_enviado(actual, envio.comanda.items[k], envio.lineas[k]);
                }
                auditar(envio.impresa ? "comanda_enviada" : "comanda_error", envio, *usuario.id);
            }
            for (const std::size_t i : sin_destino) {
                // The indexes belong to the earlier reading of the order, so a line is marked only
                // if the same product is still at that position.
                if (i >= actual.items.size() || actual.items[i].producto->id != venta.items[i].producto->id) continue;
                actual.items[i].cantidad_enviada = actual.items[i].cantidad;
            }
            ventas_.guardar(actual);
        });
    } catch (const std::exception& e) {
        // The new tickets were committed before printing, so they survive this failure as
        // PENDIENTE even if the paper came out. The exception goes on to the caller, who gets no
        // result.
        log_excepcion(e, "Comanda mesa {}: no se pudo registrar el envío; sus comandas quedan pendientes", mesa_numero);
        throw;
    }

    ResultadoEnvioComanda resultado;
    // Retries come before new tickets in both lists. Tickets are moved out, so this must stay
    // after the last use of the two vectors.
    for (std::vector<Envio>* envios : {&reintentos, &nuevos}) {
        for (Envio& envio : *envios) {
            if (envio.impresa) {
                resultado.impresas.push_back(std::move(envio.comanda));
            } else {
                resultado.con_error.emplace_back(std::move(envio.comandera), std::move(envio.comanda));
            }
        }
    }
    return resultado;
}

// ---- Retries, annulments and copies

bool MotorComandasService::reintentar_comanda(int64_t comanda_id, const Usuario& usuario) {
    // This first reading only tells which tables to lock. The ticket is read again under the lock,
    // because a send may have printed it in the meantime.
    const std::optional<Comanda> leida = comandas_.obtener_por_id(comanda_id);
    if (!leida || leida->estado == EstadoComanda::IMPRESA) return false;
    // The ticket's table and the table its order is on now, which a move may have changed.
    const std::optional<Venta> venta_leida = ventas_.obtener_por_id(leida->venta_id);
    const IBloqueoMesas::Bloqueo bloqueo = bloqueo_.bloquear(
        {static_cast<int>(leida->mesa_numero), venta_leida ? venta_leida->mesa_numero.value_or(0) : 0});

    std::optional<Comanda> comanda = comandas_.obtener_por_id(comanda_id);
    if (!comanda || comanda->estado == EstadoComanda::IMPRESA) return false;
    // A ticket whose station is gone is given up before printing, without counting an attempt.
    const std::optional<Comandera> comandera = comanderas_.obtener_por_id(comanda->comandera_id);
    if (!comandera) return false;
    std::optional<Venta> venta = ventas_.obtener_por_id(comanda->venta_id);
    const std::optional<std::string> mozo = nombre_mozo(venta ? venta->mozo_id : std::nullopt);

    Envio envio{.comandera = *comandera, .comanda = std::move(*comanda)};
    envio.impresa = impresora_.imprimir(envio.comanda, envio.comandera, mozo);
    envio.comanda.reintentos += 1;
    en_transaccion(uow_, [&] {
        // A failed retry leaves the state as it was and only counts.
        if (!envio.impresa) {
            comandas_.guardar(envio.comanda);
            // Leaves only the lambda, so the new count is still committed. No audit entry is
            // written for this failure, unlike in enviar_comanda.
            return;
        }
        registrar_resultado(envio);
        // Only order tickets stand for units to be sent; a printed annulment or copy must not
        // raise the sent amounts.
        if (envio.comanda.tipo == TipoComanda::PEDIDO && venta) {
            Venta actual = ventas_.obtener_por_id(*venta->id).value_or(*venta);
            for (const ComandaDetalle& item : envio.comanda.items) marcar_enviado(actual, item, std::nullopt);
            ventas_.guardar(actual);
        }
        auditar("comanda_reintento", envio, *usuario.id);
    });
    return envio.impresa;
}

// Prints a notice that units of an order line are cancelled, leaving the order itself unchanged.
// The line is looked up by position in the stored order, so the call has to come before the line
// is removed. An empty result means no ticket was made; a returned ticket may still be in ERROR.
std::optional<Comanda> MotorComandasService::registrar_anulacion(int mesa_numero, int item_indice,
                                                                 const Decimal& cantidad_anulada,
                                                                 const Usuario& usuario) {
    if (cantidad_anulada.signo() <= 0) return std::nullopt;
    const IBloqueoMesas::Bloqueo bloqueo = bloqueo_.bloquear({mesa_numero});
    const std::optional<Venta> venta = ventas_.obtener_comanda_abierta(mesa_numero);
    if (!venta || item_indice < 0 || static_cast<std::size_t>(item_indice) >= venta->items.size())
        return std::nullopt;
    const VentaDetalle& linea = venta->items[static_cast<std::size_t>(item_indice)];
    const std::optional<int64_t> destino = leer_rutas().de(*linea.producto);
    if (!destino) return std::nullopt;
    const std::optional<Comandera> comandera = comanderas_.obtener_por_id(*destino);
    if (!comandera) return std::nullopt;
    const std::optional<std::string> mozo = nombre_mozo(venta->mozo_id);

    std::vector<Envio> envios{{.comandera = *comandera,
                               .comanda = nueva_comanda(*venta, *comandera, usuario, TipoComanda::ANULACION)}};
    // A reference into the one-element vector that registrar_pendientes needs, so the number and
    // id it assigns show up here. The vector must not grow afterwards.
    Envio& envio = envios.front();
    envio.comanda.items.push_back(ComandaDetalle{.producto_nombre = linea.producto->nombre,
                                                 .cantidad = cantidad_anulada,
                                                 .producto_id = linea.producto->id,
                                                 .nota = linea.nota});
    registrar_pendientes(envios);
    envio.impresa = impresora_.imprimir(envio.comanda, envio.comandera, mozo);
    en_transaccion(uow_, [&] {
        registrar_resultado(envio);
        // Audited under the same action whether or not it printed; the ticket's own state tells
        // the two apart.
        auditar("comanda_anulada", envio, *usuario.id,
                {{"producto", linea.producto->nombre},
                 {"cantidad_anulada", envio.comanda.items.front().cantidad},
                 {"mozo", mozo ? ValorDetalle(*mozo) : ValorDetalle(nullptr)}});
    });
    return std::move(envio.comanda);
}

// A copy is a ticket of its own, with a new number and a link to its origin. Neither the
// original's state nor the order's sent amounts change, since the units were accounted for by the
// original.
bool MotorComandasService::reimprimir_comanda(int64_t comanda_id, const Usuario& usuario) {
    const std::optional<Comanda> leida = comandas_.obtener_por_id(comanda_id);
    if (!leida) return false;
    const std::optional<Venta> venta_leida = ventas_.obtener_por_id(leida->venta_id);
    const IBloqueoMesas::Bloqueo bloqueo = bloqueo_.bloquear(
        {static_cast<int>(leida->mesa_numero), venta_leida ? venta_leida->mesa_numero.value_or(0) : 0});

    const std::optional<Comanda> original = comandas_.obtener_por_id(comanda_id);
    if (!original) return false;
    const std::optional<Comandera> comandera = comanderas_.obtener_por_id(original->comandera_id);
    if (!comandera) return false;
    const std::optional<Venta> venta = ventas_.obtener_por_id(original->venta_id);
    // The printed name follows the order's present waiter and falls back on the ticket's when the
    // order is gone; the stored copy keeps the original ticket's waiter.
    const std::optional<std::string> mozo = nombre_mozo(venta ? venta->mozo_id : original->mozo_id);

    Comanda copia{.venta_id = original->venta_id,
                  .comandera_id = original->comandera_id,
                  .usuario_id = *usuario.id,
                  .mesa_numero = original->mesa_numero,
                  .tipo = TipoComanda::REIMPRESION,
                  .estado = EstadoComanda::PENDIENTE,
                  .mozo_id = original->mozo_id,
                  .comanda_origen_id = original->id,
                  .creada_en = ahora(),
                  .items = original->items};
    // The copied lines still carry the original's ids; cleared, they are saved as lines of the
    // copy and not taken for existing ones.
    for (ComandaDetalle& item : copia.items) item.id.reset();
    std::vector<Envio> envios{{.comandera = *comandera, .comanda = std::move(copia)}};
    Envio& envio = envios.front();
    registrar_pendientes(envios);
    envio.impresa = impresora_.imprimir(envio.comanda, envio.comandera, mozo);
    en_transaccion(uow_, [&] {
        registrar_resultado(envio);
        auditar("comanda_reimpresa", envio, *usuario.id, {{"comanda_origen", *original->id}});
    });
    // False here can also mean that the copy exists but failed to print; it is then stored as
    // ERROR.
    return envio.impresa;
}

}  // namespace varnel
