#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/repositories/forma_pago_repository.h"

namespace varnel {

class Contexto;

// Payment methods on one data base context; the instalment plan is replaced on every save.
// Never commits.
class SqlFormaPagoRepository : public IFormaPagoRepository {
  public:
    explicit SqlFormaPagoRepository(Contexto& contexto) : ctx_(contexto) {}

    std::vector<FormaPago> listar() override;
    std::vector<FormaPago> listar_activas() override;
    std::optional<FormaPago> obtener_por_id(int64_t forma_pago_id) override;
    FormaPago guardar(const FormaPago& forma_pago) override;

  private:
    std::vector<FormaPago> leer(const char* sql, std::optional<int64_t> id);
    void reemplazar_cuotas(int64_t forma_pago_id, const std::vector<CuotaFormaPago>& cuotas);

    Contexto& ctx_;
};

}  // namespace varnel
