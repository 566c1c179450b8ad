/*
 * Runs the orders of the tables and the counter, from opening to collection. An edit locks its
 * tables through `escribir`, reads the open order, changes that copy and saves it together with
 * its audit entries. The order's state steers what comes next: BORRADOR is still being loaded,
 * A_PAGAR waits for payment or reopening, PARCIALMENTE_PAGADA holds recorded payments, and ANULADA
 * ends the order. Helpers ending in `bloqueada` expect the caller to hold the lock already. Line
 * changes and collection are delegated to `venta_service_`, while `motor_` supplies the promotions
 * and the time-window checks that decide whether lines may merge.
 */
#include "services/comanda_service.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <map>
#include <utility>

#include "domain/entities/caja.h"
#include "domain/entities/forma_pago.h"
#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "log/log.h"
#include "services/facturacion_service.h"

namespace varnel {

namespace {

// The entity name under which `_guardar` files its audit entries, next to the id of the order.
constexpr const char* ENTIDAD = "venta";
constexpr const char* LINEA_NO_SELECCIONADA = "No hay ninguna línea seleccionada";
constexpr const char* MESA_CERRADA_O_EN_PAGO = "La mesa ya está cerrada o en pago";
// Counted in code points by `caracteres`, not in bytes. The message in `set_nota_mesa` spells the
// number out, so the two change together.
constexpr std::size_t MAX_NOTA_MESA = 500;
constexpr const char* MOTIVO_ANULACION = "Anulada con código de supervisor";
constexpr const char* MOTIVO_VACIADA = "Comanda vaciada — todos los ítems anulados";

// The position of the line, refused when the order has none there.
std::size_t posicion(const Venta& venta, int indice) {
    // The sign is tested first, so the cast works on a non-negative value. With 3 lines, 0 to 2
    // pass and 3 is refused; an empty order refuses every index.
    if (indice < 0 || static_cast<std::size_t>(indice) >= venta.items.size())
        throw DatosInvalidosError(LINEA_NO_SELECCIONADA);
    return static_cast<std::size_t>(indice);
}

// The trimmed text, none when blank.
std::optional<std::string> texto_o_nada(const std::optional<std::string>& texto) {
    if (!texto) return std::nullopt;
    std::string limpio = recortar(*texto);
    if (limpio.empty()) return std::nullopt;
    return limpio;
}

// Characters (code points) of UTF-8 text.
std::size_t caracteres(std::string_view texto) {
    // UTF-8 continuation bytes have the form 10xxxxxx, which the mask reduces to 0x80; skipping
    // them leaves one count per character. An "ñ" takes two bytes and counts as 1.
    return static_cast<std::size_t>(std::count_if(
        texto.begin(), texto.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An absent note and an empty one count the same, so stored empty text does not keep two lines
// apart in `agrupar_lineas`.
bool sin_nota(const VentaDetalle& linea) { return !linea.nota || linea.nota->empty(); }

Dinero suma_subtotales(const Venta& venta) {
    // Starts from zero in the discount's currency, so an order without lines still gives an amount
    // that can be compared with the discount.
    Dinero suma = Dinero::cero(venta.descuento.moneda());
    for (const VentaDetalle& linea : venta.items) suma = suma + linea.subtotal();
    return suma;
}

// A discount left above what the lines now add up to is dropped; the callers work promotions
// out again after every change.
void sin_descuento_excedido(Venta& venta) {
    // The discount goes to zero, not down to the new sum. With a discount of 300, lines falling
    // from 1000 to 200 leave no discount, while lines falling to exactly 300 keep it.
    if (venta.descuento > suma_subtotales(venta)) venta.descuento = Dinero::cero(venta.descuento.moneda());
}

// Nothing stays free of charge without a menu behind it.
void sin_incluidos_sin_menu(Venta& venta) {
    // One remaining menu is enough to keep all the marks; the number of menus is not weighed
    // against the number of included lines.
    if (venta.menus_vendidos().empty())
        for (VentaDetalle& linea : venta.items) linea.incluido_en_menu = false;
}

std::string mesa_texto(int mesa_numero) { return "La mesa " + std::to_string(mesa_numero); }

std::string estado_texto(EstadoVenta estado) { return std::string(to_string(estado)); }

// A quantity as the data base keeps it.
Decimal cantidad_guardada(const Decimal& cantidad) { return cantidad.cuantizar(3); }

// What the salon map shows of a product: its lines added up, by product id (by internal code
// for a product without one), in order of first appearance.
std::vector<ProductoEnMesa> productos_en_mesa(const Venta& venta) {
    std::vector<ProductoEnMesa> productos;
    // The first line of each entry's product; an order holds few products, so a walk finds it.
    std::vector<const Producto*> primeros;
    for (const VentaDetalle& linea : venta.items) {
        const Producto& p = *linea.producto;
        // A product with an id is matched by id alone. One without an id matches just others
        // without an id that share its internal code, so a stored and an unstored product with the
        // same code stay apart.
        const auto mismo = [&](const Producto* otro) {
            return p.id ? otro->id == p.id : !otro->id && otro->codigo_interno == p.codigo_interno;
        };
        const auto it = std::find_if(primeros.begin(), primeros.end(), mismo);
        if (it != primeros.end()) {
            // `primeros` and `productos` grow together, so a position found in one is valid in the
            // other.
            productos[static_cast<std::size_t>(it - primeros.begin())].cantidad += linea.cantidad;
            continue;
        }
        primeros.push_back(&p);
        ProductoEnMesa entrada{.nombre = p.nombre, .cantidad = linea.cantidad};
        if (!p.codigo_interno.empty()) entrada.codigos.push_back(p.codigo_interno);
        // Absent and empty barcodes are left out, so the list of codes holds no empty text.
        for (const auto* codigo : {&p.codigo_barras, &p.codigo_barras_2, &p.codigo_barras_3})
            if (*codigo && !(*codigo)->empty()) entrada.codigos.push_back(**codigo);
        productos.push_back(std::move(entrada));
    }
    return productos;
}

}  // namespace

// The clock is optional: a null pointer falls back to the service's own `reloj_sistema_`. `reloj_`
// is a reference, so a clock passed in must outlive the service.
ComandaService::ComandaService(const DependenciasComandaService& d)
    : ventas_(d.venta_repo), venta_service_(d.venta_service), caja_service_(d.caja_service),
      clientes_(d.cliente_repo), uow_(d.unit_of_work), config_(d.config), auditoria_(d.auditoria_repo),
      motor_(d.motor_promociones_service), mozos_(d.mozo_repo), comandas_(d.comanda_repo),
      usuarios_(d.usuario_repo), autorizador_(d.autorizador), formas_pago_(d.forma_pago_repo),
      cuentas_(d.cuenta_corriente_service), bloqueo_(d.bloqueo_mesas), hasher_(d.password_hasher),
      zona_(d.zona_horaria), reloj_(d.reloj ? *d.reloj : reloj_sistema_) {}

// ---- Validation, reading and saving

bool ComandaService::en_rango(int mesa_numero) const {
    // The quiet counterpart of `_validar_mesa`, accepting the same numbers: the counter whatever
    // the configuration says, and 1 up to the configured count.
    return mesa_numero == MOSTRADOR || (mesa_numero >= 1 && mesa_numero <= config_.seccion(&AppConfig::mesas)->cantidad);
}

// Throws for what `en_rango` would answer with false. With 20 tables configured, 20 passes and 21
// is refused with the count in the message.
void ComandaService::_validar_mesa(int mesa_numero) const {
    if (mesa_numero == MOSTRADOR) return;
    const int cantidad = config_.seccion(&AppConfig::mesas)->cantidad;
    if (mesa_numero < 1 || mesa_numero > cantidad) {
        throw MesaFueraDeRangoError("La mesa " + std::to_string(mesa_numero) + " no existe (hay " +
                                    std::to_string(cantidad) + " mesas).");
    }
}

std::optional<Venta> ComandaService::abierta_si_en_rango(int mesa_numero) {
    // A number out of range reads as a table without an order, where `obtener` would throw.
    if (!en_rango(mesa_numero)) return std::nullopt;
    return ventas_.obtener_comanda_abierta(mesa_numero);
}

// The start of the edits that need an existing order. It tells two refusals apart: a table that
// does not exist and a table that has nothing open.
Venta ComandaService::_traer_obligatorio(int mesa_numero) {
    _validar_mesa(mesa_numero);
    std::optional<Venta> venta = ventas_.obtener_comanda_abierta(mesa_numero);
    if (!venta) {
        throw ComandaNoEncontradaError("La mesa " + std::to_string(mesa_numero) + " no tiene una comanda abierta");
    }
    return std::move(*venta);
}

// Opens no transaction of its own, so that a move can save two orders in a single one; the caller
// must provide it. The order is saved before its audit entries because they carry the id of the
// stored order.
Venta ComandaService::_guardar(const Venta& venta, const std::vector<Auditoria>& auditorias) {
    Venta guardada = ventas_.guardar(venta);
    for (const Auditoria& a : auditorias) auditoria_.registrar(a.usuario_id, a.accion, ENTIDAD, *guardada.id, a.detalle);
    return guardada;
}

Venta ComandaService::_persistir(const Venta& venta, const std::vector<Auditoria>& auditorias) {
    // The form for a single order: the change and its audit entries are committed or undone
    // together.
    return en_transaccion(uow_, [&] { return _guardar(venta, auditorias); });
}

// The frame shared by the writing methods. The lock is held from before the order is read until
// the result is ready, so another writer of the same table cannot save between the read and the
// save. Code running inside must use the `bloqueada` helpers and not the public methods, which
// would ask for the same table's lock again.
template <class F>
decltype(auto) ComandaService::escribir(std::initializer_list<int> mesas, F&& trabajo) {
    const IBloqueoMesas::Bloqueo bloqueo = bloqueo_.bloquear(mesas);
    try {
        return std::forward<F>(trabajo)();
    } catch (...) {
        // A refusal after something was staged (a supervisor's grant, say) leaves the context
        // clean for the next operation.
        try {
            uow_.rollback();
        } catch (...) {  // NOLINT(bugprone-empty-catch): the first failure is the one to report
        }
        // The inner handler has ended by now, so this rethrows the failure of the work and not one
        // from the rollback.
        throw;
    }
}

// The clock gives UTC; promotions are judged by local time, so the time comparisons in this class
// go through this conversion.
FechaHoraLocal ComandaService::ahora_local() const { return zona_.a_local(reloj_.ahora_utc()); }

bool ComandaService::agrupar_iguales() const { return config_.seccion(&AppConfig::apariencia)->agrupar_items_iguales; }

// ---- Reads

std::vector<EstadoMesa> ComandaService::estado_salon() {
    const int cantidad = config_.seccion(&AppConfig::mesas)->cantidad;
    // `por_mesa` below keeps pointers into this vector, so it has to stay alive and unchanged
    // until the map of the room is built.
    const std::vector<Venta> abiertas = ventas_.listar_comandas_abiertas();
    // By table number; the first (oldest) order of a table, as a table's read gives it.
    std::vector<const Venta*> por_mesa(static_cast<std::size_t>(cantidad) + 1, nullptr);
    // Orders whose number lies above the configured count are passed over, which keeps the index
    // inside `por_mesa`. This happens when the count was lowered while such a table was open.
    for (const Venta& venta : abiertas) {
        const int numero = venta.mesa_numero.value_or(-1);
        if (numero >= MOSTRADOR && numero <= cantidad && !por_mesa[static_cast<std::size_t>(numero)])
            por_mesa[static_cast<std::size_t>(numero)] = &venta;
    }
    // Names are read once for the whole room instead of once per table. The full list is used, not
    // the active one, so the name does not depend on the waiter still being active.
    std::map<int64_t, std::string> mozos;
    for (Mozo& mozo : mozos_.listar_todos()) mozos.emplace(mozo.id.value_or(0), std::move(mozo.nombre));

    std::vector<EstadoMesa> salon;
    salon.reserve(por_mesa.size());
    for (int numero = MOSTRADOR; numero <= cantidad; ++numero) {
        // A free table goes out with its number and the default values of the other fields.
        EstadoMesa mesa{.numero = numero};
        if (const Venta* abierta = por_mesa[static_cast<std::size_t>(numero)]) {
            const Venta& v = *abierta;
            mesa.ocupada = true;
            mesa.total = v.calcular_total();
            // Counts lines and not units: three coffees on one line add 1. The units are in
            // `productos`.
            mesa.cantidad_items = static_cast<int>(v.items.size());
            mesa.abierta_en = v.abierta_en;
            mesa.ultima_actividad_en = v.ultima_actividad();
            mesa.total_pagado = v.total_pagado();
            mesa.cerrada = v.estado == EstadoVenta::A_PAGAR;
            mesa.mozo_id = v.mozo_id;
            if (v.mozo_id) {
                // An id without a match leaves the name unset, while `mozo_id` still reports the
                // assignment.
                if (const auto nombre = mozos.find(*v.mozo_id); nombre != mozos.end()) mesa.mozo = nombre->second;
            }
            mesa.productos = productos_en_mesa(v);
        }
        salon.push_back(std::move(mesa));
    }
    return salon;
}

std::optional<Venta> ComandaService::obtener(int mesa_numero) {
    // A wrong number throws; a valid table with nothing open gives none.
    _validar_mesa(mesa_numero);
    return ventas_.obtener_comanda_abierta(mesa_numero);
}

std::vector<Mozo> ComandaService::listar_mozos_activos() { return mozos_.listar_activos(); }

std::optional<std::string> ComandaService::nombre_mozo(std::optional<int64_t> mozo_id) {
    if (!mozo_id) return std::nullopt;
    std::optional<Mozo> mozo = mozos_.obtener_por_id(*mozo_id);
    if (!mozo) return std::nullopt;
    return std::move(mozo->nombre);
}

// Gives the refusal messages something readable when the waiter's record cannot be found.
std::string ComandaService::nombre_o_otro(std::optional<int64_t> mozo_id) {
    return nombre_mozo(mozo_id).value_or("otro mozo");
}

std::optional<Cliente> ComandaService::obtener_cliente(std::optional<int64_t> cliente_id) {
    if (!cliente_id) return std::nullopt;
    return clientes_.obtener_por_id(*cliente_id);
}

bool ComandaService::es_codigo_supervisor(std::optional<std::string_view> codigo) {
    // A missing or blank code is refused before the users are read or a hash is compared.
    if (!codigo || es_blanco(*codigo)) return false;
    return coincide_codigo_supervisor(usuarios_.listar_activos(), codigo, hasher_);
}

bool ComandaService::hay_codigo_supervisor_configurado() {
    // Lets `verificar_codigo_supervisor` tell "nobody has a code" apart from "the code is wrong".
    // An empty hash counts as not configured.
    const std::vector<Usuario> activos = usuarios_.listar_activos();
    return std::any_of(activos.begin(), activos.end(), [](const Usuario& u) {
        return u.codigo_supervisor_hash && !u.codigo_supervisor_hash->empty();
    });
}

std::optional<int64_t> ComandaService::resolver_mozo_para_mesa(int mesa_numero,
                                                               std::optional<std::string_view> codigo_mozo) {
    // None here means that no waiter applies: either the configuration does not ask for codes or
    // the order belongs to the counter.
    if (!config_.seccion(&AppConfig::mesas)->exigir_codigo_mozo || mesa_numero == MOSTRADOR) return std::nullopt;
    // A missing code becomes empty text, which `es_codigo_supervisor` refuses.
    const std::string codigo = codigo_mozo ? recortar(*codigo_mozo) : std::string();
    const std::optional<Venta> abierta = abierta_si_en_rango(mesa_numero);
    // A supervisor opens any table and never changes its waiter.
    if (es_codigo_supervisor(codigo)) return abierta ? abierta->mozo_id : std::nullopt;

    const std::optional<Mozo> mozo = mozos_.obtener_por_codigo(codigo);
    if (!mozo) throw CredencialesInvalidasError("Código de mozo o de supervisor incorrecto");
    // Applies when the open order has a waiter. For a table opened by waiter 3, the code of waiter
    // 4 is refused; a table open without a waiter accepts the code of either.
    if (abierta && abierta->mozo_id && *abierta->mozo_id != mozo->id) {
        throw CredencialesInvalidasError("Esta mesa la abrió " + nombre_o_otro(abierta->mozo_id) +
                                         " — reingresá con su código o con el de supervisor.");
    }
    // An open order keeps the assignment it has, even if that is none; the owner of the code
    // becomes the waiter of a free table.
    return abierta ? abierta->mozo_id : mozo->id;
}

void ComandaService::verificar_mozo_para_mesa(int mesa_numero, std::optional<int64_t> mozo_id) {
    const std::optional<Venta> abierta = abierta_si_en_rango(mesa_numero);
    // Compares with the table as it is now. If waiter 3 opened it, 3 passes, while 4 or no waiter
    // at all is refused. A free table and one without a waiter let the call through.
    if (abierta && abierta->mozo_id && abierta->mozo_id != mozo_id) {
        throw MesaDeOtroMozoError("Esta mesa la abrió " + nombre_o_otro(abierta->mozo_id) +
                                  " — pedile que la reingrese con su código.");
    }
}

// ---- Opening and the waiter

Venta ComandaService::abrir_o_traer_bloqueada(int mesa_numero, const Usuario& usuario,
                                              std::optional<int64_t> mozo_id) {
    _validar_mesa(mesa_numero);
    // With an order already open, `usuario` and `mozo_id` have no effect: the existing assignment
    // stands, and `reasignar_mozo` is the way to change it.
    if (std::optional<Venta> abierta = ventas_.obtener_comanda_abierta(mesa_numero)) return std::move(*abierta);
    // There may be no default customer; the order then opens without one, and
    // `_cliente_para_facturar` looks for a substitute when it is charged.
    const std::optional<Cliente> cliente = clientes_.obtener_predeterminado();
    Venta venta = venta_service_.iniciar_comanda(usuario, config_.seccion(&AppConfig::empresa)->punto_venta_default,
                                                 mesa_numero, cliente);
    // Set before the save, so the order is stored with its waiter from the start.
    venta.mozo_id = mozo_id;
    Venta guardada = _persistir(venta);
    log_info("Mesa {} abierta (comanda #{})", mesa_numero, guardada.numero);
    return guardada;
}

Venta ComandaService::abrir_o_traer(int mesa_numero, const Usuario& usuario, std::optional<int64_t> mozo_id) {
    return escribir({mesa_numero}, [&] { return abrir_o_traer_bloqueada(mesa_numero, usuario, mozo_id); });
}

Venta ComandaService::reasignar_mozo(int mesa_numero, int64_t mozo_id, const Usuario& usuario) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        const std::optional<Mozo> mozo = mozos_.obtener_por_id(mozo_id);
        if (!mozo || !mozo->activo) throw DatosInvalidosError("El mozo elegido no existe o está dado de baja.");
        // Choosing the current waiter again writes neither the order nor an audit entry.
        if (venta.mozo_id == mozo_id) return venta;
        // Kept before the assignment below overwrites it; the audit entry needs both waiters, with
        // null standing for no previous one.
        const std::optional<int64_t> anterior = venta.mozo_id;
        venta.mozo_id = mozo_id;
        Venta guardada = _persistir(
            venta, {{*usuario.id,
                     "reasignar_mozo",
                     {{"mesa", mesa_numero},
                      {"mozo_anterior", anterior ? ValorDetalle(*anterior) : ValorDetalle(nullptr)},
                      {"mozo_nuevo", mozo_id}}}});
        log_info("Mesa {} reasignada al mozo {} por {}", mesa_numero, mozo->nombre, usuario.username);
        return guardada;
    });
}

// ---- Lines

Venta ComandaService::agregar_item(int mesa_numero, const Producto& producto, const Decimal& cantidad,
                                   const Usuario& usuario, const std::optional<std::string>& nota,
                                   std::optional<int64_t> mozo_id) {
    _validar_mesa(mesa_numero);
    // Refused before the table opens: merged into a line, a negative quantity would lower it.
    if (cantidad.signo() <= 0) throw DatosInvalidosError("La cantidad debe ser mayor a cero");
    const std::optional<std::string> nota_limpia = texto_o_nada(nota);
    return escribir({mesa_numero}, [&] {
        Venta venta = abrir_o_traer_bloqueada(mesa_numero, usuario, mozo_id);
        // Decided before looking for a line to merge into, because included and charged units must
        // not share a line.
        const bool incluido = venta.corresponde_incluir(producto);
        // A unit with a note gets its own line, since the note would otherwise apply to the units
        // already there.
        if (agrupar_iguales() && !nota_limpia) {
            const std::optional<std::size_t> i = venta.indice_agrupable(producto, incluido);
            // When the time condition has changed since the line was loaded, control falls through
            // to a new line, so old and new units can be priced by their own promotion terms.
            if (i && !motor_.cambia_condicion_horaria(venta.items[*i], ahora_local())) {
                // Takes the resulting quantity, not the increase: 2 on the line plus 1 added is
                // passed as 3.
                venta_service_.actualizar_cantidad_item(venta, *i, venta.items[*i].cantidad + cantidad, usuario);
                return _persistir(venta);
            }
        }
        venta_service_.agregar_item(venta, producto, cantidad, usuario);
        // Relies on `venta_service_` appending the new line at the end. The flag and the note are
        // then set on that line before the one save.
        VentaDetalle& nueva = venta.items.back();
        nueva.incluido_en_menu = incluido;
        if (nota_limpia) nueva.nota = nota_limpia;
        return _persistir(venta);
    });
}

Venta ComandaService::actualizar_cantidad_item(int mesa_numero, int indice, const Decimal& cantidad,
                                               const Usuario& usuario) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        const std::size_t i = posicion(venta, indice);
        // A copy, not a reference: adding a line may reallocate the vector, and the comparisons
        // below need the values from before the change.
        const VentaDetalle linea = venta.items[i];
        std::vector<Auditoria> auditorias;
        // Only an increase can split the line. Going from 2 to 5 across the edge of a time window
        // leaves the old line at 2 and adds one of 3; going from 5 to 2 edits the line in place.
        if (cantidad > linea.cantidad && motor_.cambia_condicion_horaria(linea, ahora_local())) {
            // The units added now fall on the other side of a promotion's time window: they go
            // on a line of their own, on the same terms as the old one.
            venta_service_.agregar_item(venta, *linea.producto, cantidad - linea.cantidad, usuario);
            VentaDetalle& nueva = venta.items.back();
            nueva.precio_unitario = linea.precio_unitario;
            nueva.incluido_en_menu = linea.incluido_en_menu;
            nueva.descuento_pct = linea.descuento_pct;
        } else {
            venta_service_.actualizar_cantidad_item(venta, i, cantidad, usuario);
            VentaDetalle& editada = venta.items[i];
            // The comparison uses the line as the sale service left it, so an included line whose
            // quantity did not really change leaves no audit entry.
            if (linea.incluido_en_menu && editada.cantidad != linea.cantidad) {
                auditorias.push_back({*usuario.id,
                                      "consumo_incluido_cantidad",
                                      {{"mesa", mesa_numero},
                                       {"producto", linea.producto->nombre},
                                       {"valor_referencia_unitario", linea.precio_unitario.monto()},
                                       {"cantidad_original", cantidad_guardada(linea.cantidad)},
                                       {"cantidad_corregida", cantidad_guardada(editada.cantidad)}}});
            }
            // The sent quantity may not exceed what is on the line. With 4 units sent and the
            // quantity lowered to 2, it becomes 2; left at 4, the amount still to send would come
            // out negative.
            if (editada.cantidad_enviada > editada.cantidad) editada.cantidad_enviada = editada.cantidad;
        }
        sin_descuento_excedido(venta);
        return _persistir(venta, auditorias);
    });
}

