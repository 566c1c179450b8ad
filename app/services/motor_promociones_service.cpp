/*
 * Works out which promotions a list of sale lines earns and for how much, combines them into one
 * discount, maintains the stored promotions and writes the rows that record their use. Evaluation
 * starts in evaluar, which turns promotions into candidates; seleccionar_mejor picks the principal
 * one and hands it to acumular for stacking. The chosen candidate then goes with a stored sale to
 * preparar_aplicacion, or to registrar_aplicacion when the rows need a transaction of their own.
 * Line positions in a candidate refer to the evaluated list, so they hold only while that list
 * keeps its order. The administrative reads and writes of promotions open a transaction and check
 * the permission before touching the repository.
 */
#include "services/motor_promociones_service.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/value_objects/precision_numerica.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "log/log.h"
#include "services/auth_service.h"
#include "services/autorizacion.h"

namespace varnel {

namespace {

using LineaElegible = std::pair<int, const VentaDetalle*>;

// An absent id matches no list, so a product without a family is never reached through a family
// condition.
bool contiene(const std::vector<int64_t>& ids, std::optional<int64_t> id) {
    return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

// Floor, not a cast towards zero, keeps any hour on its own calendar day: 23:59 on the 4th gives
// the 4th.
std::chrono::year_month_day dia_de(FechaHoraLocal momento) {
    return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(momento)};
}

// Whether the line was loaded inside the promotion's time window, on a weekday it names (the
// day the window began). The load time is the line's own, else `momento`; with neither it passes.
bool cargado_en_ventana(const Promocion& p, const VentaDetalle& item, std::optional<FechaHoraLocal> momento,
                        const IZonaHoraria& zona) {
    // Without a time window the weekday is not tested per line; evaluar_una tests it once against
    // the moment of the sale.
    if (!p.tiene_horario()) return true;
    // The line's own load time comes first, so a line loaded inside the window keeps its discount
    // when the sale is evaluated after the window has closed.
    const std::optional<FechaHoraLocal> carga = item.agregado_en ? zona.a_local(*item.agregado_en) : momento;
    if (!carga) return true;
    // The start of the window is asked for only once the load time is known to fall inside it.
    return p.cumple_horario(*carga) && p.cumple_dia(p.inicio_de_franja(*carga));
}

// The product and family condition; an included product wins over its exclusion, and a family
// reaches only the products of that very family.
bool alcanza_producto(const Promocion& p, const Producto& producto) {
    if (!p.tiene_condicion_producto()) return true;
    // Product 7 of family 3, named in both the included and the excluded list, passes here. Were
    // it only excluded, it would fail below even with family 3 listed. A product in none of the
    // lists fails too, since a promotion with a product condition reaches nothing by default.
    if (contiene(p.productos_incluidos_ids, producto.id)) return true;
    return contiene(p.rubros_ids, producto.rubro_id) && !contiene(p.productos_excluidos_ids, producto.id);
}

// Pairs each reached line with its position in `items`. The pointers point into that vector, so
// the result must not outlive it or be used after it changes.
std::vector<LineaElegible> items_elegibles(const Promocion& p, const std::vector<VentaDetalle>& items,
                                           std::optional<FechaHoraLocal> momento, const IZonaHoraria& zona) {
    std::vector<LineaElegible> elegibles;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const VentaDetalle& item = items[i];
        // These two exclusions hold whatever the promotion says, even if it names the product as
        // included. Every line must carry a product, as it is dereferenced here.
        if (item.incluido_en_menu || item.producto->excluido_de_promociones) continue;
        if (!cargado_en_ventana(p, item, momento, zona) || !alcanza_producto(p, *item.producto)) continue;
        elegibles.emplace_back(static_cast<int>(i), &item);
    }
    return elegibles;
}

// The gross discount capped at the base, then the price of the reached lines rounded.
Dinero calcular_descuento(const Promocion& p, const Dinero& base) {
    // A percentage is rounded half up to two decimals: 15% of 10.50 is 1.575 and gives 1.58. Any
    // other type takes its value as a fixed amount for all the reached lines together, not per
    // unit or per line.
    Decimal bruto = p.tipo_descuento == TipoDescuentoPromocion::PORCENTAJE
                        ? (base.monto() * p.valor_descuento).dividir(Decimal(100), 2, Redondeo::MitadArriba)
                        : p.valor_descuento;
    // A fixed discount of 500 on lines worth 300 becomes 300, so the reached lines cannot go below
    // zero before the price is rounded.
    if (bruto > base.monto()) bruto = base.monto();
    return Dinero(p.descuento_con_precio_redondeado(base.monto(), bruto));
}

Dinero sumar_subtotales(const std::vector<VentaDetalle>& items) {
    Dinero total;
    for (const VentaDetalle& item : items) total = total + item.subtotal();
    return total;
}

// Tests one promotion and prices it; an empty result means that some condition failed or that
// there is nothing to discount. The conditions on the whole sale go first, so that the lines are
// walked only for a promotion that can still apply.
std::optional<PromocionCandidata> evaluar_una(const Promocion& p, const std::vector<VentaDetalle>& items,
                                              const std::optional<Cliente>& cliente,
                                              const std::optional<std::vector<int64_t>>& forma_pago_ids,
                                              FechaHoraLocal momento, bool pagos_reales, const IZonaHoraria& zona) {
    if (!p.cumple_cliente(cliente ? cliente->id : std::nullopt)) return std::nullopt;
    // A promotion with a time window skips this test because its weekday is judged line by line in
    // cargado_en_ventana. Testing it here as well would reject lines loaded on a valid day when
    // the sale is evaluated on the next.
    if (!p.tiene_horario() && !p.cumple_dia(momento)) return std::nullopt;
    if (!p.cumple_forma_pago(forma_pago_ids, pagos_reales)) return std::nullopt;

    const std::vector<LineaElegible> elegibles = items_elegibles(p, items, momento, zona);
    if (elegibles.empty()) return std::nullopt;
    // The minimum is met by the reached lines together, and reaching it exactly is enough: two
    // lines of 1.5 satisfy a minimum of 3.
    if (p.cantidad_minima) {
        Decimal cantidad(0);
        for (const auto& [indice, item] : elegibles) cantidad += item->cantidad;
        if (cantidad < *p.cantidad_minima) return std::nullopt;
    }
    Dinero base;
    for (const auto& [indice, item] : elegibles) base = base + item->subtotal();
    // Free lines, or lines that cancel each other out, leave no base to discount.
    if (base.monto().signo() <= 0) return std::nullopt;
    const Dinero descuento = calcular_descuento(p, base);
    // Tested after the price rounding, which has the last word on the amount, so no candidate
    // carries a zero or negative discount.
    if (descuento.monto().signo() <= 0) return std::nullopt;

    PromocionCandidata candidata{.promocion = p, .monto_base = base, .monto_descuento = descuento};
    // Adds up every line, including those not reached, because acumular limits the stacked total
    // by the whole cart and not by one promotion's base.
    candidata.subtotal_carrito = sumar_subtotales(items);
    // The positions stay empty, meaning every line, only for a promotion without a product
    // condition that reached the full list. One with a product condition lists its positions even
    // when it happens to reach them all.
    if (p.tiene_condicion_producto() || elegibles.size() < items.size()) {
        for (const auto& [indice, item] : elegibles) candidata.indices_items_afectados.push_back(indice);
    }
    return candidata;
}

// Copies the promotion's name, type and value into the row, so the record keeps the terms that
// were applied if the promotion is edited later. The ids of the sale and the user are dereferenced
// unchecked; preparar_aplicacion tests both before calling.
PromocionAplicacion fila_de(const Venta& venta, const Promocion& p, const Usuario& usuario, InstanteUtc fecha) {
    if (!p.id) throw DatosInvalidosError("La promoción aplicada debe estar persistida");
    PromocionAplicacion fila;
    fila.venta_id = *venta.id;
    fila.promocion_id = *p.id;
    fila.nombre_promocion = p.nombre;
    fila.tipo_descuento = p.tipo_descuento;
    fila.valor_descuento = p.valor_descuento;
    fila.usuario_id = *usuario.id;
    fila.fecha = fecha;
    return fila;
}

}  // namespace

