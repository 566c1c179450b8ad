/*
 * Declares the price history: one method adds a change, the others query by product, by date or by
 * batch.
 */
#pragma once

#include "domain/repositories/historial_precio_repository.h"

namespace varnel {

class Contexto;

// The price history on one data base context. Stages writes, never commits.
class SqlHistorialPrecioRepository : public IHistorialPrecioRepository {
public:
    explicit SqlHistorialPrecioRepository(Contexto& contexto) : ctx_(contexto) {}

    // Without a lote_id the change stands alone and does not show up in the batch queries. Default
    // arguments follow the static type of the call, so calls through the interface use the
    // interface's own defaults.
    HistorialPrecio registrar(int64_t producto_id, TipoHistorialPrecio tipo,
                              const Decimal& precio_anterior, const Decimal& precio_nuevo,
                              OrigenHistorialPrecio origen, int64_t usuario_id,
                              std::optional<std::string> lote_id = std::nullopt) override;
    std::set<int64_t> listar_producto_ids_con_cambio(TipoHistorialPrecio tipo,
                                                     InstanteUtc desde) override;
    std::map<int64_t, InstanteUtc> obtener_ultimas_fechas(
        const std::vector<int64_t>& producto_ids) override;
    std::vector<ResumenLote> listar_lotes(int limite = 50) override;
    std::vector<HistorialPrecio> listar_por_lote(const std::string& lote_id) override;

private:
    // Borrowed, so it must outlive the repository.
    Contexto& ctx_;
};

}  // namespace varnel