Venta ComandaService::quitar_item(int mesa_numero, int indice, const Usuario& usuario,
                                  const std::optional<std::string>& codigo_supervisor, bool exigir_permiso) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        const std::size_t i = posicion(venta, indice);
        // Copied because the line is gone after the removal, while the audit entry still needs its
        // product, price and quantity.
        const VentaDetalle linea = venta.items[i];
        // A line that reached the kitchen is an annulment: always the supervisor's code.
        const bool enviada = linea.cantidad_enviada.signo() > 0;
        if (enviada && !es_codigo_supervisor(codigo_supervisor))
            throw CredencialesInvalidasError("Código de supervisor incorrecto");
        // For a sent line the supervisor's code checked above takes the place of the permission;
        // for one not sent, the caller's `exigir_permiso` decides.
        venta_service_.quitar_item(venta, i, usuario, codigo_supervisor, false, exigir_permiso && !enviada);

        std::vector<Auditoria> auditorias;
        if (linea.incluido_en_menu) {
            auditorias.push_back({*usuario.id,
                                  "consumo_incluido_eliminado",
                                  {{"mesa", mesa_numero},
                                   {"producto", linea.producto->nombre},
                                   {"valor_referencia_unitario", linea.precio_unitario.monto()},
                                   {"cantidad_original", cantidad_guardada(linea.cantidad)},
                                   {"cantidad_corregida", "0"}}});
        }
        // If the removed line was the last menu, the lines it covered are charged again. This
        // comes before the discount check so that the discount is compared with the sum that
        // includes them; in the reverse order a valid discount could be dropped.
        sin_incluidos_sin_menu(venta);
        sin_descuento_excedido(venta);
        return _persistir(venta, auditorias);
    });
}