std::string PromocionCandidata::nombre() const {
    if (componentes.empty()) return promocion.nombre;
    std::string nombres;
    for (const PromocionCandidata& c : componentes) {
        if (!nombres.empty()) nombres += " + ";
        nombres += c.nombre();
    }
    return nombres;
}

// Being a set, the result holds a repeated id once, and a promotion without an id adds nothing.
std::set<int64_t> PromocionCandidata::ids_promociones() const {
    std::set<int64_t> ids;
    if (componentes.empty()) {
        if (promocion.id) ids.insert(*promocion.id);
        return ids;
    }
    for (const PromocionCandidata& c : componentes) ids.merge(c.ids_promociones());
    return ids;
}

// The collaborators are held by reference and must outlive the service, as must `reloj` when one
// is given.
MotorPromocionesService::MotorPromocionesService(IPromocionRepository& promocion_repo,
                                                 IPromocionAplicacionRepository& promocion_aplicacion_repo,
                                                 AuthService& auth_service, Autorizador& autorizador,
                                                 IUnitOfWork& unit_of_work, const IZonaHoraria& zona,
                                                 const IReloj* reloj)
    : promociones_(promocion_repo),
      aplicaciones_(promocion_aplicacion_repo),
      auth_(auth_service),
      autorizador_(autorizador),
      uow_(unit_of_work),
      zona_(zona),
      reloj_(reloj ? *reloj : reloj_sistema_) {}

