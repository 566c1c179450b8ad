/*
 * Declares the store of promotions applied to sales, which borrows its Contexto.
 */
#pragma once

#include "domain/repositories/promocion_aplicacion_repository.h"

namespace varnel {

class Contexto;

class SqlPromocionAplicacionRepository : public IPromocionAplicacionRepository {
public:
    explicit SqlPromocionAplicacionRepository(Contexto& ctx) : ctx_(ctx) {}

    PromocionAplicacion registrar(const PromocionAplicacion& aplicacion) override;
    std::vector<PromocionAplicacion> listar_por_venta(int64_t venta_id) override;

private:
    // Held by reference, so the context has to outlive this object.
    Contexto& ctx_;
};

}  // namespace varnel