// ---- Notes, customer, menus

Venta ComandaService::set_nota_item(int mesa_numero, int indice, const std::optional<std::string>& nota) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        // A line's note is fixed once the table leaves BORRADOR. The table's own note has no such
        // condition in `set_nota_mesa`.
        if (venta.estado != EstadoVenta::BORRADOR) throw ComprobanteInvalidoError(MESA_CERRADA_O_EN_PAGO);
        venta.items[posicion(venta, indice)].nota = texto_o_nada(nota);
        return _persistir(venta);
    });
}

Venta ComandaService::set_nota_mesa(int mesa_numero, const std::optional<std::string>& nota) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        std::optional<std::string> limpia = texto_o_nada(nota);
        // Measured after trimming, so outer blanks do not count: 500 characters pass and 501 are
        // refused.
        if (limpia && caracteres(*limpia) > MAX_NOTA_MESA)
            throw ComprobanteInvalidoError("La nota de la mesa puede tener hasta 500 caracteres");
        venta.nota_mesa = std::move(limpia);
        return _persistir(venta);
    });
}

Venta ComandaService::set_cliente(int mesa_numero, std::optional<int64_t> cliente_id) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        // Looks at the payments and not at the state, so a closed table on which nothing has been
        // paid can still be given a customer.
        if (!venta.pagos.empty()) throw ComprobanteInvalidoError(MESA_CERRADA_O_EN_PAGO);
        // No id skips the lookup and takes the customer off the order.
        if (cliente_id && !clientes_.obtener_por_id(*cliente_id))
            throw RegistroNoEncontradoError("El cliente " + std::to_string(*cliente_id) + " no existe");
        venta.cliente_id = cliente_id;
        return _persistir(venta);
    });
}