// --- Evaluation ---

std::vector<PromocionCandidata> MotorPromocionesService::evaluar(
    const std::vector<VentaDetalle>& items, const std::optional<Cliente>& cliente,
    const std::optional<std::vector<int64_t>>& forma_pago_ids, FechaHoraLocal momento, bool pagos_reales) const {
    std::vector<Promocion> vigentes = promociones_.listar_vigentes(dia_de(momento));
    // The order matters beyond presentation: seleccionar_mejor settles a full tie in favour of the
    // first candidate, so sorting by id makes the lowest id win whatever order the repository
    // returns.
    std::stable_sort(vigentes.begin(), vigentes.end(),
                     [](const Promocion& a, const Promocion& b) { return a.id.value_or(0) < b.id.value_or(0); });
    std::vector<PromocionCandidata> candidatas;
    for (const Promocion& p : vigentes) {
        if (auto c = evaluar_una(p, items, cliente, forma_pago_ids, momento, pagos_reales, zona_)) {
            candidatas.push_back(*std::move(c));
        }
    }
    return candidatas;
}

std::optional<PromocionCandidata> MotorPromocionesService::seleccionar_mejor(
    const std::vector<PromocionCandidata>& candidatas) {
    if (candidatas.empty()) return std::nullopt;
    const PromocionCandidata* principal = &candidatas.front();
    for (const PromocionCandidata& c : candidatas) {
        // Both comparisons are strict, so an equal candidate does not displace an earlier one.
        // With priority 5 and discount 100, priority 5 and 120, and priority 3 and 500, the second
        // wins: a larger discount does not make up for a lower priority.
        const bool mejor = c.promocion.prioridad > principal->promocion.prioridad ||
                           (c.promocion.prioridad == principal->promocion.prioridad &&
                            c.monto_descuento > principal->monto_descuento);
        if (mejor) principal = &c;
    }
    return acumular(*principal, candidatas);
}

PromocionCandidata MotorPromocionesService::acumular(const PromocionCandidata& principal,
                                                     const std::vector<PromocionCandidata>& candidatas) {
    // A principal that does not stack stands alone; when it does stack, the candidates that do not
    // are left out below.
    if (principal.promocion.no_acumulable) return principal;
    std::vector<PromocionCandidata> otras;
    for (const PromocionCandidata& c : candidatas) {
        // The principal is itself in the list, so it is recognised by id and skipped; otherwise
        // its discount would count twice.
        if (c.promocion.id != principal.promocion.id && !c.promocion.no_acumulable) otras.push_back(c);
    }
    // With nothing to stack the candidate goes back without components, which the other methods
    // read as a single promotion.
    if (otras.empty()) return principal;
    std::stable_sort(otras.begin(), otras.end(), [](const PromocionCandidata& a, const PromocionCandidata& b) {
        if (a.promocion.prioridad != b.promocion.prioridad) return a.promocion.prioridad > b.promocion.prioridad;
        return a.monto_descuento > b.monto_descuento;
    });

    // The base stays that of the principal alone, so the stacked discount may exceed it when the
    // other promotions reach other lines.
    PromocionCandidata resultado{.promocion = principal.promocion,
                                 .monto_base = principal.monto_base,
                                 .subtotal_carrito = principal.subtotal_carrito};
    resultado.componentes.push_back(principal);
    resultado.componentes.insert(resultado.componentes.end(), otras.begin(), otras.end());

    Dinero total;
    bool todas_las_lineas = false;
    std::set<int> indices;
    // Each discount was computed on its own undiscounted base and they are simply added: 10% and
    // 20% of 1000 give 100 + 200 = 300, not 280. Positions are merged without repeats and in
    // ascending order, so {0, 2} and {2, 3} become {0, 2, 3}.
    for (const PromocionCandidata& c : resultado.componentes) {
        total = total + c.monto_descuento;
        if (c.indices_items_afectados.empty()) todas_las_lineas = true;
        indices.insert(c.indices_items_afectados.begin(), c.indices_items_afectados.end());
    }
    // Discounts of 700 and 500 on a cart of 1000 are held to 1000. Only the total is lowered; the
    // components keep their own amounts.
    if (principal.subtotal_carrito && *principal.subtotal_carrito < total) total = *principal.subtotal_carrito;
    resultado.monto_descuento = total;
    // One component that reaches every line makes the whole result do so, and that is written as
    // an empty list. Storing the merged positions instead would narrow it to the lines of the
    // others.
    if (!todas_las_lineas) resultado.indices_items_afectados.assign(indices.begin(), indices.end());
    return resultado;
}

