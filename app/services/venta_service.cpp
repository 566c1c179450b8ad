/*
 * Carries a sale from a draft in memory to its collection, and later to its annulment or its
 * conversion into an invoice. Draft operations change the caller's Venta without saving it, though
 * removing lines does commit audit records. Discounts above the lowest cap of user, customer and
 * products are cut down to it instead of being refused. Collection checks amounts, limits and
 * payments first, then saves the sale and moves stock, cash and customer account in one
 * transaction. Annulment reverses those movements from the saved sale, whose payments were stored
 * without the change.
 */
#include "services/venta_service.h"

#include <map>
#include <utility>

#include "domain/entities/auditoria.h"
#include "domain/entities/forma_pago.h"
#include "domain/exceptions/errores.h"
#include "domain/value_objects/precision_numerica.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "log/log.h"

namespace varnel {

namespace {

const Decimal CIEN(100);
// Turns a percentage into a factor by multiplying, so 15 becomes 0.15 with no division.
const Decimal CENTESIMO("0.01");
// From this total on, an invoice must name a customer with a document.
const Dinero MONTO_IDENTIFICACION_OBLIGATORIA(10000000);

constexpr const char* LINEA_NO_SELECCIONADA = "No hay ninguna línea seleccionada";

// The figures a cap comes from, in the order that breaks ties.
struct Tope {
    Decimal porcentaje;
    // Says whose cap it is, in words; it becomes motivo_recorte when a discount is cut.
    std::string motivo;
};

Tope tope_usuario(const Usuario& u) { return {u.tope_descuento, "el usuario '" + u.nombre_completo + "'"}; }
Tope tope_cliente(const Cliente& c) { return {c.tope_descuento, "el cliente '" + c.razon_social + "'"}; }
Tope tope_producto(const Producto& p) { return {p.tope_descuento, "el producto '" + p.nombre + "'"}; }

// The lowest candidate; the first of equal ones names the reason.
Tope menor(const std::vector<Tope>& candidatos) {
    // The list must not be empty, because front() on an empty vector is undefined. Callers always
    // put the user's cap in first.
    const Tope* elegido = &candidatos.front();
    for (const Tope& t : candidatos)
        if (t.porcentaje < elegido->porcentaje) elegido = &t;
    return *elegido;
}

// The user's cap always counts, the customer's only when there is one, and the products add just
// their lowest. With user 15, customer 10 and products 20 and 10 the result is 10, and the
// customer is named because it was added before the product.
Tope tope_general(const Venta& venta, const std::optional<Cliente>& cliente, const Usuario& usuario) {
    std::vector<Tope> candidatos{tope_usuario(usuario)};
    if (cliente) candidatos.push_back(tope_cliente(*cliente));
    const VentaDetalle* restrictiva = nullptr;
    for (const VentaDetalle& linea : venta.items)
        if (!restrictiva || linea.producto->tope_descuento < restrictiva->producto->tope_descuento) restrictiva = &linea;
    if (restrictiva) candidatos.push_back(tope_producto(*restrictiva->producto));
    return menor(candidatos);
}

// Adds up the line subtotals without taking off the sale's general discount, since this is the
// base that discount is worked out on. An empty cart gives zero in the sale's currency.
Dinero subtotal_carrito(const Venta& venta) {
    Dinero suma = Dinero::cero(venta.descuento.moneda());
    for (const VentaDetalle& linea : venta.items) suma = suma + linea.subtotal();
    return suma;
}

// Checks the range only, both ends included. A valid percentage above someone's cap is not an
// error here; the discount methods cut it later.
void verificar_porcentaje(const Decimal& porcentaje) {
    if (porcentaje.es_negativo() || porcentaje > CIEN)
        throw DatosInvalidosError("El descuento debe estar entre 0% y 100%");
}

// The index is unsigned, so a "nothing selected" value of -1 turned into size_t becomes huge and
// is rejected here too.
void verificar_indice(const Venta& venta, std::size_t indice) {
    if (indice >= venta.items.size()) throw DatosInvalidosError(LINEA_NO_SELECCIONADA);
}

void verificar_borrador(const Venta& venta, const char* mensaje) {
    if (venta.estado != EstadoVenta::BORRADOR) throw ComprobanteInvalidoError(mensaje);
}

// A collected or annulled sale is never collected again: its stock and cash would move twice.
void verificar_cobrable(EstadoVenta estado) {
    if (estado == EstadoVenta::CONFIRMADA) throw ComprobanteInvalidoError("La venta ya fue cobrada");
    if (estado == EstadoVenta::ANULADA) throw ComprobanteInvalidoError("No se puede cobrar una venta anulada");
}

// A blank document number counts as none, so such a customer is still unidentified for the amount
// limits.
bool tiene_documento(const std::optional<Cliente>& cliente) {
    return cliente && cliente->nro_doc && !es_blanco(*cliente->nro_doc);
}

// A configured whole-peso limit as "1.234.567".
std::string limite_en_texto(int limite) {
    const std::string texto = Dinero(limite).to_string();  // "$ 1.234.567,00"
    // Drops the two characters in front and the three at the end: the 14 characters of the example
    // less 5 leave the 9 of "1.234.567".
    return texto.substr(2, texto.size() - 5);
}

using FormasPorId = std::map<int64_t, std::optional<FormaPago>>;

// Looks each payment form up once per operation. Unknown ids are remembered as empty, so they are
// not asked for again. The returned reference stays valid while more forms are added, because
// inserting into a std::map does not move its elements.
const std::optional<FormaPago>& forma_de(FormasPorId& formas, IFormaPagoRepository& repo, int64_t id) {
    auto it = formas.find(id);
    if (it == formas.end()) it = formas.emplace(id, repo.obtener_por_id(id)).first;
    return it->second;
}

// A payment form that was not found matches no type, so it is treated neither as cash nor as
// customer account.
bool es_de_tipo(const std::optional<FormaPago>& forma, std::string_view tipo) { return forma && forma->tipo == tipo; }

// Copies of the payments with the change taken out: cash lines last to first, then the others
// last to first; lines brought to zero are dropped.
std::vector<Pago> sin_vuelto(const std::vector<Pago>& pagos, const std::vector<bool>& es_efectivo, Dinero vuelto) {
    // es_efectivo runs parallel to pagos, one flag per payment in the same order, so both must
    // have the same size.
    if (vuelto.monto().signo() <= 0) return pagos;
    std::vector<Pago> copia = pagos;
    // Example: cash 500, card 800 and cash 300 pay a total of 1200, so the change is 400. The
    // order is 2, 0, 1: the last line gives its 300 and is dropped, the first gives 100, and cash
    // 400 plus card 800 remain, which is exactly the total.
    std::vector<std::size_t> orden;
    for (std::size_t i = copia.size(); i-- > 0;)
        if (es_efectivo[i]) orden.push_back(i);
    for (std::size_t i = copia.size(); i-- > 0;)
        if (!es_efectivo[i]) orden.push_back(i);
    for (std::size_t i : orden) {
        if (vuelto.monto().signo() <= 0) break;
        // A line gives at most its own amount, so none goes negative; what is still missing passes
        // to the next one.
        const Dinero tomado = copia[i].monto < vuelto ? copia[i].monto : vuelto;
        if (tomado.monto().signo() <= 0) continue;
        copia[i].monto = copia[i].monto - tomado;
        vuelto = vuelto - tomado;
    }
    // Rebuilt from the copy in its own order, so the payments stay as they were entered whatever
    // order the change was taken in.
    std::vector<Pago> restantes;
    for (Pago& p : copia)
        if (!p.monto.monto().es_cero()) restantes.push_back(std::move(p));
    return restantes;
}

}  // namespace

// usuarios_ and hasher_ may be null, in which case no supervisor code is ever accepted. Without a
// clock in the dependencies, reloj_sistema_ is used.
VentaService::VentaService(const DependenciasVentaService& d)
    : ventas_(d.venta_repo), stock_(d.stock_service), caja_(d.caja_service), formas_pago_(d.forma_pago_repo),
      autorizador_(d.autorizador), uow_(d.unit_of_work), auditoria_(d.auditoria_repo), clientes_(d.cliente_repo),
      cuentas_(d.cuenta_corriente_service), config_(d.config), usuarios_(d.usuario_repo),
      hasher_(d.password_hasher), reloj_(d.reloj ? *d.reloj : reloj_sistema_) {}

// ---- drafts

Venta VentaService::iniciar_venta(const Usuario& usuario, const Caja& caja, int punto_venta,
                                  const std::optional<Cliente>& cliente, TipoComprobante tipo_comprobante) {
    autorizador_.requiere(usuario, permisos::VENTAS_CREAR);
    // The register must have an id as well as be open, because the sale keeps that id.
    if (!caja.id() || caja.estado() != EstadoCaja::ABIERTA)
        throw CajaCerradaError("No se puede vender sin una caja abierta");
    // The draft exists only in memory; nothing is stored until it is saved elsewhere or collected.
    Venta venta;
    venta.tipo_comprobante = tipo_comprobante;
    venta.punto_venta = punto_venta;
    venta.usuario_id = usuario.id.value();
    venta.caja_id = caja.id();
    if (cliente) venta.cliente_id = cliente->id;
    return venta;
}

Venta VentaService::iniciar_comanda(const Usuario& usuario, int punto_venta, int mesa_numero,
                                    const std::optional<Cliente>& cliente) {
    // Unlike iniciar_venta, a table order asks for no open register. It records the table and its
    // opening time instead.
    autorizador_.requiere(usuario, permisos::VENTAS_CREAR);
    Venta venta;
    venta.punto_venta = punto_venta;
    venta.usuario_id = usuario.id.value();
    if (cliente) venta.cliente_id = cliente->id;
    venta.mesa_numero = mesa_numero;
    venta.abierta_en = reloj_.ahora_utc();
    return venta;
}

void VentaService::verificar_stock(const Producto& producto, const Decimal& cantidad, const Usuario& usuario,
                                   const char* aviso) {
    // The comparison uses the quantity as the product converts it for stock, not the quantity
    // typed on the line.
    const Decimal necesario = producto.cantidad_en_stock(cantidad);
    if (producto.stock_actual >= necesario) return;
    // The permission is asked for only when stock falls short. Its denial is turned into a stock
    // error, so the user reads what is available and what was requested rather than a message
    // about permissions; other exceptions pass through.
    try {
        autorizador_.requiere(usuario, permisos::VENTAS_FORZAR_SIN_STOCK);
    } catch (const PermisoDenegadoError&) {
        throw StockInsuficienteError("Stock insuficiente para '" + producto.nombre + "': disponible " +
                                     producto.stock_actual.to_string() + ", solicitado " + necesario.to_string());
    }
    // Reached only when a user with the permission goes ahead without enough stock, so each forced
    // line leaves a trace.
    log_warning("{}: producto={} cantidad={} usuario={}", aviso, producto.nombre, cantidad.to_string(),
                usuario.username);
}

Venta& VentaService::agregar_item(Venta& venta, const Producto& producto, const Decimal& cantidad,
                                  const Usuario& usuario, const Decimal& descuento_pct) {
    // All the checks run before the line is built, so a rejected item leaves the sale as it was.
    verificar_borrador(venta, "No se pueden agregar ítems a una venta que ya fue confirmada");
    if (cantidad.signo() <= 0) throw DatosInvalidosError("La cantidad debe ser mayor a cero");
    exigir_decimal(cantidad, PRECISION_CANTIDAD, "La cantidad");
    verificar_porcentaje(descuento_pct);
    verificar_stock(producto, cantidad, usuario, "Venta forzada sin stock suficiente");
    VentaDetalle linea;
    linea.producto = producto;
    linea.cantidad = cantidad;
    // Price and VAT rate are copied from the product at this moment; later changes to the caller's
    // product do not alter them on the line.
    linea.precio_unitario = producto.precio_venta;
    linea.alicuota_iva = producto.alicuota_iva;
    linea.descuento_pct = descuento_pct;
    linea.agregado_en = reloj_.ahora_utc();
    venta.agregar_item(std::move(linea));
    return venta;
}

Venta& VentaService::actualizar_cantidad_item(Venta& venta, std::size_t indice, const Decimal& nueva_cantidad,
                                              const Usuario& usuario) {
    verificar_borrador(venta, "No se puede modificar un ítem de una venta que ya fue confirmada");
    verificar_indice(venta, indice);
    if (nueva_cantidad.signo() <= 0) throw DatosInvalidosError("La cantidad debe ser mayor a cero");
    exigir_decimal(nueva_cantidad, PRECISION_CANTIDAD, "La cantidad");
    // Checks the whole new quantity and not the increase: going from 2 to 5 needs 5 in stock,
    // because a draft has not taken anything out yet.
    verificar_stock(*venta.items[indice].producto, nueva_cantidad, usuario, "Cantidad editada sin stock suficiente");
    venta.actualizar_cantidad_item(indice, nueva_cantidad);
    return venta;
}

Venta& VentaService::actualizar_precio_item(Venta& venta, std::size_t indice, const Dinero& nuevo_precio,
                                            const Usuario& usuario) {
    verificar_borrador(venta, "No se puede modificar un ítem de una venta que ya fue confirmada");
    verificar_indice(venta, indice);
    exigir_monto(nuevo_precio, "El precio");
    // Read before the update, since the log needs the old price next to the new one.
    const Dinero anterior = venta.items[indice].precio_unitario;
    venta.actualizar_precio_item(indice, nuevo_precio);
    log_info("Precio editado: producto={} precio_anterior={} precio_nuevo={} usuario={}",
             venta.items[indice].producto->nombre, anterior.monto().to_string(), nuevo_precio.monto().to_string(),
             usuario.username);
    return venta;
}

bool VentaService::codigo_supervisor_valido(const std::optional<std::string>& codigo) {
    // A missing or blank code, or a service built without users or hasher, counts as a wrong code.
    // Callers then fall back on their own rule, which is an error or a permission check.
    if (!codigo || es_blanco(*codigo) || !usuarios_ || !hasher_) return false;
    // Only active users are considered, so deactivating a supervisor also disables their code.
    return coincide_codigo_supervisor(usuarios_->listar_activos(), *codigo, *hasher_);
}

void VentaService::aplicar_regla_eliminacion(const Usuario& usuario, const std::optional<std::string>& codigo,
                                             std::optional<bool> exigir_codigo, bool exigir_permiso) {
    // The caller's choice wins when it is given; otherwise the company setting decides whether a
    // code is needed.
    const bool con_codigo =
        exigir_codigo.value_or(config_.copia(&AppConfig::empresa).exigir_codigo_admin_eliminar_item);
    // When a code is required it is the only test: a correct one is enough without the permission,
    // and the permission does not replace a missing one.
    if (con_codigo) {
        if (!codigo_supervisor_valido(codigo)) throw CredencialesInvalidasError("Código administrador incorrecto");
        return;
    }
    // With no code required, a valid one still stands in for the permission, so a supervisor can
    // authorise a user who lacks it.
    if (!exigir_permiso || codigo_supervisor_valido(codigo)) return;
    autorizador_.requiere(usuario, permisos::VENTAS_ELIMINAR_ITEMS);
}

void VentaService::registrar_eliminacion(const Venta& venta, const VentaDetalle& linea, const Usuario& usuario,
                                         bool venta_cancelada) {
    // A draft may have no id and a counter sale has no table; both are recorded as null, so the
    // keys are present in every record.
    DetalleAuditoria detalle{
        {"venta_id", venta.id ? ValorDetalle(*venta.id) : ValorDetalle(nullptr)},
        {"mesa_numero", venta.mesa_numero ? ValorDetalle(*venta.mesa_numero) : ValorDetalle(nullptr)},
        {"producto_nombre", linea.producto->nombre},
        {"cantidad", linea.cantidad},
        {"monto", linea.subtotal().monto()},
    };
    // Sets lines lost with a whole discarded sale apart from those removed one by one.
    if (venta_cancelada) detalle.poner("motivo", "venta_cancelada");
    auditoria_.registrar(usuario.id.value(), "eliminar_item_venta", "producto", linea.producto->id.value_or(0),
                         detalle);
}

Venta& VentaService::quitar_item(Venta& venta, std::size_t indice, const Usuario& usuario,
                                 const std::optional<std::string>& codigo_supervisor,
                                 std::optional<bool> exigir_codigo, bool exigir_permiso) {
    verificar_borrador(venta, "No se pueden quitar ítems de una venta ya confirmada");
    verificar_indice(venta, indice);
    aplicar_regla_eliminacion(usuario, codigo_supervisor, exigir_codigo, exigir_permiso);
    // Audited and committed first, so a failed write leaves the line in place.
    en_transaccion(uow_, [&] { registrar_eliminacion(venta, venta.items[indice], usuario, false); });
    // Shifts the later lines down by one, so indices the caller took before this call may now
    // point to another line.
    venta.items.erase(venta.items.begin() + static_cast<std::ptrdiff_t>(indice));
    return venta;
}

void VentaService::descartar_venta(const Venta& venta, const Usuario& usuario,
                                   const std::optional<std::string>& codigo_supervisor) {
    verificar_borrador(venta, "No se puede descartar una venta ya confirmada");
    // Passing no choice leaves the code requirement to the company setting, and the permission
    // applies when no code is required.
    aplicar_regla_eliminacion(usuario, codigo_supervisor, std::nullopt, true);
    // One transaction covers all the lines, so either every removal is audited or none is. The
    // sale itself is const and is left for the caller to drop.
    en_transaccion(uow_, [&] {
        for (const VentaDetalle& linea : venta.items) registrar_eliminacion(venta, linea, usuario, true);
    });
}

// ---- discounts

ResultadoDescuentoGeneral VentaService::calcular_descuento_general(const Venta& venta, const Decimal& porcentaje,
                                                                   const std::optional<Cliente>& cliente,
                                                                   const Usuario& usuario) const {
    // Only calculates: the sale is const, so the caller has to apply the result. With a subtotal
    // of 2000, a request for 15 and a cap of 10, the amount is 200, the applied percentage 10, and
    // the reason names who set the cap.
    verificar_porcentaje(porcentaje);
    const Tope tope = tope_general(venta, cliente, usuario);
    const bool recortado = tope.porcentaje < porcentaje;
    const Decimal aplicado = recortado ? tope.porcentaje : porcentaje;
    return {.monto = subtotal_carrito(venta).multiplicar(aplicado * CENTESIMO),
            .porcentaje_aplicado = aplicado,
            .porcentaje_solicitado = porcentaje,
            .motivo_recorte = recortado ? std::optional(tope.motivo) : std::nullopt};
}

ResultadoDescuentoGeneral VentaService::calcular_descuento_general_por_monto(const Venta& venta,
                                                                             const Decimal& monto,
                                                                             const std::optional<Cliente>& cliente,
                                                                             const Usuario& usuario) const {
    const Dinero subtotal = subtotal_carrito(venta);
    if (monto.es_negativo()) throw DatosInvalidosError("El descuento no puede ser negativo");
    // Equal to the subtotal is allowed at this point; the cap may still lower it.
    if (monto > subtotal.monto()) throw DatosInvalidosError("El descuento no puede superar el total del comprobante");
    const Tope tope = tope_general(venta, cliente, usuario);
    const Dinero maximo = subtotal.multiplicar(tope.porcentaje * CENTESIMO);
    const Dinero pedido(monto, subtotal.moneda());
    // An empty or free cart has a zero subtotal, and the checks above leave zero as the only
    // possible request, so the percentage is set to 0 instead of dividing by zero.
    const Decimal porcentaje_pedido = subtotal.monto().es_cero()
                                          ? Decimal(0)
                                          : (pedido.monto() * CIEN).dividir_significativas(subtotal.monto()).normalizado();
    // The amounts are compared rather than the percentages, so a rounded quotient cannot cause a
    // cut. On a subtotal of 2000 with a cap of 10 the maximum is 200: a request for 150 stays as
    // it is and reports 7.5.
    if (pedido <= maximo) {
        return {.monto = pedido,
                .porcentaje_aplicado = porcentaje_pedido,
                .porcentaje_solicitado = porcentaje_pedido,
                .monto_solicitado = pedido};
    }
    // Over the cap, the maximum replaces the request, which is still reported. On that same
    // subtotal, 300 gives an amount of 200, with 10 applied and 15 requested.
    return {.monto = maximo,
            .porcentaje_aplicado = tope.porcentaje,
            .porcentaje_solicitado = porcentaje_pedido,
            .motivo_recorte = tope.motivo,
            .monto_solicitado = pedido};
}

ResultadoDescuentoGeneral VentaService::aplicar_descuento_item(Venta& venta, std::size_t indice,
                                                               const Decimal& porcentaje,
                                                               const std::optional<Cliente>& cliente,
                                                               const Usuario& usuario) const {
    verificar_indice(venta, indice);
    verificar_porcentaje(porcentaje);
    VentaDetalle& linea = venta.items[indice];
    // Only this line's product counts, not the rest of the cart. On equal caps the product is
    // named before the customer, the reverse of the general discount.
    std::vector<Tope> candidatos{tope_usuario(usuario), tope_producto(*linea.producto)};
    if (cliente) candidatos.push_back(tope_cliente(*cliente));
    const Tope tope = menor(candidatos);
    const bool recortado = tope.porcentaje < porcentaje;
    const Decimal aplicado = recortado ? tope.porcentaje : porcentaje;
    // Unlike the general discount methods, this one writes to the sale, and what it stores is the
    // percentage already cut.
    linea.descuento_pct = aplicado;
    return {.monto = linea.subtotal_referencia().multiplicar(aplicado * CENTESIMO),
            .porcentaje_aplicado = aplicado,
            .porcentaje_solicitado = porcentaje,
            .motivo_recorte = recortado ? std::optional(tope.motivo) : std::nullopt};
}

// ---- collection

void VentaService::verificar_limites_de_monto(const Venta& venta, const Dinero& total) {
    // The customer is read again by id, so the document looked at is the stored one. A sale
    // without a customer, or with one that is not found, counts as unidentified.
    std::optional<Cliente> cliente;
    if (venta.cliente_id) cliente = clientes_.obtener_por_id(*venta.cliente_id);
    const bool identificado = tiene_documento(cliente);
    // This threshold is inclusive and does not apply to tickets: an invoice for exactly that
    // amount already needs a customer with a document.
    if (venta.tipo_comprobante != TipoComprobante::TICKET && total >= MONTO_IDENTIFICACION_OBLIGATORIA &&
        !identificado) {
        throw ComprobanteInvalidoError(
            "ARCA requiere identificar al cliente para este importe. Seleccioná un cliente con documento.");
    }
    const FacturacionConfig facturacion = config_.copia(&AppConfig::facturacion);
    // Zero or less switches this limit off. The comparison is strict, so with a limit of 500000 a
    // ticket for exactly 500000 passes and one for 500000.01 does not.
    if (const int limite = facturacion.monto_maximo_ticket;
        limite > 0 && venta.tipo_comprobante == TipoComprobante::TICKET && total > Dinero(limite)) {
        throw ComprobanteInvalidoError("El total de la venta (" + total.to_string() +
                                       ") supera el monto máximo permitido para Ticket ($" + limite_en_texto(limite) +
                                       ") — emitila como factura.");
    }
    // Applies to every voucher type, not just tickets, and a customer with a document lifts it.
    if (const int limite = facturacion.monto_maximo_ticket_consumidor_final;
        limite > 0 && total > Dinero(limite) && !identificado) {
        throw ComprobanteInvalidoError("El total de la venta (" + total.to_string() +
                                       ") supera el monto máximo para Consumidor Final sin identificar ($" +
                                       limite_en_texto(limite) +
                                       ") — asigná un cliente con documento antes de cobrar.");
    }
}

ResultadoCobro VentaService::cobrar(Venta& venta, const Caja& caja, const Usuario& usuario,
                                    const std::vector<Pago>& pagos, const AntesDeConfirmar& antes_de_confirmar) {
    autorizador_.requiere(usuario, permisos::VENTAS_COBRAR);
    return cobrar_con_permiso(venta, caja, usuario, pagos, antes_de_confirmar);
}

ResultadoCobro VentaService::cobrar_efectivo(Venta& venta, const Caja& caja, const Usuario& usuario,
                                             const Dinero& monto_recibido,
                                             const AntesDeConfirmar& antes_de_confirmar) {
    // The permission is checked before the payment forms are read, and only once, because
    // cobrar_con_permiso does not check it again.
    autorizador_.requiere(usuario, permisos::VENTAS_COBRAR);
    for (const FormaPago& forma : formas_pago_.listar()) {
        if (forma.tipo == tipo_forma_pago::EFECTIVO) {
            // The first cash form in the list is used, with the full amount received; the change
            // is worked out and taken out further on.
            return cobrar_con_permiso(venta, caja, usuario, {Pago{.forma_pago_id = *forma.id, .monto = monto_recibido}},
                                      antes_de_confirmar);
        }
    }
    throw ComprobanteInvalidoError("No hay una forma de pago de tipo 'efectivo' cargada");
}

ResultadoCobro VentaService::cobrar_con_permiso(Venta& venta, const Caja& caja, const Usuario& usuario,
                                                const std::vector<Pago>& pagos,
                                                const AntesDeConfirmar& antes_de_confirmar) {
    // A quick check of the caller's copy; the stored state is compared later, just before anything
    // is written.
    verificar_cobrable(venta.estado);

    // Every line subtotal is part of the sale's subtotal, which bounds them and the total.
    Dinero subtotal = Dinero::cero(venta.calcular_total().moneda());
    for (const VentaDetalle& linea : venta.items) subtotal = subtotal + linea.subtotal();
    exigir_maximo_monto(subtotal.monto(), "El subtotal de la venta");
    const Dinero total = venta.calcular_total();
    verificar_limites_de_monto(venta, total);

    Dinero suma = Dinero::cero(total.moneda());
    for (const Pago& p : pagos) {
        // Each payment is validated on its own before adding up, so an invalid one cannot be
        // hidden by the others.
        exigir_monto(p.monto, "El monto de cada pago");
        suma = suma + p.monto;
    }
    exigir_maximo_monto(suma.monto(), "La suma de los pagos");
    if (suma < total) throw ComprobanteInvalidoError("La suma de los pagos es menor al total de la venta");
    // Never negative, thanks to the check above; an exact payment gives zero.
    const Dinero vuelto = suma - total;

    FormasPorId formas;
    std::vector<bool> es_efectivo;
    // Also fills the cache with the form of every payment, which the customer account sum below
    // depends on.
    for (const Pago& p : pagos)
        es_efectivo.push_back(es_de_tipo(forma_de(formas, formas_pago_, p.forma_pago_id), tipo_forma_pago::EFECTIVO));
    // From here on the payments add up to the total, so the cash recorded is what stays in the
    // register and not what was handed over.
    std::vector<Pago> guardados = sin_vuelto(pagos, es_efectivo, vuelto);

    Dinero a_cuenta = Dinero::cero(total.moneda());
    // Summed after the change is out, so only the real debt is tested against the customer's
    // limit. Every id here is already cached, so operator[] finds its entry instead of inserting
    // an empty one.
    for (const Pago& p : guardados)
        if (es_de_tipo(formas[p.forma_pago_id], tipo_forma_pago::CUENTA_CORRIENTE)) a_cuenta = a_cuenta + p.monto;
    if (a_cuenta.monto().signo() > 0) {
        // Any part on account needs a customer to charge it to, even if the rest is paid in cash.
        if (!venta.cliente_id)
            throw ComprobanteInvalidoError("No se puede vender a cuenta corriente sin asignar un cliente");
        const std::optional<Cliente> cliente = clientes_.obtener_por_id(*venta.cliente_id);
        if (!cliente) throw ComprobanteInvalidoError("El cliente de la venta no existe");
        cuentas_.verificar_limite(*cliente, a_cuenta);
    }
    if (venta.id) {
        // A table order is read back: one settled meanwhile is not collected twice.
        if (const std::optional<Venta> guardada = ventas_.obtener_por_id(*venta.id)) verificar_cobrable(guardada->estado);
    }

    // What the collection changes in the caller's sale, restored on failure.
    std::vector<Pago> pagos_antes = venta.pagos;
    const CondicionVenta condicion_antes = venta.condicion_venta;
    const EstadoVenta estado_antes = venta.estado;
    try {
        return en_transaccion(uow_, [&] {
            // The payments go in before confirming and saving, so the stored sale already has them
            // without the change.
            venta.pagos = std::move(guardados);
            if (a_cuenta.monto().signo() > 0) venta.condicion_venta = CondicionVenta::CUENTA_CORRIENTE;
            venta.confirmar();
            // The id and number for the movements come from the saved sale, because a new sale may
            // not have them before this point.
            Venta guardada = ventas_.guardar(venta);
            const int64_t id = guardada.id.value();
            const std::string numero = "Venta #" + std::to_string(guardada.numero);

            for (VentaDetalle& linea : guardada.items) {
                // The stock service gets a copy of the product, which then goes back to the line,
                // so the returned sale shows whatever the service changed in it.
                Producto producto = *linea.producto;
                stock_.descontar_por_venta(producto, producto.cantidad_en_stock(linea.cantidad), id,
                                           usuario, true, numero);
                linea.producto = std::move(producto);
            }
            for (const Pago& p : guardada.pagos) {
                const std::optional<FormaPago>& forma = forma_de(formas, formas_pago_, p.forma_pago_id);
                // Only cash and customer account payments create movements here; other types stay
                // recorded just as payments of the sale.
                if (es_de_tipo(forma, tipo_forma_pago::EFECTIVO)) {
                    caja_.agregar_movimiento(caja, TipoMovimientoCaja::VENTA, p.monto, numero + " — " + forma->nombre,
                                             usuario, id);
                } else if (es_de_tipo(forma, tipo_forma_pago::CUENTA_CORRIENTE)) {
                    cuentas_.registrar_cargo(guardada.cliente_id.value(), p.monto, numero, usuario, id);
                }
            }
            // Runs last but still inside the transaction, with stock, cash and account already
            // moved. If it throws, the whole collection fails and the caller's sale is restored
            // below.
            if (antes_de_confirmar) antes_de_confirmar(guardada);
            return ResultadoCobro{std::move(guardada), vuelto};
        });
    } catch (...) {
        // Without this the caller would be left with a sale marked as collected that was not
        // stored, and a second attempt would be refused as already collected. The error is passed
        // on unchanged.
        venta.pagos = std::move(pagos_antes);
        venta.condicion_venta = condicion_antes;
        venta.estado = estado_antes;
        throw;
    }
}

// ---- annulment and conversion

Venta VentaService::anular_venta(const Venta& venta, const std::string& motivo, const Usuario& usuario,
                                 const std::optional<Caja>& caja) {
    autorizador_.requiere(usuario, permisos::VENTAS_ANULAR);
    if (venta.tipo_comprobante != TipoComprobante::TICKET) {
        throw ComprobanteInvalidoError(
            "La venta fiscal requiere una Nota de Crédito. No se puede anular mediante el circuito comercial de "
            "tickets.");
    }
    // Works on a copy, so the caller's sale stays as it was whether the annulment succeeds or not.
    Venta anulada = venta;
    anulada.anular(motivo);
    // Read back: a sale annulled meanwhile must not give its stock and cash back twice.
    const std::optional<Venta> guardada_antes = venta.id ? ventas_.obtener_por_id(*venta.id) : std::nullopt;
    // The stored state decides, not the caller's copy; a sale without an id, or one that is not
    // found, gets the same error.
    if (!guardada_antes || guardada_antes->estado != EstadoVenta::CONFIRMADA)
        throw ComprobanteInvalidoError("Solo se puede anular una venta confirmada");

    return en_transaccion(uow_, [&] {
        Venta guardada = ventas_.guardar(anulada);
        const int64_t id = guardada.id.value();
        const std::string concepto = "Anulación de venta #" + std::to_string(guardada.numero);
        for (VentaDetalle& linea : guardada.items) {
            Producto producto = *linea.producto;
            // Gives back the same converted quantity that the collection took out, line by line.
            stock_.revertir_por_anulacion_venta(producto, producto.cantidad_en_stock(linea.cantidad), id,
                                                usuario, concepto);
            linea.producto = std::move(producto);
        }
        FormasPorId formas;
        // Cash goes out only through an open register passed by the caller; without one no cash
        // movement is written and the rest of the annulment goes on.
        if (caja && caja->estado() == EstadoCaja::ABIERTA) {
            for (const Pago& p : guardada.pagos) {
                // The stored amounts have no change in them, so paying out p.monto returns what
                // the sale really left in the register.
                if (es_de_tipo(forma_de(formas, formas_pago_, p.forma_pago_id), tipo_forma_pago::EFECTIVO))
                    caja_.agregar_movimiento(*caja, TipoMovimientoCaja::EGRESO, p.monto, concepto, usuario, id);
            }
        }
        // The customer account is reversed with or without a register, since no cash is involved.
        for (const Pago& p : guardada.pagos) {
            if (guardada.cliente_id &&
                es_de_tipo(forma_de(formas, formas_pago_, p.forma_pago_id), tipo_forma_pago::CUENTA_CORRIENTE))
                cuentas_.registrar_reversion(*guardada.cliente_id, p.monto, concepto, usuario, id);
        }
        // Written in the same transaction, so there is no annulment without its audit record, nor
        // the other way round.
        auditoria_.registrar(usuario.id.value(), "anular_venta", "venta", id,
                             DetalleAuditoria{{"motivo", motivo},
                                              {"numero", guardada.numero},
                                              {"total", guardada.calcular_total().to_string()}});
        return guardada;
    });
}

Venta VentaService::convertir_a_factura(const Venta& venta, const Cliente& cliente, TipoComprobante nuevo_tipo,
                                        const Usuario& usuario) {
    autorizador_.requiere(usuario, permisos::VENTAS_FACTURAR);
    // The id is required because the update is made on the stored sale by its id.
    if (venta.estado != EstadoVenta::CONFIRMADA || !venta.id)
        throw ComprobanteInvalidoError("Solo se puede convertir una venta confirmada");
    if (venta.tipo_comprobante != TipoComprobante::TICKET)
        throw ComprobanteInvalidoError("Solo se puede convertir un comprobante de tipo Ticket");
    if (nuevo_tipo != TipoComprobante::FACTURA_A && nuevo_tipo != TipoComprobante::FACTURA_B &&
        nuevo_tipo != TipoComprobante::FACTURA_C)
        throw ComprobanteInvalidoError("El nuevo tipo debe ser una factura electrónica");
    // Checked after the type is known to be an invoice, so this error is only about what the
    // customer can receive.
    if (!cliente.puede_recibir(nuevo_tipo))
        throw ComprobanteInvalidoError("El cliente no puede recibir un comprobante de tipo " + to_string(nuevo_tipo));
    return en_transaccion(uow_, [&] {
        // Only the voucher type and the customer are passed on. Stock, cash and account were
        // settled at collection and are not moved again.
        Venta convertida = ventas_.actualizar_comprobante(*venta.id, nuevo_tipo, cliente.id);
        // The previous type comes from the caller's sale, which the update does not modify, so it
        // still holds the old value.
        auditoria_.registrar(usuario.id.value(), "convertir_a_factura", "venta", *venta.id,
                             DetalleAuditoria{{"tipo_anterior", to_string(venta.tipo_comprobante)},
                                              {"tipo_nuevo", to_string(nuevo_tipo)},
                                              {"cliente_id", cliente.id ? ValorDetalle(*cliente.id)
                                                                        : ValorDetalle(nullptr)}});
        return convertida;
    });
}

}  // namespace varnel
