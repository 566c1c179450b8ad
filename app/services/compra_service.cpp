/*
 * Takes purchases from draft to confirmed or annulled, moving stock only on confirmation and
 * annulment. Each service operation checks its permission first and does its reads, stock
 * movements, save and audit record inside one transaction, so a throw at any step leaves none of
 * them behind. Creating and editing share one routine that rebuilds the lines and checks the
 * amounts. Annulment depends on the movements that confirmation recorded under the purchase's id.
 * The free functions offer voucher types and a suggested tax to whoever fills in a purchase.
 */
#include "services/compra_service.h"

#include <array>
#include <map>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "domain/value_objects/precision_numerica.h"

namespace varnel {

namespace {

// Compared letter by letter with the voucher type, accents included, so these must stay spelled as
// in tipos_comprobante; a changed accent would silently turn the suggested tax into 0.
constexpr std::array<std::string_view, 3> TIPOS_CON_IVA{"Factura A", "Nota de crédito A", "Nota de débito A"};

std::string texto_compra(int64_t compra_id) { return "La compra " + std::to_string(compra_id) + " no existe"; }

// Kept apart from aplicar_datos so that an empty purchase is refused before a product is looked
// up.
void exigir_items(const DatosCompra& datos) {
    if (datos.items.empty()) throw DatosInvalidosError("Una compra necesita al menos un ítem");
}

// Needs the lines already in place, since the discount is measured against their subtotal: with a
// subtotal of 100, a discount of 100 passes and 120 is refused.
void comprobar_montos(const Compra& compra) {
    if (compra.descuento.es_negativo() || compra.impuestos.es_negativo())
        throw DatosInvalidosError("El descuento y los impuestos no pueden ser negativos");
    if (compra.descuento > compra.calcular_subtotal())
        throw DatosInvalidosError("El descuento no puede superar el subtotal");
    // Every line's subtotal is part of the subtotal, which bounds them all.
    exigir_maximo_monto(compra.calcular_subtotal().monto(), "El subtotal de la compra");
    exigir_maximo_monto(compra.calcular_total().monto(), "El total de la compra");
}

// The figures are copied into the audit record, so it still tells the number and total of a draft
// that has been deleted.
DetalleAuditoria detalle_comprobante(const Compra& compra) {
    return DetalleAuditoria{{"nro_comprobante", compra.nro_comprobante},
                            {"total", compra.calcular_total().to_string()}};
}

}  // namespace

// The buyer's tax condition picks the base list and the supplier type adjusts its end:
// "monotributista" with a goods supplier gives Factura C, Factura A, Nota de crédito C, Remito,
// Otro.
std::vector<std::string> tipos_comprobante(std::string_view condicion_iva, std::string_view tipo_proveedor) {
    std::vector<std::string> tipos;
    if (condicion_iva == "responsable_inscripto")
        tipos = {"Factura A", "Factura B", "Nota de crédito A", "Nota de débito A"};
    else if (condicion_iva == "monotributista")
        tipos = {"Factura C", "Factura A", "Nota de crédito C"};
    else if (condicion_iva == "consumidor_final")
        tipos = {"Ticket", "Factura C"};
    else  // "exento" and any other value
        tipos = {"Factura B", "Factura C"};
    // Only the exact text "servicios" drops the delivery note; an unknown or empty supplier type
    // keeps it.
    if (tipo_proveedor != "servicios") tipos.emplace_back("Remito");
    tipos.emplace_back("Otro");
    return tipos;
}

std::vector<std::string> tipos_comprobante(CondicionIva condicion_iva, std::string_view tipo_proveedor) {
    return tipos_comprobante(to_string(condicion_iva), tipo_proveedor);
}

bool discrimina_iva(std::string_view tipo_comprobante) {
    for (std::string_view t : TIPOS_CON_IVA)
        if (t == tipo_comprobante) return true;
    return false;
}

// The rate is a percentage and the result is rounded half up to 2 decimals: if the rate were 21, a
// net of 10.50 would give 2.205 and so 2.21. It is a proposal only, as a purchase stores the tax
// it is handed.
Decimal iva_sugerido(std::string_view tipo_comprobante, const Decimal& neto) {
    if (!discrimina_iva(tipo_comprobante)) return Decimal(0);
    return (neto * Decimal(ALICUOTA_IVA_DEFECTO)).dividir(Decimal(100), 2, Redondeo::MitadArriba);
}

CompraService::CompraService(ICompraRepository& compra_repo, IProductoRepository& producto_repo,
                             StockService& stock_service, Autorizador& autorizador, IUnitOfWork& unit_of_work,
                             IAuditoriaRepository& auditoria_repo)
    : compras_(compra_repo), productos_(producto_repo), stock_(stock_service), autorizador_(autorizador),
      uow_(unit_of_work), auditoria_(auditoria_repo) {}

std::vector<Compra> CompraService::listar_recientes(const Usuario& usuario, int limite) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::COMPRAS_VER);
        return compras_.listar_recientes(limite);
    });
}