std::vector<std::vector<std::string>> MotorPromocionesService::nombres_por_item(
    const std::optional<PromocionCandidata>& aplicada, int cantidad_items) {
    std::vector<std::vector<std::string>> nombres(static_cast<std::size_t>(std::max(cantidad_items, 0)));
    if (!aplicada) return nombres;
    const auto anotar = [&](const PromocionCandidata& c) {
        // No positions means every line, so the name goes on all of them.
        if (c.indices_items_afectados.empty()) {
            for (auto& lista : nombres) lista.push_back(c.promocion.nombre);
            return;
        }
        for (int i : c.indices_items_afectados) {
            // Positions beyond the requested number of lines are ignored instead of writing
            // outside the vector.
            if (i >= 0 && i < cantidad_items) nombres[static_cast<std::size_t>(i)].push_back(c.promocion.nombre);
        }
    };
    // A stacked result is annotated through its components, so that each name lands only on the
    // lines its own promotion reached.
    if (aplicada->componentes.empty()) {
        anotar(*aplicada);
    } else {
        for (const PromocionCandidata& c : aplicada->componentes) anotar(c);
    }
    return nombres;
}

// Applies only the line conditions: client, payment method, minimum quantity and the weekday of a
// promotion without a window are not tested. The lines returned are copies, so they do not depend
// on `items` afterwards.
std::vector<VentaDetalle> MotorPromocionesService::items_alcanzados(const Promocion& promocion,
                                                                    const std::vector<VentaDetalle>& items,
                                                                    const IZonaHoraria& zona) {
    std::vector<VentaDetalle> alcanzados;
    for (const auto& [indice, item] : items_elegibles(promocion, items, std::nullopt, zona)) {
        alcanzados.push_back(*item);
    }
    return alcanzados;
}

bool MotorPromocionesService::distinto_trato_horario(const VentaDetalle& item, const VentaDetalle& otro,
                                                     FechaHoraLocal momento) const {
    // With a load time missing there is nothing to compare: two lines without one are treated
    // alike, while one with and one without count as different whatever promotions exist.
    if (!item.agregado_en || !otro.agregado_en) return item.agregado_en.has_value() != otro.agregado_en.has_value();
    // `momento` only chooses the day whose promotions are consulted; each line is judged by its
    // own load time. Promotions without a window are skipped because they cannot tell the two
    // lines apart.
    for (const Promocion& p : promociones_.listar_vigentes(dia_de(momento))) {
        if (!p.tiene_horario() || !alcanza_producto(p, *item.producto)) continue;
        if (cargado_en_ventana(p, item, std::nullopt, zona_) != cargado_en_ventana(p, otro, std::nullopt, zona_)) {
            return true;
        }
    }
    return false;
}

bool MotorPromocionesService::cambia_condicion_horaria(const VentaDetalle& item, FechaHoraLocal momento) const {
    // Must come before the comparison: the copy below always has a load time, so a line without
    // one would otherwise always be reported as changed.
    if (!item.agregado_en) return false;
    VentaDetalle ahora = item;
    // Compares the line with a copy of itself loaded at `momento`. For a window from 17:00 to
    // 19:00, a line loaded at 18:50 and units added at 19:30 differ, so the answer is true.
    ahora.agregado_en = zona_.a_utc(momento);
    return distinto_trato_horario(item, ahora, momento);
}

