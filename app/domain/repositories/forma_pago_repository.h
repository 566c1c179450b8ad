#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/entities/forma_pago.h"

namespace varnel {

class IFormaPagoRepository {
  public:
    virtual ~IFormaPagoRepository() = default;

    // All methods, active and inactive, ascending id.
    virtual std::vector<FormaPago> listar() = 0;
    virtual std::vector<FormaPago> listar_activas() = 0;
    virtual std::optional<FormaPago> obtener_por_id(int64_t forma_pago_id) = 0;
    // Inserts or updates; the instalment plan is always replaced whole.
    virtual FormaPago guardar(const FormaPago& forma_pago) = 0;
    // A number that changes whenever the stored methods may have changed, so that a reader may
    // keep what it read while the number stays; none when unknown (read every time).
    virtual std::optional<uint64_t> version() { return std::nullopt; }
};

}  // namespace varnel
