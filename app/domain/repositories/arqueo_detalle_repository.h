#pragma once

#include <cstdint>
#include <vector>

#include "domain/entities/detalle_arqueo.h"

namespace varnel {

class IArqueoDetalleRepository {
  public:
    virtual ~IArqueoDetalleRepository() = default;

    // Stores one count row and returns it with its id. Never commits.
    virtual DetalleArqueo registrar(const DetalleArqueo& detalle) = 0;
    // The count rows of a register in the order they were stored.
    virtual std::vector<DetalleArqueo> listar_por_caja(int64_t caja_id) = 0;
};

}  // namespace varnel