// An unknown id comes back as none here, while the operations that change a purchase go through
// cargar and throw.
std::optional<Compra> CompraService::obtener_por_id(const Usuario& usuario, int64_t compra_id) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::COMPRAS_VER);
        return compras_.obtener_por_id(compra_id);
    });
}

Compra CompraService::cargar(int64_t compra_id) {
    std::optional<Compra> compra = compras_.obtener_por_id(compra_id);
    if (!compra) throw RegistroNoEncontradoError(texto_compra(compra_id));
    return *std::move(compra);
}

// The product id decides the kind of line: without one it is a service line and needs a concept
// that is not blank; with one the product is loaded into the line and any concept given is
// ignored. The first bad line throws, so no partial list is returned.
std::vector<CompraDetalle> CompraService::resolver_lineas(const std::vector<ItemCompra>& items) {
    std::vector<CompraDetalle> lineas;
    for (const ItemCompra& item : items) {
        CompraDetalle linea;
        if (!item.producto_id) {
            std::string concepto = recortar(item.concepto.value_or(""));
            if (concepto.empty()) throw DatosInvalidosError("Una línea de servicio necesita un concepto");
            linea.concepto = std::move(concepto);
        } else {
            linea.producto = productos_.obtener_por_id(*item.producto_id);
            if (!linea.producto)
                throw RegistroNoEncontradoError("El producto " + std::to_string(*item.producto_id) + " no existe");
        }
        // Both figures are checked as given, before the price is turned into a Dinero.
        exigir_decimal(item.cantidad, PRECISION_CANTIDAD, "La cantidad de cada línea");
        exigir_decimal(item.precio_unitario, PRECISION_MONTO, "El precio unitario de cada línea");
        linea.cantidad = item.cantidad;
        linea.precio_unitario = Dinero(item.precio_unitario);
        lineas.push_back(std::move(linea));
    }
    return lineas;
}

// Replaces every line instead of merging with the old ones, and leaves the id, state and user
// alone, which lets a new purchase and an edited draft share it.
void CompraService::aplicar_datos(Compra& compra, const DatosCompra& datos) {
    compra.proveedor_id = datos.proveedor_id;
    compra.nro_comprobante = datos.nro_comprobante;
    compra.tipo_comprobante = datos.tipo_comprobante;
    compra.fecha = datos.fecha;
    compra.items = resolver_lineas(datos.items);
    compra.afecta_stock = datos.afecta_stock;
    exigir_maximo_monto(datos.descuento, "El descuento");
    exigir_maximo_monto(datos.impuestos, "El monto de los impuestos");
    compra.descuento = Dinero(datos.descuento);
    compra.impuestos = Dinero(datos.impuestos);
    // Comes last because it compares the discount with the subtotal of the lines set above.
    comprobar_montos(compra);
}

Compra CompraService::crear(const Usuario& usuario, const DatosCompra& datos) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::COMPRAS_CREAR);
        exigir_items(datos);
        Compra compra;
        compra.estado = EstadoCompra::BORRADOR;
        compra.usuario_id = usuario.id.value_or(0);
        aplicar_datos(compra, datos);
        return compras_.guardar(compra);
    });
}

Compra CompraService::actualizar(int64_t compra_id, const Usuario& usuario, const DatosCompra& datos) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::COMPRAS_CREAR);
        Compra compra = cargar(compra_id);
        // A confirmed purchase may already have moved stock, so changing its lines would leave the
        // stock out of step with them. The user who created the draft stays recorded after an
        // edit.
        if (compra.estado != EstadoCompra::BORRADOR)
            throw ComprobanteInvalidoError("Solo se puede editar una compra en borrador");
        exigir_items(datos);
        aplicar_datos(compra, datos);
        return compras_.guardar(compra);
    });
}

