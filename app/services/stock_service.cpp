/*
 * Changes a product's stored stock and writes the matching movement to the log. The public
 * operations settle the kind, the sign and whether stock may fall below zero, then go through
 * mover, which changes the stored value and hands back the stock before it for the log entry.
 * Sale, purchase and transfer moves open no transaction here, so the caller must hold one;
 * adjustments, annulments and inventories wrap the move and its log entry in their own. Logged
 * quantities are magnitudes: the kind, or for an annulment the original movement, tells the
 * direction.
 */
#include "services/stock_service.h"

#include <stdexcept>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "domain/value_objects/precision_numerica.h"

namespace varnel {

namespace {

// Quantities are brought to this scale before both the move and the log entry, so the two cannot
// differ by a rounding.
constexpr int DECIMALES_STOCK = 3;

// A product not yet saved has no row to move, so this is treated as a programming error and not as
// bad user input.
int64_t id_de(const Producto& producto) {
    if (!producto.id) throw std::logic_error("movimiento de stock de un producto sin id");
    return *producto.id;
}

// Membership in this one set decides the sign of a move, so a new outgoing kind must be added
// there or it would add stock.
bool es_egreso(TipoMovimientoStock tipo) { return TIPOS_MOVIMIENTO_EGRESO.contiene(tipo); }

// A quantity bound for the stock columns, refused before any arithmetic on it.
void exigir_cantidad(const Decimal& cantidad, const char* campo) {
    // Both signs pass because ajustar_manual sends signed changes through here; the direction is
    // judged separately.
    exigir_decimal(cantidad, PRECISION_CANTIDAD, campo, SignoPermitido::CUALQUIERA);
}

// A manual adjustment of a given kind moves the stock the way that kind always does: an outgoing
// kind never adds stock and an incoming one never takes it out. An annulment has no direction of
// its own and is written only by anular_movimiento.
void exigir_sentido(TipoMovimientoStock tipo, const Decimal& delta) {
    const std::string valor(to_string(tipo));
    if (tipo == TipoMovimientoStock::ANULACION_AJUSTE)
        throw DatosInvalidosError("Un ajuste manual no puede ser de tipo '" + valor + "'");
    // A loss of -2 passes and +2 is refused. Zero would be refused here too, but ajustar_manual
    // has already rejected it.
    if (es_egreso(tipo) && !delta.es_negativo())
        throw DatosInvalidosError("Un movimiento de tipo '" + valor + "' solo puede descontar stock");
    if (!es_egreso(tipo) && delta.es_negativo())
        throw DatosInvalidosError("Un movimiento de tipo '" + valor + "' solo puede sumar stock");
}

}  // namespace

// Only references are kept, so the four collaborators must outlive the service. Both repositories
// must work inside the transaction of unit_of_work for a move and its log entry to stand or fall
// together.
StockService::StockService(IProductoRepository& producto_repo,
                           IStockMovimientoRepository& movimiento_repo, Autorizador& autorizador,
                           IUnitOfWork& unit_of_work)
    : productos_(producto_repo), movimientos_(movimiento_repo), autorizador_(autorizador),
      uow_(unit_of_work) {}

std::optional<Decimal> StockService::mover(Producto& producto, const Decimal& delta,
                                           bool permitir_negativo) {
    const int64_t id = id_de(producto);
    // The floor is tested by the repository against the stored value, not here against the record,
    // which may be out of date.
    const auto resultado = productos_.mover_stock(id, delta, permitir_negativo);
    if (!resultado) {
        // The refused move still refreshes the record, so callers can report the stock that is
        // really available.
        producto.stock_actual = productos_.obtener_stock(id);
        return std::nullopt;
    }
    producto.stock_actual = *resultado;
    // The stock before is worked out from the result instead of read beforehand, so a change by
    // someone else in between cannot falsify the log. With 10 stored and a delta of -3 the result
    // is 7, and 7 - (-3) gives 10.
    return *resultado - delta;
}

// Takes an unsigned quantity and lets the kind choose the direction: 2.5 becomes -2.5 for an
// outgoing kind and +2.5 for the others. If writing the log entry throws, the stock has already
// moved, and only the caller's rollback undoes it.
Producto& StockService::mover_y_registrar(Producto& producto, TipoMovimientoStock tipo,
                                          const Decimal& cantidad,
                                          std::optional<int64_t> referencia_id,
                                          const Usuario& usuario, std::optional<std::string> motivo) {
    exigir_cantidad(cantidad, "La cantidad del movimiento");
    const Decimal magnitud = cantidad.cuantizar(DECIMALES_STOCK);
    const Decimal antes = *mover(producto, es_egreso(tipo) ? -magnitud : magnitud);
    movimientos_.registrar(id_de(producto), tipo, magnitud, usuario.id, antes, producto.stock_actual,
                           std::move(motivo), referencia_id);
    return producto;
}

Producto& StockService::descontar_por_venta(Producto& producto, const Decimal& cantidad,
                                            std::optional<int64_t> venta_id, const Usuario& usuario,
                                            bool forzar, std::optional<std::string> motivo) {
    exigir_cantidad(cantidad, "La cantidad del movimiento");
    const Decimal magnitud = cantidad.cuantizar(DECIMALES_STOCK);
    // With forzar set the floor is lifted and the sale may leave negative stock; otherwise a
    // shortage comes back as an empty result and nothing is moved.
    const auto antes = mover(producto, -magnitud, forzar);
    if (!antes) {
        // The available figure is the one mover has just re-read. With 2 stored and 5 asked for,
        // the message says 2.000 available even if the record claimed more.
        throw StockInsuficienteError("Stock insuficiente para '" + producto.nombre + "': disponible " +
                                     producto.stock_actual.cuantizar(DECIMALES_STOCK).to_string() +
                                     ", solicitado " + cantidad.to_string());
    }
    movimientos_.registrar(id_de(producto), TipoMovimientoStock::VENTA, magnitud, usuario.id, *antes,
                           producto.stock_actual, std::move(motivo), venta_id);
    return producto;
}

// Passes the sold quantity as it was; the annulment kind, not a negative quantity, is what turns
// the move around.
Producto& StockService::revertir_por_anulacion_venta(Producto& producto, const Decimal& cantidad,
                                                     std::optional<int64_t> venta_id,
                                                     const Usuario& usuario,
                                                     std::optional<std::string> motivo) {
    return mover_y_registrar(producto, TipoMovimientoStock::ANULACION_VENTA, cantidad, venta_id,
                             usuario, std::move(motivo));
}

Producto& StockService::ingresar_por_compra(Producto& producto, const Decimal& cantidad,
                                            std::optional<int64_t> compra_id, const Usuario& usuario,
                                            std::optional<std::string> motivo) {
    return mover_y_registrar(producto, TipoMovimientoStock::COMPRA, cantidad, compra_id, usuario,
                             std::move(motivo));
}

// No floor applies, so a purchase can be annulled after part of its goods has been sold, leaving
// the stock below zero.
Producto& StockService::revertir_por_anulacion_compra(Producto& producto, const Decimal& cantidad,
                                                      std::optional<int64_t> compra_id,
                                                      const Usuario& usuario,
                                                      std::optional<std::string> motivo) {
    return mover_y_registrar(producto, TipoMovimientoStock::ANULACION_COMPRA, cantidad, compra_id,
                             usuario, std::move(motivo));
}

// Unlike a sale, this has no shortage check: sending more than is stored leaves a negative balance
// instead of an error.
Producto& StockService::egresar_por_transferencia(Producto& producto, const Decimal& cantidad,
                                                  std::optional<int64_t> transferencia_id,
                                                  const Usuario& usuario,
                                                  std::optional<std::string> motivo) {
    return mover_y_registrar(producto, TipoMovimientoStock::TRANSFERENCIA_SALIDA, cantidad,
                             transferencia_id, usuario, std::move(motivo));
}

Producto& StockService::ingresar_por_transferencia(Producto& producto, const Decimal& cantidad,
                                                   std::optional<int64_t> transferencia_id,
                                                   const Usuario& usuario,
                                                   std::optional<std::string> motivo) {
    return mover_y_registrar(producto, TipoMovimientoStock::TRANSFERENCIA_ENTRADA, cantidad,
                             transferencia_id, usuario, std::move(motivo));
}

Producto& StockService::ajustar_manual(Producto& producto, const Decimal& cantidad_delta,
                                       const std::string& motivo, const Usuario& usuario,
                                       std::optional<TipoMovimientoStock> tipo) {
    autorizador_.requiere(usuario, permisos::STOCK_AJUSTAR);
    // The reason is checked after the permission, so a user without the right learns nothing about
    // the rest of the input.
    if (es_blanco(motivo))
        throw DatosInvalidosError("El motivo es obligatorio para un ajuste manual de stock");
    exigir_cantidad(cantidad_delta, "La cantidad del ajuste");
    const Decimal delta = cantidad_delta.cuantizar(DECIMALES_STOCK);
    // Tested after rounding, because a change such as 0.0001 can shrink to zero at three decimals
    // and would log a movement that moves nothing.
    if (delta.es_cero()) throw DatosInvalidosError("La cantidad del ajuste debe ser distinta de cero");
    if (tipo) exigir_sentido(*tipo, delta);
    // Without a given kind the sign picks it: -4 is logged as a negative adjustment of 4, +4 as a
    // positive one.
    const TipoMovimientoStock elegido =
        tipo.value_or(delta.es_negativo() ? TipoMovimientoStock::AJUSTE_NEGATIVO
                                          : TipoMovimientoStock::AJUSTE_POSITIVO);
    en_transaccion(uow_, [&] {
        const auto antes = mover(producto, delta, false);
        // Throwing inside the transaction leaves it without a log entry or a commit.
        if (!antes) throw StockInsuficienteError("El ajuste dejaría el stock en negativo");
        movimientos_.registrar(id_de(producto), elegido, delta.abs(), usuario.id, *antes,
                               producto.stock_actual, motivo, std::nullopt);
    });
    return producto;
}

// Never edits or deletes the original: it writes a second movement with the opposite effect, so
// the log stays a full history.
StockMovimiento StockService::anular_movimiento(int64_t movimiento_id,
                                                const std::string& motivo_anulacion,
                                                const Usuario& usuario) {
    autorizador_.requiere(usuario, permisos::STOCK_ANULAR_MOVIMIENTO);
    if (es_blanco(motivo_anulacion))
        throw DatosInvalidosError("El motivo es obligatorio para anular un movimiento");
    const auto original = movimientos_.obtener_por_id(movimiento_id);
    if (!original)
        throw RegistroNoEncontradoError("El movimiento " + std::to_string(movimiento_id) + " no existe");
    // These kinds are refused one by one; the document that wrote them has its own reversal, as
    // with revertir_por_anulacion_venta.
    if (TIPOS_MOVIMIENTO_NO_ANULABLES.contiene(original->tipo))
        throw DatosInvalidosError("Un movimiento de tipo '" + to_string(original->tipo) +
                                  "' no se puede anular individualmente");
    if (original->origen != "local")
        throw DatosInvalidosError(
            "Este movimiento vino de otra terminal del depósito: se anula desde esa terminal");
    // Exact test, backed by a unique index (the second of two racing annulments fails there).
    if (movimientos_.tiene_anulacion(movimiento_id))
        throw DatosInvalidosError("Este movimiento ya fue anulado");
    auto producto = productos_.obtener_por_id(original->producto_id);
    if (!producto)
        throw RegistroNoEncontradoError("El producto " + std::to_string(original->producto_id) +
                                        " no existe");
    // Undoes the original's direction: an outgoing movement of 4 gives +4 and an incoming one
    // gives -4. The second case can hit the floor when those units have already left.
    const Decimal delta = es_egreso(original->tipo) ? original->cantidad : -original->cantidad;
    try {
        return en_transaccion(uow_, [&] {
            const auto antes = mover(*producto, delta, false);
            if (!antes)
                throw StockInsuficienteError("Anular este movimiento dejaría el stock en negativo");
            // Storing movimiento_id as the reference ties the annulment to its original.
            return movimientos_.registrar(original->producto_id, TipoMovimientoStock::ANULACION_AJUSTE,
                                          original->cantidad, usuario.id, *antes,
                                          producto->stock_actual, motivo_anulacion, movimiento_id);
        });
    } catch (const RegistroDuplicadoError& e) {
        // When two annulments race past the check above, the loser's duplicate error is turned
        // into the same error type as an ordinary repeat.
        throw DatosInvalidosError(e.what());
    }
}

// The whole batch shares one transaction, so an invalid count in any entry discards the
// adjustments made before it.
std::vector<StockMovimiento> StockService::generar_ajustes_por_inventario(
    std::vector<ConteoInventario>& conteos, const Usuario& usuario) {
    autorizador_.requiere(usuario, permisos::STOCK_INVENTARIAR);
    return en_transaccion(uow_, [&] {
        std::vector<StockMovimiento> escritos;
        for (auto& [producto, contado] : conteos) {
            exigir_cantidad(contado, "La cantidad contada");
            // Compares with the stored stock, not the record's, which may predate later sales. If
            // a product appears twice, its second count is measured against the result of the
            // first, so the last count wins.
            const Decimal almacenado = productos_.obtener_stock(id_de(producto));
            const Decimal diferencia = (contado - almacenado).cuantizar(DECIMALES_STOCK);
            // A product whose count matches leaves no movement, so the returned list can be
            // shorter than the batch.
            if (diferencia.es_cero()) continue;
            const Decimal antes = *mover(producto, diferencia);
            // With 12 stored, a count of 10 logs a negative adjustment of 2, while a count of 15
            // logs an inventory movement of 3.
            escritos.push_back(movimientos_.registrar(
                *producto.id,
                diferencia.es_negativo() ? TipoMovimientoStock::AJUSTE_NEGATIVO
                                         : TipoMovimientoStock::INVENTARIO,
                diferencia.abs(), usuario.id, antes, producto.stock_actual,
                std::string("Inventario físico"), std::nullopt));
        }
        return escritos;
    });
}

std::vector<StockMovimiento> StockService::listar_movimientos_recientes(const Usuario& usuario,
                                                                        int limite) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_VER);
    return movimientos_.listar_recientes(limite);
}

std::vector<StockMovimiento> StockService::listar_movimientos_de_producto(int64_t producto_id,
                                                                          const Usuario& usuario,
                                                                          int limite) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_VER);
    return movimientos_.listar_por_producto(producto_id, limite);
}

std::vector<StockMovimiento> StockService::movimientos_de_referencia(TipoMovimientoStock tipo,
                                                                     int64_t referencia_id) {
    // The kind must go with the id, because sales, purchases and transfers share this reference
    // field and their ids may coincide.
    return movimientos_.listar_por_referencia(tipo, referencia_id);
}

}  // namespace varnel
