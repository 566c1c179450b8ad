/*
 * Declares the SQL-backed store of stock movements: one call records a movement, the others look
 * movements up, and all of them work through the context given at construction.
 */
#pragma once

#include "domain/repositories/stock_movimiento_repository.h"

namespace varnel {

class Contexto;

// The stock ledger on one data base context. Stages writes, never commits.
class SqlStockMovimientoRepository : public IStockMovimientoRepository {
public:
    explicit SqlStockMovimientoRepository(Contexto& contexto) : ctx_(contexto) {}

    // Default arguments follow the static type used in the call, so a call through
    // IStockMovimientoRepository takes the defaults declared there, not these.
    StockMovimiento registrar(int64_t producto_id, TipoMovimientoStock tipo, const Decimal& cantidad,
                              std::optional<int64_t> usuario_id,
                              std::optional<Decimal> stock_anterior,
                              std::optional<Decimal> stock_resultante,
                              std::optional<std::string> motivo = std::nullopt,
                              std::optional<int64_t> referencia_id = std::nullopt) override;
    std::optional<StockMovimiento> obtener_por_id(int64_t movimiento_id) override;
    bool tiene_anulacion(int64_t movimiento_id) override;
    std::vector<StockMovimiento> listar_recientes(int limite = 200) override;
    std::vector<StockMovimiento> listar_por_producto(int64_t producto_id, int limite = 500) override;
    std::vector<StockMovimiento> listar_por_referencia(TipoMovimientoStock tipo, int64_t referencia_id) override;

private:
    // Held by reference, so the context must outlive this repository.
    Contexto& ctx_;
};

}  // namespace varnel
