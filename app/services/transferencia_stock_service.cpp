/*
 * Confirms the dispatch or receipt of a stock transfer between depots and moves the local stock to
 * match. Both confirmations take the same path: permission, the open transfer, its lines, the
 * product of each line, the quantity checks, the portal when it must hear first, and then one
 * transaction. Lines, products and quantities travel as parallel vectors, so index i means the
 * same line in each of them. The portal call comes before the transaction, so a refusal there
 * leaves stock and lines untouched. Inside the transaction the state change comes first and the
 * stock movements follow.
 */
#include "services/transferencia_stock_service.h"

#include <exception>
#include <optional>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"

namespace varnel {

namespace {

using Json = ConfirmacionEnPortal::Json;

// Shared by the two points that refuse a stale transfer: the read in `pendiente` and the
// conditional write in `resolver`.
const char* const YA_NO_PENDIENTE = "Esa transferencia ya no está pendiente en esta terminal.";

// A quantity as a JSON number.
Json numero(const Decimal& d) { return d.es_cero() ? Json(0.0) : Json(d.a_real()); }

// The line's name, or its internal code when it has none.
const std::string& nombre_de(const LineaTransferencia& linea) {
    // The result refers into the line itself, so the line has to outlive its use.
    return linea.nombre.empty() ? linea.codigo_interno : linea.nombre;
}

}  // namespace

TransferenciaStockService::TransferenciaStockService(ITransferenciasStore& store, IProductoRepository& producto_repo,
                                                     StockService& stock_service, Autorizador& autorizador,
                                                     IUnitOfWork& unit_of_work, ConfirmacionEnPortal* portal)
    : store_(store),
      productos_(producto_repo),
      stock_(stock_service),
      autorizador_(autorizador),
      uow_(unit_of_work),
      portal_(portal) {}

std::vector<TransferenciaVista> TransferenciaStockService::listar(const Usuario& usuario, bool solo_abiertas) {
    // The stock page lists at every entry: a user without the permission sees no transfers
    // instead of being asked for a supervisor code each time.
    const auto sin_elevacion = autorizador_.sin_elevacion();
    autorizador_.requiere(usuario, permisos::STOCK_AJUSTAR);
    return store_.listar(solo_abiertas);
}

// An unknown id, another role and another state all end in the same error. Confirming a dispatch
// twice shows it: the second attempt reads a transfer already in TRANSFERENCIA_ENVIADA instead of
// TRANSFERENCIA_POR_ENVIAR and is refused. This read happens before the transaction, so `resolver`
// tests the state again when it writes.
Transferencia TransferenciaStockService::pendiente(int64_t transferencia_id, const char* rol, const char* estado) {
    std::optional<Transferencia> t = store_.obtener(transferencia_id);
    if (!t || t->rol != rol || t->estado != estado) throw DatosInvalidosError(YA_NO_PENDIENTE);
    return *std::move(t);
}

std::vector<Producto> TransferenciaStockService::resolver_productos(const std::vector<LineaTransferencia>& lineas) {
    std::vector<Producto> productos;
    std::string faltantes;
    for (const LineaTransferencia& linea : lineas) {
        std::optional<Producto> p = productos_.obtener_por_codigo_interno(linea.codigo_interno);
        // The barcode is only a fallback for when the internal code finds nothing; a missing or
        // empty barcode is not searched.
        if (!p && linea.codigo_barras && !linea.codigo_barras->empty())
            p = productos_.buscar_por_codigo_barras(*linea.codigo_barras);
        if (p) {
            productos.push_back(*std::move(p));
            continue;
        }
        // Missing products are gathered instead of stopping at the first, so one message names
        // them all, as in "Yerba (A1), B2 (B2)", where the second line has no name and shows its
        // code twice.
        if (!faltantes.empty()) faltantes += ", ";
        faltantes += nombre_de(linea) + " (" + linea.codigo_interno + ")";
    }
    if (!faltantes.empty()) {
        throw DatosInvalidosError("Estos productos no existen en esta terminal: " + faltantes +
                                  ". Cargalos (mismo código interno) y volvé a intentar.");
    }
    // Reached only when no line lacked a product, so the result has exactly one entry per line,
    // which the callers rely on when they index by line.
    return productos;
}

// False means that the portal was not told here, and the caller stores that value with the
// transfer as its reported flag. Both failures handled below leave as DatosInvalidosError, which
// stops the caller before its own transaction begins.
bool TransferenciaStockService::confirmar_en_portal(const Transferencia& transferencia, const std::vector<Json>& items) {
    if (portal_ == nullptr || !portal_->requerida()) return false;
    try {
        portal_->confirmar(transferencia.rol, transferencia.portal_id, items);
        return true;
    } catch (const TransferenciaDeOtraTerminalError&) {
        // The other terminal moved the stock; its movements arrive through the shared stock.
        const auto causa = std::current_exception();
        // The caller's transaction has not started yet, so this cancellation needs its own. It is
        // stored as already reported because the portal holds the other terminal's confirmation.
        // The result of the write is not examined, since the user gets the same message in either
        // case.
        en_transaccion(uow_, [&] {
            store_.resolver(transferencia.id, transferencia.estado, TRANSFERENCIA_CANCELADA, true);
        });
        throw DatosInvalidosError(
            "Esta transferencia ya la confirmó otra caja del depósito: el stock lo movió esa caja y llega acá por la "
            "sincronización. Se quita de la lista.",
            causa);
    } catch (const SyncNoDisponibleError& e) {
        // Nothing is written on this path, so the transfer stays open locally and can be confirmed
        // again once there is a connection.
        throw DatosInvalidosError(
            std::string("No se pudo avisar al portal. En un depósito con stock compartido, confirmar una transferencia "
                        "necesita conexión para que no la confirmen dos cajas. (") +
                e.what() + ")",
            std::current_exception());
    }
}

void TransferenciaStockService::resolver(const Transferencia& transferencia, const char* estado, bool reportada) {
    // The first write of the transaction: once it holds, no other context changes the transfer.
    if (!store_.resolver(transferencia.id, transferencia.estado, estado, reportada))
        throw DatosInvalidosError(YA_NO_PENDIENTE);
}

void TransferenciaStockService::confirmar_envio(const Usuario& usuario, int64_t transferencia_id) {
    autorizador_.requiere(usuario, permisos::STOCK_AJUSTAR);
    const Transferencia t = pendiente(transferencia_id, ROL_ORIGEN, TRANSFERENCIA_POR_ENVIAR);
    const std::vector<LineaTransferencia> lineas = store_.items_de(t.id);
    std::vector<Producto> productos = resolver_productos(lineas);

    std::vector<Json> items;
    for (std::size_t i = 0; i < lineas.size(); ++i) {
        const LineaTransferencia& linea = lineas[i];
        const Producto& p = productos[i];
        // Stock equal to the quantity is enough: with 5 available, a line of 5 passes and a line
        // of 8 raises the error. It is raised before the portal is told, so one short line stops
        // the whole transfer.
        if (p.stock_actual < linea.cantidad) {
            throw StockInsuficienteError("Stock insuficiente de '" + p.nombre + "': disponible " +
                                         p.stock_actual.to_string() + ", a transferir " + linea.cantidad.to_string());
        }
        Json item = Json::object();
        item["codigo_interno"] = linea.codigo_interno;
        item["cantidad"] = numero(linea.cantidad);
        items.push_back(std::move(item));
    }

    const bool reportada = confirmar_en_portal(t, items);
    en_transaccion(uow_, [&] {
        // Must stay ahead of the loop: if the transfer left its open state since it was read, this
        // throws before any stock goes out.
        resolver(t, TRANSFERENCIA_ENVIADA, reportada);
        const std::string motivo = "Transferencia a " + t.deposito_destino;
        for (std::size_t i = 0; i < lineas.size(); ++i) {
            stock_.egresar_por_transferencia(productos[i], lineas[i].cantidad, t.id, usuario, motivo);
            store_.confirmar_item(lineas[i].id, lineas[i].cantidad);
        }
    });
}

void TransferenciaStockService::confirmar_recepcion(const Usuario& usuario, int64_t transferencia_id,
                                                    const CantidadesRecibidas& recibido) {
    autorizador_.requiere(usuario, permisos::STOCK_AJUSTAR);
    const Transferencia t = pendiente(transferencia_id, ROL_DESTINO, TRANSFERENCIA_POR_RECIBIR);
    const std::vector<LineaTransferencia> lineas = store_.items_de(t.id);
    std::vector<Producto> productos = resolver_productos(lineas);

    std::vector<Decimal> cantidades;
    std::vector<Json> items;
    for (const LineaTransferencia& linea : lineas) {
        // Rounding comes before the range check, so the value checked is the one sent and stored.
        // For a line of 10, a received 7.1234 becomes 7.123 and passes, 10.0004 becomes 10.000 and
        // passes, and 10.5 is refused. An explicit 0 is valid and differs from a missing code,
        // which takes the full 10.
        const auto it = recibido.find(linea.codigo_interno);
        // Stored with three decimals, like the line's column, so stock and line agree.
        const Decimal q = it == recibido.end() ? linea.cantidad : it->second.cuantizar(3);
        if (q.es_negativo() || q > linea.cantidad) {
            throw DatosInvalidosError("La cantidad recibida de '" + nombre_de(linea) + "' debe estar entre 0 y " +
                                      linea.cantidad.to_string());
        }
        cantidades.push_back(q);
        Json item = Json::object();
        item["codigo_interno"] = linea.codigo_interno;
        item["cantidad_recibida"] = numero(q);
        items.push_back(std::move(item));
    }

    const bool reportada = confirmar_en_portal(t, items);
    en_transaccion(uow_, [&] {
        resolver(t, TRANSFERENCIA_RECIBIDA, reportada);
        const std::string motivo = "Transferencia desde " + t.deposito_origen;
        for (std::size_t i = 0; i < lineas.size(); ++i) {
            // The line is confirmed even with quantity 0, so it records that nothing arrived. For
            // a line of 10 with 7 received, the line stores 7 and the stock grows by 7.
            store_.confirmar_item(lineas[i].id, cantidades[i]);
            // A shortfall is simply not added.
            if (cantidades[i] > Decimal(0))
                stock_.ingresar_por_transferencia(productos[i], cantidades[i], t.id, usuario, motivo);
        }
    });
}

}  // namespace varnel
