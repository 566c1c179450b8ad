#pragma once

#include "domain/repositories/arqueo_detalle_repository.h"

namespace varnel {

class Contexto;

// Count rows of the registers' closes; append-only, never commits.
class SqlArqueoDetalleRepository : public IArqueoDetalleRepository {
  public:
    explicit SqlArqueoDetalleRepository(Contexto& ctx) : ctx_(ctx) {}

    DetalleArqueo registrar(const DetalleArqueo& detalle) override;
    std::vector<DetalleArqueo> listar_por_caja(int64_t caja_id) override;

  private:
    Contexto& ctx_;
};

}  // namespace varnel
