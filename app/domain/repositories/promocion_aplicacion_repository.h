#pragma once

#include <cstdint>
#include <vector>

#include "domain/entities/promocion_aplicacion.h"

namespace varnel {

class IPromocionAplicacionRepository {
public:
    virtual ~IPromocionAplicacionRepository() = default;

    virtual PromocionAplicacion registrar(const PromocionAplicacion& aplicacion) = 0;
    // Applied and excluded rows of the sale, in the order written.
    virtual std::vector<PromocionAplicacion> listar_por_venta(int64_t venta_id) = 0;
};

}  // namespace varnel