// --- Administration ---

namespace {

// Stops at the first rule broken, before anything is saved. A promotion may begin and end on the
// same date, priorities 0 and 100 are both accepted, and a name made only of blanks counts as
// empty.
void validar(const Promocion& p) {
    if (recortar(p.nombre).empty()) throw DatosInvalidosError("La promoción debe tener un nombre");
    if (p.fecha_desde > p.fecha_hasta) {
        throw DatosInvalidosError("La fecha de inicio no puede ser posterior a la de fin");
    }
    if (p.valor_descuento.signo() <= 0) throw DatosInvalidosError("El valor del descuento debe ser mayor a cero");
    if (p.prioridad < 0 || p.prioridad > 100) throw DatosInvalidosError("La prioridad debe estar entre 0 y 100");
    exigir_decimal(p.valor_descuento, PRECISION_MONTO, "El valor del descuento");
    exigir_decimal(p.redondeo_a, PRECISION_MONTO, "El redondeo");
    if (p.cantidad_minima) exigir_decimal(*p.cantidad_minima, PRECISION_CANTIDAD, "La cantidad mínima");
}

std::string no_existe(int64_t promocion_id) { return "La promoción " + std::to_string(promocion_id) + " no existe"; }

}  // namespace

std::vector<Promocion> MotorPromocionesService::listar_todas(const Usuario& usuario) {
    // In a transaction, so that a supervisor authorisation's record is committed.
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::PROMOCIONES_VER);
        return promociones_.listar_todas();
    });
}

Promocion MotorPromocionesService::crear(const Promocion& promocion, const Usuario& usuario) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::PROMOCIONES_GESTIONAR);
        validar(promocion);
        Promocion nueva = promocion;
        // An id brought by the caller is dropped, so creating never addresses an existing
        // promotion.
        nueva.id.reset();
        return promociones_.guardar(nueva);
    });
}

Promocion MotorPromocionesService::actualizar(const Promocion& promocion, const Usuario& usuario) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::PROMOCIONES_GESTIONAR);
        validar(promocion);
        if (!promocion.id) throw DatosInvalidosError("La promoción a actualizar no tiene id");
        // Called only for its exception: an unknown id stops the update before the save.
        cargar(*promocion.id);
        return promociones_.guardar(promocion);
    });
}

void MotorPromocionesService::activar(int64_t promocion_id, const Usuario& usuario) {
    cambiar_activo(promocion_id, usuario, true);
}

void MotorPromocionesService::desactivar(int64_t promocion_id, const Usuario& usuario) {
    cambiar_activo(promocion_id, usuario, false);
}

// Loads the stored promotion and saves it with this one field changed. The data are not validated
// again, and asking for the state it already has simply saves it once more.
void MotorPromocionesService::cambiar_activo(int64_t promocion_id, const Usuario& usuario, bool activo) {
    en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::PROMOCIONES_GESTIONAR);
        Promocion p = cargar(promocion_id);
        p.activo = activo;
        promociones_.guardar(p);
    });
}

Promocion MotorPromocionesService::duplicar(int64_t promocion_id, const Usuario& usuario) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::PROMOCIONES_GESTIONAR);
        Promocion copia = cargar(promocion_id);
        copia.id.reset();
        // The suffix is added at each call, so a copy of a copy ends in "(copia) (copia)".
        copia.nombre += " (copia)";
        copia.activo = false;
        return promociones_.guardar(copia);
    });
}

void MotorPromocionesService::eliminar(int64_t promocion_id, const Usuario& usuario) {
    en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::PROMOCIONES_GESTIONAR);
        // The use is checked in the same transaction as the deletion and before it, because
        // recorded rows refer to the promotion by id.
        if (promociones_.existe_uso(promocion_id)) {
            throw DatosInvalidosError(
                "Esta promoción ya fue aplicada en ventas — no se puede eliminar. Desactivala en su lugar para "
                "conservar el historial.");
        }
        promociones_.eliminar(promocion_id);
    });
}

