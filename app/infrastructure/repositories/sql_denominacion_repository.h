#pragma once

#include "domain/repositories/denominacion_repository.h"

namespace varnel {

class Contexto;

// Bank notes and coins of the count (read only).
class SqlDenominacionRepository : public IDenominacionRepository {
  public:
    explicit SqlDenominacionRepository(Contexto& ctx) : ctx_(ctx) {}

    std::vector<Denominacion> listar_activas() override;
    std::optional<Denominacion> obtener_por_id(int64_t denominacion_id) override;

  private:
    Contexto& ctx_;
};

}  // namespace varnel
