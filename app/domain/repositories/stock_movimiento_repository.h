#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/entities/stock_movimiento.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// The stock ledger: append-only; listings newest first.
class IStockMovimientoRepository {
public:
    virtual ~IStockMovimientoRepository() = default;

    // Appends one local movement and returns it as read back. A second local annulment of one
    // movement raises RegistroDuplicadoError "Este movimiento ya fue anulado".
    virtual StockMovimiento registrar(int64_t producto_id, TipoMovimientoStock tipo,
                                      const Decimal& cantidad, std::optional<int64_t> usuario_id,
                                      std::optional<Decimal> stock_anterior,
                                      std::optional<Decimal> stock_resultante,
                                      std::optional<std::string> motivo = std::nullopt,
                                      std::optional<int64_t> referencia_id = std::nullopt) = 0;
    virtual std::optional<StockMovimiento> obtener_por_id(int64_t movimiento_id) = 0;
    // Whether a local "anulacion_ajuste" names `movimiento_id` as its reference.
    virtual bool tiene_anulacion(int64_t movimiento_id) = 0;
    virtual std::vector<StockMovimiento> listar_recientes(int limite = 200) = 0;
    virtual std::vector<StockMovimiento> listar_por_producto(int64_t producto_id,
                                                             int limite = 500) = 0;
    // The local movements of one kind that name `referencia_id`, oldest first.
    virtual std::vector<StockMovimiento> listar_por_referencia(TipoMovimientoStock tipo,
                                                               int64_t referencia_id) = 0;
};

}  // namespace varnel