Usuario MotorPromocionesService::autorizar_supervisor(const std::string& username, const std::string& password) {
    Usuario supervisor = auth_.login(username, password);
    // The guard needs a name to live until the end of the function; as an unnamed temporary it
    // would be destroyed before the permission check.
    auto sin_elevacion = autorizador_.sin_elevacion();
    autorizador_.requiere(supervisor, permisos::PROMOCIONES_AUTORIZAR_EXCEPCION);
    return supervisor;
}

// Turns a missing promotion into an error, so callers can use the result without testing it.
Promocion MotorPromocionesService::cargar(int64_t promocion_id) {
    std::optional<Promocion> p = promociones_.obtener_por_id(promocion_id);
    if (!p) throw DatosInvalidosError(no_existe(promocion_id));
    return *std::move(p);
}

// --- Record of use ---

std::vector<PromocionAplicacion> MotorPromocionesService::preparar_aplicacion(
    const Venta& venta, const std::optional<PromocionCandidata>& aplicada, const Usuario& usuario,
    const OpcionesAplicacion& opciones) {
    // These two checks come first because fila_de dereferences both ids.
    if (!venta.id) throw DatosInvalidosError("La venta debe estar persistida para auditar promociones");
    if (!usuario.id) throw DatosInvalidosError("El usuario debe estar persistido para auditar promociones");
    const InstanteUtc fecha = reloj_.ahora_utc();

    std::vector<PromocionAplicacion> filas;
    if (aplicada) {
        // A candidate without components is treated as its own single component, so both shapes
        // share the loop below. The pointers refer into `aplicada`, which stays unchanged
        // meanwhile.
        std::vector<const PromocionCandidata*> componentes;
        for (const PromocionCandidata& c : aplicada->componentes) componentes.push_back(&c);
        if (componentes.empty()) componentes.push_back(&*aplicada);
        for (const PromocionCandidata* c : componentes) {
            PromocionAplicacion fila = fila_de(venta, c->promocion, usuario, fecha);
            fila.monto_base = c->monto_base.monto();
            fila.monto_descuento = c->monto_descuento.monto();
            // The two flags are opposites for an applied promotion; an exclusion has both false
            // and is told apart by `excluida`.
            fila.aplicada_automaticamente = !opciones.manual;
            fila.cambiada_manualmente = opciones.manual;
            fila.supervisor_usuario_id = opciones.supervisor ? opciones.supervisor->id : std::nullopt;
            fila.motivo = opciones.motivo;
            filas.push_back(std::move(fila));
        }
    }
    for (const PromocionExcluida& e : opciones.excluidas) {
        if (!e.promocion.id) throw DatosInvalidosError("La promoción excluida debe estar persistida");
        PromocionAplicacion fila = fila_de(venta, e.promocion, usuario, fecha);
        // An exclusion carries zero amounts, so it adds nothing when the rows of a sale are
        // summed.
        fila.monto_base = Decimal(0);
        fila.monto_descuento = Decimal(0);
        fila.aplicada_automaticamente = false;
        fila.cambiada_manualmente = false;
        fila.excluida = true;
        fila.supervisor_usuario_id = e.autorizante ? e.autorizante->id : std::nullopt;
        fila.motivo = e.motivo;
        filas.push_back(std::move(fila));
    }
    // Checked whole before the first row is written.
    std::vector<PromocionAplicacion> escritas;
    for (const PromocionAplicacion& fila : filas) escritas.push_back(aplicaciones_.registrar(fila));
    return escritas;
}

void MotorPromocionesService::registrar_aplicacion(const Venta& venta,
                                                   const std::optional<PromocionCandidata>& aplicada,
                                                   const Usuario& usuario, const OpcionesAplicacion& opciones) {
    TransaccionAcotada tx(uow_);
    try {
        preparar_aplicacion(venta, aplicada, usuario, opciones);
        tx.commit();
    } catch (const std::exception& error) {
        try {
            tx.rollback();
        } catch (...) {  // NOLINT(bugprone-empty-catch): the first failure is the one raised
        }
        // The sale may have no id, since that is one of the errors preparar_aplicacion raises, so
        // it is tested before being written to the log.
        log_excepcion(error, "No se pudo registrar la auditoría de promociones de la venta {}",
                      venta.id ? std::to_string(*venta.id) : std::string("sin id"));
        // Raises the original error with its own type, even if the rollback failed too, so callers
        // can still catch it as what it was.
        throw;
    }
}

}  // namespace varnel
