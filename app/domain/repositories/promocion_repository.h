#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/entities/promocion.h"

namespace varnel {

class IPromocionRepository {
public:
    virtual ~IPromocionRepository() = default;

    virtual std::optional<Promocion> obtener_por_id(int64_t promocion_id) = 0;
    // Every promotion, ordered by name.
    virtual std::vector<Promocion> listar_todas() = 0;
    // Active and within its dates on `hoy`, in ascending id (the engine relies on it).
    virtual std::vector<Promocion> listar_vigentes(std::chrono::year_month_day hoy) = 0;
    // Every condition list is rewritten whole.
    virtual Promocion guardar(const Promocion& promocion) = 0;
    // Deletes a promotion with its conditions; a missing id does nothing.
    virtual void eliminar(int64_t promocion_id) = 0;
    // True when some sale names the promotion, excluded rows included.
    virtual bool existe_uso(int64_t promocion_id) = 0;
};

}  // namespace varnel