Venta ComandaService::marcar_incluido_en_menu(int mesa_numero, int indice, bool incluido, const Usuario& usuario) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        if (venta.estado != EstadoVenta::BORRADOR) throw ComprobanteInvalidoError(MESA_CERRADA_O_EN_PAGO);
        const std::size_t i = posicion(venta, indice);
        // These conditions apply to marking. Taking the mark off needs neither a menu on the table
        // nor a check of the product.
        if (incluido) {
            if (venta.items[i].producto->es_menu) throw DatosInvalidosError("Un menú no puede ser consumo incluido");
            if (venta.menus_vendidos().empty()) {
                throw DatosInvalidosError(
                    "Para marcar un consumo como incluido la mesa tiene que tener un menú vendido");
            }
        }
        VentaDetalle& linea = venta.items[i];
        // Asking for the state the line already has writes nothing and leaves no audit entry.
        if (linea.incluido_en_menu == incluido) return venta;
        linea.incluido_en_menu = incluido;
        // The line's own discount is lost for good: taking the mark off later does not bring the
        // percentage back.
        if (incluido) linea.descuento_pct = Decimal(0);
        // An included line no longer adds to the sum, which can leave the general discount above
        // it.
        sin_descuento_excedido(venta);
        // The change and its record commit together.
        return _persistir(venta, {{*usuario.id,
                                   incluido ? "consumo_incluido_menu" : "consumo_adicional_menu",
                                   {{"mesa", mesa_numero},
                                    {"producto", linea.producto->nombre},
                                    {"cantidad", cantidad_guardada(linea.cantidad)},
                                    {"valor_referencia", linea.subtotal_referencia().monto()}}}});
    });
}

