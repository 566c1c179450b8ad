#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/entities/producto.h"
#include "domain/entities/stock_movimiento.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/stock_movimiento_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/value_objects/decimal.h"
#include "services/autorizacion.h"

namespace varnel {

// A product as counted in a physical inventory.
using ConteoInventario = std::pair<Producto, Decimal>;

// The one way this terminal changes stock: every move is one statement against the stored value
// plus one movement in the log. The moves of a sale, purchase or transfer join the caller's
// transaction; a manual movement, an annulment and an inventory batch commit by themselves.
// The moving operations set the record's `stock_actual` to the stock left in the data base.
class StockService {
public:
    StockService(IProductoRepository& producto_repo, IStockMovimientoRepository& movimiento_repo,
                 Autorizador& autorizador, IUnitOfWork& unit_of_work);

    Producto& descontar_por_venta(Producto& producto, const Decimal& cantidad,
                                  std::optional<int64_t> venta_id, const Usuario& usuario,
                                  bool forzar = false,
                                  std::optional<std::string> motivo = std::nullopt);
    Producto& revertir_por_anulacion_venta(Producto& producto, const Decimal& cantidad,
                                           std::optional<int64_t> venta_id, const Usuario& usuario,
                                           std::optional<std::string> motivo = std::nullopt);
    Producto& ingresar_por_compra(Producto& producto, const Decimal& cantidad,
                                  std::optional<int64_t> compra_id, const Usuario& usuario,
                                  std::optional<std::string> motivo = std::nullopt);
    Producto& revertir_por_anulacion_compra(Producto& producto, const Decimal& cantidad,
                                            std::optional<int64_t> compra_id, const Usuario& usuario,
                                            std::optional<std::string> motivo = std::nullopt);
    Producto& egresar_por_transferencia(Producto& producto, const Decimal& cantidad,
                                        std::optional<int64_t> transferencia_id,
                                        const Usuario& usuario,
                                        std::optional<std::string> motivo = std::nullopt);
    Producto& ingresar_por_transferencia(Producto& producto, const Decimal& cantidad,
                                         std::optional<int64_t> transferencia_id,
                                         const Usuario& usuario,
                                         std::optional<std::string> motivo = std::nullopt);

    // Needs "stock.ajustar"; floor zero; commits. A given kind must match the sign: an outgoing
    // kind ("merma", "rotura", ...) only with a negative change, any other only with a positive one.
    Producto& ajustar_manual(Producto& producto, const Decimal& cantidad_delta,
                             const std::string& motivo, const Usuario& usuario,
                             std::optional<TipoMovimientoStock> tipo = std::nullopt);
    // Needs "stock.anular_movimiento"; writes the opposite "anulacion_ajuste"; commits.
    StockMovimiento anular_movimiento(int64_t movimiento_id, const std::string& motivo_anulacion,
                                      const Usuario& usuario);
    // Needs "stock.inventariar"; moves each product to its count; one commit for the batch.
    std::vector<StockMovimiento> generar_ajustes_por_inventario(std::vector<ConteoInventario>& conteos,
                                                                const Usuario& usuario);

    // Both need "productos.ver"; newest first.
    std::vector<StockMovimiento> listar_movimientos_recientes(const Usuario& usuario, int limite = 200);
    // The local movements of one kind that a sale, purchase or transfer wrote, oldest first; no
    // permission (for the services that undo their own moves).
    std::vector<StockMovimiento> movimientos_de_referencia(TipoMovimientoStock tipo, int64_t referencia_id);

    std::vector<StockMovimiento> listar_movimientos_de_producto(int64_t producto_id,
                                                                const Usuario& usuario,
                                                                int limite = 500);

private:
    // Moves the stored stock by `delta` in one statement; the stock before (result - delta), or
    // none when the floor refused it. Either way the record holds the stored stock afterwards.
    std::optional<Decimal> mover(Producto& producto, const Decimal& delta, bool permitir_negativo = true);
    // A move without floor and its movement, for the operations that join the caller's transaction.
    Producto& mover_y_registrar(Producto& producto, TipoMovimientoStock tipo, const Decimal& cantidad,
                                std::optional<int64_t> referencia_id, const Usuario& usuario,
                                std::optional<std::string> motivo);

    IProductoRepository& productos_;
    IStockMovimientoRepository& movimientos_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
};

}  // namespace varnel