void CompraService::eliminar_borrador(int64_t compra_id, const Usuario& usuario) {
    en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::COMPRAS_CREAR);
        // Read before the deletion, both to check the state and because the audit record below
        // needs its number and total.
        const Compra compra = cargar(compra_id);
        if (compra.estado != EstadoCompra::BORRADOR)
            throw ComprobanteInvalidoError("Solo se puede eliminar una compra en borrador; una confirmada se anula");
        compras_.eliminar(compra_id);
        auditoria_.registrar(usuario.id.value_or(0), "eliminar_compra_borrador", "compra", compra_id,
                             detalle_comprobante(compra));
    });
}

Compra CompraService::confirmar(int64_t compra_id, const Usuario& usuario) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::COMPRAS_CONFIRMAR);
        Compra compra = cargar(compra_id);
        // The state changes before stock is touched; if a later line fails, the rollback discards
        // the change along with the movements already made.
        compra.confirmar();
        const std::string motivo = "Compra " + compra.nro_comprobante;
        for (CompraDetalle& linea : compra.items_con_stock()) {
            Producto& producto = *linea.producto;
            // The movement holds the quantity converted to stock units, not the line's own, and
            // carries the purchase's id, by which anular finds it again.
            stock_.ingresar_por_compra(producto, producto.cantidad_en_stock(linea.cantidad), compra_id, usuario,
                                       motivo);
        }
        Compra guardada = compras_.guardar(compra);
        auditoria_.registrar(usuario.id.value_or(0), "confirmar_compra", "compra", compra_id,
                             detalle_comprobante(compra));
        return guardada;
    });
}

Compra CompraService::anular(int64_t compra_id, const std::string& motivo, const Usuario& usuario) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::COMPRAS_ANULAR);
        Compra compra = cargar(compra_id);
        compra.anular(motivo);
        const std::string texto = "Anulación de compra " + compra.nro_comprobante;
        // What the confirmation took in, per movement: a later change of a product's unit or pack
        // size must not change what goes back out.
        const std::vector<StockMovimiento> ingresos =
            stock_.movimientos_de_referencia(TipoMovimientoStock::COMPRA, compra_id);
        if (!ingresos.empty()) {
            // One Producto per id, shared by every movement of that product, so a second reversal
            // continues from the object the first one used. Where two lines hold the same product,
            // the first line's copy is kept.
            std::map<int64_t, Producto> leidos;
            for (CompraDetalle& linea : compra.items)
                if (linea.producto && linea.producto->id) leidos.try_emplace(*linea.producto->id, *linea.producto);
            for (const StockMovimiento& ingreso : ingresos) {
                auto it = leidos.find(ingreso.producto_id);
                if (it == leidos.end()) {
                    // A movement's product need not be among the current lines, so it is fetched
                    // once and kept for later movements; if it no longer exists, the whole
                    // annulment is undone.
                    std::optional<Producto> producto = productos_.obtener_por_id(ingreso.producto_id);
                    if (!producto)
                        throw RegistroNoEncontradoError("El producto " + std::to_string(ingreso.producto_id) +
                                                        " no existe");
                    it = leidos.emplace(ingreso.producto_id, *std::move(producto)).first;
                }
                // Takes out the recorded amount: a movement of 24 removes 24 even if the line
                // would convert to 20 today.
                stock_.revertir_por_anulacion_compra(it->second, ingreso.cantidad, compra_id, usuario, texto);
            }
        } else {
            // A purchase confirmed without a movement log (older data): the lines as they are now.
            for (CompraDetalle& linea : compra.items_con_stock()) {
                Producto& producto = *linea.producto;
                stock_.revertir_por_anulacion_compra(producto, producto.cantidad_en_stock(linea.cantidad), compra_id,
                                                     usuario, texto);
            }
        }
        // Saved after the reversals, so a purchase is never stored as annulled with its stock
        // still in; the audit record keeps the user's reason, while the movements carry the
        // voucher number.
        Compra guardada = compras_.guardar(compra);
        auditoria_.registrar(usuario.id.value_or(0), "anular_compra", "compra", compra_id,
                             DetalleAuditoria{{"motivo", motivo}});
        return guardada;
    });
}

}  // namespace varnel