// ---- Grouping

std::optional<Venta> ComandaService::agrupar_lineas(int mesa_numero) {
    // With grouping switched off it returns none without taking the lock or reading the table.
    if (!agrupar_iguales()) return std::nullopt;
    return escribir({mesa_numero}, [&]() -> std::optional<Venta> {
        std::optional<Venta> venta = abierta_si_en_rango(mesa_numero);
        // A table without an order gives none, and an order past BORRADOR comes back as it is, so
        // its lines stay as they were when it was closed.
        if (!venta || venta->estado != EstadoVenta::BORRADOR) return venta;
        // Read once, so all the pairs are judged at the same moment even if a time window ends
        // during the loop.
        const FechaHoraLocal ahora = ahora_local();
        // Two lines join when nothing would be lost by it: same stored product, not sold by
        // weight, same price and menu mark, no discount, no note, no table of origin, and the same
        // treatment by the time-based promotions. A difference in one of these keeps them apart.
        const auto se_unen = [&](const VentaDetalle& a, const VentaDetalle& b) {
            return a.producto->id && a.producto->id == b.producto->id && !a.producto->es_pesable &&
                   a.incluido_en_menu == b.incluido_en_menu && a.precio_unitario == b.precio_unitario &&
                   a.descuento_pct.es_cero() && b.descuento_pct.es_cero() && sin_nota(a) && sin_nota(b) &&
                   !a.mesa_origen && !b.mesa_origen && !motor_.distinto_trato_horario(a, b, ahora);
        };
        std::vector<VentaDetalle> quedan;
        bool unidas = false;
        for (const VentaDetalle& linea : venta->items) {
            // Searches the lines kept so far, so a repeated line is added to its first appearance
            // and the order is preserved. Coffee 2, water 1, coffee 1 becomes coffee 3, water 1.
            const auto destino = std::find_if(quedan.begin(), quedan.end(),
                                              [&](const VentaDetalle& k) { return se_unen(k, linea); });
            if (destino == quedan.end()) {
                quedan.push_back(linea);
                continue;
            }
            // Sent quantities add up too, so nothing goes to the kitchen twice.
            destino->cantidad += linea.cantidad;
            destino->cantidad_enviada += linea.cantidad_enviada;
            unidas = true;
        }
        // Without a merge the order is returned as read and nothing is written.
        if (!unidas) return venta;
        venta->items = std::move(quedan);
        sin_descuento_excedido(*venta);
        return _persistir(*venta);
    });
}

// ---- Promotions and discounts

std::vector<PromocionCandidata> ComandaService::evaluar(const Venta& venta,
                                                        std::optional<std::vector<int64_t>> forma_pago_ids,
                                                        bool pagos_reales) {
    // In this mode the list passed on may be empty but is not absent. Otherwise the argument goes
    // to `motor_` as it came, including none.
    if (pagos_reales) {
        // The methods already used count as real payments too.
        std::vector<int64_t> ids;
        for (const Pago& p : venta.pagos) ids.push_back(p.forma_pago_id);
        if (forma_pago_ids) ids.insert(ids.end(), forma_pago_ids->begin(), forma_pago_ids->end());
        forma_pago_ids = std::move(ids);
    }
    return motor_.evaluar(venta.items, obtener_cliente(venta.cliente_id), forma_pago_ids, ahora_local(),
                          pagos_reales);
}

std::vector<PromocionCandidata> ComandaService::evaluar_candidatas_promocion(
    int mesa_numero, const std::optional<std::vector<int64_t>>& forma_pago_ids, bool pagos_reales) {
    // Evaluates a fresh read of the order and stores nothing, so it takes no lock.
    return evaluar(_traer_obligatorio(mesa_numero), forma_pago_ids, pagos_reales);
}

std::optional<PromocionCandidata> ComandaService::aplicar_mejor_promocion(
    int mesa_numero, const std::optional<std::vector<int64_t>>& forma_pago_ids) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        std::optional<PromocionCandidata> mejor =
            MotorPromocionesService::seleccionar_mejor(evaluar(venta, forma_pago_ids, false));
        // Without a candidate the discount becomes zero, which withdraws a promotion that no
        // longer applies. A discount set through `fijar_descuento` is replaced in the same way.
        const Dinero descuento = mejor ? mejor->monto_descuento : Dinero::cero(venta.descuento.moneda());
        // Called after every change from the phones: an unchanged discount is not written again.
        if (descuento != venta.descuento) {
            venta.descuento = descuento;
            _persistir(venta);
        }
        return mejor;
    });
}

ResultadoDescuentoGeneral ComandaService::calcular_descuento_manual(int mesa_numero, const Decimal& valor,
                                                                    const Usuario& usuario, bool por_monto) {
    // Only calculates: the order read here is not saved. Storing the result is a separate step,
    // done by `fijar_descuento`.
    const Venta venta = _traer_obligatorio(mesa_numero);
    const std::optional<Cliente> cliente = obtener_cliente(venta.cliente_id);
    // `por_monto` decides how `valor` is read: 10 is an amount of 10 when it is true and 10
    // percent when it is false.
    return por_monto ? venta_service_.calcular_descuento_general_por_monto(venta, valor, cliente, usuario)
                     : venta_service_.calcular_descuento_general(venta, valor, cliente, usuario);
}

