#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/entities/denominacion.h"

namespace varnel {

class IDenominacionRepository {
  public:
    virtual ~IDenominacionRepository() = default;

    // Active denominations in display order.
    virtual std::vector<Denominacion> listar_activas() = 0;
    // A denomination whether active or not, or none.
    virtual std::optional<Denominacion> obtener_por_id(int64_t denominacion_id) = 0;
};

}  // namespace varnel
