#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/entities/historial_precio.h"
#include "domain/entities/resumen_lote.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// The price history: append-only.
class IHistorialPrecioRepository {
public:
    virtual ~IHistorialPrecioRepository() = default;

    virtual HistorialPrecio registrar(int64_t producto_id, TipoHistorialPrecio tipo,
                                      const Decimal& precio_anterior, const Decimal& precio_nuevo,
                                      OrigenHistorialPrecio origen, int64_t usuario_id,
                                      std::optional<std::string> lote_id = std::nullopt) = 0;
    // Products with a change of kind `tipo` at or after `desde`.
    virtual std::set<int64_t> listar_producto_ids_con_cambio(TipoHistorialPrecio tipo,
                                                             InstanteUtc desde) = 0;
    // Latest change of any kind per product; products without changes are absent.
    virtual std::map<int64_t, InstanteUtc> obtener_ultimas_fechas(
        const std::vector<int64_t>& producto_ids) = 0;
    // One summary per batch, newest first.
    virtual std::vector<ResumenLote> listar_lotes(int limite = 50) = 0;
    // Every event of one batch, oldest first.
    virtual std::vector<HistorialPrecio> listar_por_lote(const std::string& lote_id) = 0;
};

}  // namespace varnel