ResultadoDescuentoGeneral ComandaService::aplicar_descuento_item(int mesa_numero, int indice, const Decimal& porcentaje,
                                                                 const Usuario& usuario) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        const std::size_t i = posicion(venta, indice);
        // The service changes the line inside `venta`, which is why the order is checked and saved
        // afterwards although the result returned is a separate object.
        ResultadoDescuentoGeneral resultado =
            venta_service_.aplicar_descuento_item(venta, i, porcentaje, obtener_cliente(venta.cliente_id), usuario);
        sin_descuento_excedido(venta);
        _persistir(venta);
        return resultado;
    });
}

Venta ComandaService::fijar_descuento(int mesa_numero, const Dinero& descuento) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        // Replaces the previous discount and does not add to it: 200 set after 300 leaves 200.
        venta.descuento = descuento;
        return _persistir(venta);
    });
}

// ---- Discarding an empty order

bool ComandaService::descartar_bloqueada(int mesa_numero) {
    // Returns true when the table ends up without an open order. Orders with lines, payments or a
    // table note stay, and so do those past BORRADOR; the caller must hold the table's lock.
    _validar_mesa(mesa_numero);
    std::optional<Venta> venta = ventas_.obtener_comanda_abierta(mesa_numero);
    // Only an order still being loaded goes: a closed one keeps its row.
    if (!venta || venta->estado != EstadoVenta::BORRADOR || !venta->items.empty() || !venta->pagos.empty() ||
        venta->nota_mesa)
        return false;
    if (!comandas_.listar_por_venta(*venta->id).empty()) {
        // Its kitchen tickets reference the row.
        venta->estado = EstadoVenta::ANULADA;
        venta->motivo_anulacion = MOTIVO_VACIADA;
        _persistir(*venta);
        log_info("Mesa {} — comanda #{} quedó vacía tras anular ítems ya enviados; se anula", mesa_numero,
                 venta->numero);
        return true;
    }
    // Without kitchen tickets nothing needs the row, so it is deleted instead of annulled.
    en_transaccion(uow_, [&] { ventas_.eliminar_comanda(*venta->id); });
    log_info("Mesa {} cerrada sin cargar nada — comanda descartada", mesa_numero);
    return true;
}

bool ComandaService::descartar_si_vacia(int mesa_numero) {
    return escribir({mesa_numero}, [&] { return descartar_bloqueada(mesa_numero); });
}

// ---- Moves

Venta ComandaService::origen_de_traslado(int origen, int destino) {
    _validar_mesa(origen);
    _validar_mesa(destino);
    // Refused before anything is read: with the same table on both sides, the move would work on
    // two separate copies of one order and the second save would overwrite the first.
    if (origen == destino)
        throw ComprobanteInvalidoError("La mesa de origen y la de destino no pueden ser la misma");
    Venta venta = _traer_obligatorio(origen);
    // A closed or partly paid table has figures the customer may already have been asked to pay,
    // so its lines stay where they are.
    if (venta.estado != EstadoVenta::BORRADOR)
        throw ComprobanteInvalidoError(mesa_texto(origen) + " está " + estado_texto(venta.estado) +
                                       " — no se puede trasladar");
    return venta;
}

Venta ComandaService::destino_de_traslado(int destino, const Usuario& usuario, std::optional<int64_t> mozo_id) {
    // A free destination is opened here and inherits the waiter of the origin; an occupied one
    // keeps its own. The opening is committed at once, so the callers finish their checks on the
    // origin first.
    Venta venta = abrir_o_traer_bloqueada(destino, usuario, mozo_id);
    if (venta.estado != EstadoVenta::BORRADOR)
        throw ComprobanteInvalidoError(mesa_texto(destino) + " está " + estado_texto(venta.estado) +
                                       " — no puede recibir un traslado");
    return venta;
}

Venta ComandaService::trasladar_mesa(int origen, int destino, const Usuario& usuario) {
    return escribir({origen, destino}, [&] {
        Venta de = origen_de_traslado(origen, destino);
        if (de.items.empty()) throw ComprobanteInvalidoError(mesa_texto(origen) + " no tiene ítems para trasladar");
        Venta a = destino_de_traslado(destino, usuario, de.mozo_id);

        // Taken now because the list is emptied below, and both the audit entry and the log need
        // the count.
        const std::size_t movidas = de.items.size();
        for (VentaDetalle& linea : de.items) {
            // Without an id the line is stored as a new one of the destination order instead of
            // pointing at the row it had in the origin.
            linea.id.reset();
            // Keeps the last table alone: a line moved from 3 to 5 and then to 8 ends up with 5.
            // The mark also keeps the line out of `agrupar_lineas`.
            linea.mesa_origen = origen;
            a.items.push_back(std::move(linea));
        }
        // Looks at the destination after the lines have arrived, so included items stay free if
        // their menu travelled with them or the table already had one; otherwise they are charged.
        sin_incluidos_sin_menu(a);
        de.items.clear();
        // The general discount does not travel. It belonged to lines that are gone, and the
        // destination keeps the discount it had.
        de.descuento = Dinero::cero(de.descuento.moneda());

        // Both orders are saved in one transaction, so a failure in between cannot leave the lines
        // on both tables or on neither.
        Venta guardada = en_transaccion(uow_, [&] {
            _guardar(de);
            return _guardar(a, {{*usuario.id,
                                 "trasladar_mesa",
                                 {{"mesa_origen", origen},
                                  {"mesa_destino", destino},
                                  {"items", static_cast<int64_t>(movidas)}}}});
        });
        // Runs after the commit because it reads the stored order, which must already be empty. An
        // origin with a table note is kept open.
        descartar_bloqueada(origen);
        log_info("Mesa {} trasladada a mesa {} por {} ({} ítem(s))", origen, destino, usuario.username, movidas);
        return guardada;
    });
}

