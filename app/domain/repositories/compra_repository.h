#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "domain/entities/compra.h"

namespace varnel {

class ICompraRepository {
public:
    virtual ~ICompraRepository() = default;

    virtual std::optional<Compra> obtener_por_id(int64_t compra_id) = 0;
    // Newest first (date, then id).
    virtual std::vector<Compra> listar_recientes(int limite = 100) = 0;
    // Lines are rewritten only while the stored purchase is in "borrador".
    virtual Compra guardar(const Compra& compra) = 0;
    // Deletes a purchase with its lines; a missing id does nothing.
    virtual void eliminar(int64_t compra_id) = 0;
    // Products of confirmed, stock-affecting purchases dated `desde` or later.
    virtual std::set<int64_t> listar_producto_ids_con_compra_confirmada_desde(
        std::chrono::year_month_day desde) = 0;
};

}  // namespace varnel