std::optional<Venta> ComandaService::trasladar_items(int origen, int destino,
                                                     const std::map<int, Decimal>& cantidades,
                                                     const Usuario& usuario) {
    return escribir({origen, destino}, [&]() -> std::optional<Venta> {
        Venta de = origen_de_traslado(origen, destino);
        if (cantidades.empty()) throw ComprobanteInvalidoError("Elegí al menos un ítem para trasladar");
        // Quantities as they will be stored, so that what stays and what travels add up.
        std::map<std::size_t, Decimal> elegidas;
        // The whole selection is checked before the first line is touched, so one bad entry
        // refuses the move as a whole.
        for (const auto& [indice, cantidad] : cantidades) {
            if (indice < 0 || static_cast<std::size_t>(indice) >= de.items.size()) {
                throw ComprobanteInvalidoError(mesa_texto(origen) + " no tiene un ítem en la posición " +
                                               std::to_string(indice));
            }
            const std::size_t i = static_cast<std::size_t>(indice);
            // Compared after the rounding, so a quantity that becomes zero at three decimals is
            // refused like a zero typed in.
            const Decimal q = cantidad_guardada(cantidad);
            if (q.signo() <= 0 || q > de.items[i].cantidad) {
                throw ComprobanteInvalidoError(
                    "La cantidad a trasladar debe ser mayor a cero y no superar la del ítem");
            }
            elegidas.emplace(i, q);
        }
        // Comes after the checks on the quantities: opening a free table is committed on its own,
        // and a later refusal would leave that table open.
        Venta a = destino_de_traslado(destino, usuario, de.mozo_id);

        std::vector<VentaDetalle> quedan;
        for (std::size_t i = 0; i < de.items.size(); ++i) {
            VentaDetalle& linea = de.items[i];
            const auto elegida = elegidas.find(i);
            if (elegida == elegidas.end()) {
                quedan.push_back(std::move(linea));
                continue;
            }
            const Decimal& q = elegida->second;
            // What reached the kitchen travels first: nothing is printed again at the destination.
            const Decimal enviada = std::min(linea.cantidad_enviada, q);
            // Example: a line of 5 with 3 sent, moving 2, sends off 2 units marked as sent and
            // leaves 3 with 1 sent. Moving 4 sends off 3 as sent and 1 pending, and leaves 1
            // pending.
            VentaDetalle copia = linea;
            copia.id.reset();
            copia.cantidad = q;
            copia.cantidad_enviada = enviada;
            copia.mesa_origen = origen;
            a.items.push_back(std::move(copia));
            // The part that stays keeps the original line with its id. When the whole quantity
            // moves, the line is simply not carried over to `quedan`.
            if (q < linea.cantidad) {
                linea.cantidad -= q;
                linea.cantidad_enviada -= enviada;
                quedan.push_back(std::move(linea));
            }
        }
        de.items = std::move(quedan);
        // Both sides need it: the menu may have left the origin while its included items stayed,
        // or the items may have arrived at a table without a menu.
        sin_incluidos_sin_menu(de);
        sin_incluidos_sin_menu(a);
        // Just the origin is checked, since it is the one that lost lines. This follows the
        // release of included lines, so the sum already counts them as charged.
        sin_descuento_excedido(de);

        Venta queda = en_transaccion(uow_, [&] {
            Venta origen_guardado = _guardar(de);
            _guardar(a, {{*usuario.id,
                          "trasladar_items",
                          {{"mesa_origen", origen},
                           {"mesa_destino", destino},
                           {"items", static_cast<int64_t>(elegidas.size())}}}});
            return origen_guardado;
        });
        log_info("Mesa {} — {} ítem(s) trasladado(s) a mesa {} por {}", origen, elegidas.size(), destino,
                 usuario.username);
        // None tells the caller that the origin has no open order left. An origin emptied of lines
        // but carrying a table note is returned as it was saved.
        if (descartar_bloqueada(origen)) return std::nullopt;
        return queda;
    });
}

// ---- Closing, reopening, annulment

Venta ComandaService::cerrar_mesa(int mesa_numero, const Usuario& usuario) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        if (venta.items.empty())
            throw ComprobanteInvalidoError("Cargá al menos un producto antes de cerrar la mesa");
        // A second close is refused, and so is closing a table with partial payments, which would
        // otherwise go back to A_PAGAR and lose its state.
        if (venta.estado != EstadoVenta::BORRADOR) throw ComprobanteInvalidoError(MESA_CERRADA_O_EN_PAGO);
        venta.estado = EstadoVenta::A_PAGAR;
        Venta guardada = _persistir(venta);
        log_info("Mesa {} cerrada por {} — pasa a 'A pagar' (comanda #{})", mesa_numero, usuario.username,
                 guardada.numero);
        return guardada;
    });
}

void ComandaService::verificar_codigo_supervisor(std::string_view codigo) {
    // The configuration is checked first, so that an installation without codes gets a message
    // saying where to set one instead of "incorrect".
    if (!hay_codigo_supervisor_configurado()) {
        throw CredencialesInvalidasError(
            "No hay ningún usuario con código de supervisor configurado — cargalo en Usuarios.");
    }
    if (!es_codigo_supervisor(codigo)) throw CredencialesInvalidasError("Código de supervisor incorrecto");
}

Venta ComandaService::reabrir_mesa(int mesa_numero, std::string_view codigo_supervisor, const Usuario& usuario) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        // A table with partial payments is in another state and cannot be reopened, so its lines
        // do not change under payments already taken.
        if (venta.estado != EstadoVenta::A_PAGAR)
            throw ComprobanteInvalidoError("Solo se puede reabrir una mesa que esté en 'A pagar'");
        verificar_codigo_supervisor(codigo_supervisor);
        venta.estado = EstadoVenta::BORRADOR;
        // The change and its record commit together.
        Venta guardada = _persistir(venta, {{*usuario.id, "reabrir_mesa", {{"mesa", mesa_numero}}}});
        log_info("Mesa {} reabierta por {} — vuelve a 'Ocupada' (comanda #{})", mesa_numero, usuario.username,
                 guardada.numero);
        return guardada;
    });
}

void ComandaService::anular_comanda(int mesa_numero, std::string_view codigo_supervisor, const Usuario& cajero) {
    escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        verificar_codigo_supervisor(codigo_supervisor);
        // Annulling would close the order while money already received remains recorded on it, so
        // the payments have to be dealt with first.
        if (!venta.pagos.empty()) {
            throw ComprobanteInvalidoError(
                "La mesa tiene pagos parciales cargados — cobrala o gestioná la devolución antes de anular.");
        }
        // The row stays with its lines and a reason, unlike an empty order, which
        // `descartar_bloqueada` may delete.
        venta.estado = EstadoVenta::ANULADA;
        venta.motivo_anulacion = MOTIVO_ANULACION;
        const Venta guardada = _persistir(
            venta, {{*cajero.id, "anular_comanda", {{"mesa", mesa_numero}, {"cajero_id", *cajero.id}}}});
        log_info("Mesa {} — comanda #{} anulada con código de supervisor por {}", mesa_numero, guardada.numero,
                 cajero.username);
    });
}

// ---- Charging

std::optional<Cliente> ComandaService::_cliente_para_facturar(const Venta& venta) {
    // An id whose customer cannot be found is treated like no customer: the search goes on with
    // the system final consumer among the active ones, and ends in none if that is missing too.
    if (std::optional<Cliente> cliente = obtener_cliente(venta.cliente_id)) return cliente;
    for (Cliente& cliente : clientes_.listar_activos())
        if (cliente.es_consumidor_final_sistema()) return std::move(cliente);
    return std::nullopt;
}

void ComandaService::_fijar_comprobante(Venta& venta) {
    // With invoicing switched off the order keeps the receipt type it already has.
    if (!config_.seccion(&AppConfig::facturacion)->habilitada) return;
    const std::optional<Cliente> cliente = _cliente_para_facturar(venta);
    // The customer chosen for the receipt is written onto an order that had none, so the sale and
    // its receipt name the same one.
    if (cliente && !venta.cliente_id) venta.cliente_id = cliente->id;
    venta.tipo_comprobante = comprobante_por_defecto(config_.seccion(&AppConfig::empresa)->condicion_iva, cliente);
    log_info("Mesa {}: comprobante {} (cliente: {})", venta.mesa_numero.value_or(MOSTRADOR),
             to_string(venta.tipo_comprobante), cliente ? cliente->razon_social : std::string("sin cliente"));
}

std::optional<TipoComprobante> ComandaService::comprobante_previsto(int mesa_numero) {
    // Works out the same answer as `_fijar_comprobante` without changing the order, so the two
    // have to be kept in step. None means invoicing is off or the table has no open order.
    if (!config_.seccion(&AppConfig::facturacion)->habilitada) return std::nullopt;
    const std::optional<Venta> venta = obtener(mesa_numero);
    if (!venta) return std::nullopt;
    return comprobante_por_defecto(config_.seccion(&AppConfig::empresa)->condicion_iva,
                                   _cliente_para_facturar(*venta));
}

Caja ComandaService::caja_para_cobrar() {
    // The register open now, whatever was open when the table opened.
    std::optional<Caja> caja = caja_service_.obtener_caja_abierta();
    if (!caja) throw CajaCerradaError("No hay una caja abierta para cobrar la mesa");
    return std::move(*caja);
}

ResultadoCobro ComandaService::liquidar(Venta& venta, const Caja& caja, const std::vector<Pago>& pagos,
                                        const Usuario& usuario, const PromocionesDelCobro& promociones) {
    // Replaces a register noted by an earlier partial payment: the sale belongs to the one open
    // when it is settled.
    venta.caja_id = caja.id();
    _fijar_comprobante(venta);
    // The lambda passes on the sale it receives from `venta_service_`, not the local `venta`. It
    // captures by reference, so it is valid during this call and no longer.
    return venta_service_.cobrar(venta, caja, usuario, pagos, [&](const Venta& guardada) {
        motor_.preparar_aplicacion(guardada, promociones.aplicada, usuario, promociones.opciones);
    });
}

ResultadoCobro ComandaService::cobrar(int mesa_numero, const std::vector<Pago>& pagos, const Usuario& usuario,
                                      const PromocionesDelCobro& promociones) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        const Caja caja = caja_para_cobrar();
        // Validated against the whole total and invoiced once, with what was paid before.
        std::vector<Pago> todos = venta.pagos;
        // With a total of 1000 and 400 paid before, a payment of 600 is handed on as the list 400
        // and 600, which covers the total; 600 by itself would fall short.
        todos.insert(todos.end(), pagos.begin(), pagos.end());
        return liquidar(venta, caja, todos, usuario, promociones);
    });
}

void ComandaService::verificar_cuenta_corriente(const Venta& venta, const std::vector<Pago>& pagos) {
    // Adds up the whole list received, earlier payments included: 300 on account before and 200
    // now are checked as 500, not as 200.
    Dinero a_cuenta = Dinero::cero(venta.descuento.moneda());
    for (const Pago& p : pagos) {
        const std::optional<FormaPago> forma = formas_pago_.obtener_por_id(p.forma_pago_id);
        if (forma && forma->tipo == tipo_forma_pago::CUENTA_CORRIENTE) a_cuenta = a_cuenta + p.monto;
    }
    // Without a part on account no customer is needed, so an anonymous table can be paid in parts
    // by other methods.
    if (a_cuenta.monto().signo() <= 0) return;
    // Once recorded, a payment stays until the table is settled: one the collection would refuse
    // would leave the table neither payable nor annullable.
    const std::optional<Cliente> cliente = obtener_cliente(venta.cliente_id);
    // Tells an order without a customer apart from one whose customer id leads nowhere.
    if (!venta.cliente_id) throw ComprobanteInvalidoError("No se puede vender a cuenta corriente sin asignar un cliente");
    if (!cliente) throw ComprobanteInvalidoError("El cliente de la venta no existe");
    cuentas_.verificar_limite(*cliente, a_cuenta);
}

ResultadoCobroParcial ComandaService::cobrar_parcial(int mesa_numero, const Pago& pago, const Usuario& usuario,
                                                     const PromocionesDelCobro& promociones) {
    return escribir({mesa_numero}, [&] {
        // Required here because the branch that merely records a payment does not go through the
        // collection of `venta_service_`.
        autorizador_.requiere(usuario, permisos::VENTAS_COBRAR);
        Venta venta = _traer_obligatorio(mesa_numero);
        const Caja caja = caja_para_cobrar();
        if (pago.monto.monto().signo() <= 0) throw DatosInvalidosError("El monto del pago debe ser mayor a cero");
        const Dinero total = venta.calcular_total();
        std::vector<Pago> todos = venta.pagos;
        todos.push_back(pago);
        // Example with a total of 1000 and 600 already paid: 400 or 500 settles the table, while
        // 300 is recorded and leaves 100 pending. Change can arise in the settling branch alone,
        // since a partial payment stays below the balance.
        if (venta.total_pagado() + pago.monto >= total) {
            ResultadoCobro cobro = liquidar(venta, caja, todos, usuario, promociones);
            return ResultadoCobroParcial{.venta = std::move(cobro.venta),
                                         .saldada = true,
                                         .saldo_pendiente = Dinero::cero(total.moneda()),
                                         .vuelto = cobro.vuelto};
        }
        // Only recorded: cash, stock and the customer's account move when the table is settled.
        verificar_cuenta_corriente(venta, todos);
        venta.pagos = std::move(todos);
        venta.estado = EstadoVenta::PARCIALMENTE_PAGADA;
        // Notes the register that took this payment; `liquidar` sets it again when the table is
        // settled.
        venta.caja_id = caja.id();
        Venta guardada = _persistir(venta);
        // The stored order already includes this payment, so the balance is what remains after it.
        const Dinero saldo = total - guardada.total_pagado();
        log_info("Mesa {} — pago parcial {} (saldo {})", mesa_numero, pago.monto.to_string(), saldo.to_string());
        return ResultadoCobroParcial{.venta = std::move(guardada),
                                     .saldada = false,
                                     .saldo_pendiente = saldo,
                                     .vuelto = Dinero::cero(total.moneda())};
    });
}

}  // namespace varnel
