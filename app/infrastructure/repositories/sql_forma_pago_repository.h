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
    // Moves at every save through this repository (also one that fails or is rolled back: a
    // reader then only reads again) and at every commit of another connection to the file
    // (SQLite's data_version); none when the latter cannot be read.
    std::optional<uint64_t> version() override;

  private:
    std::vector<FormaPago> leer(const char* sql, std::optional<int64_t> id);
    void reemplazar_cuotas(int64_t forma_pago_id, const std::vector<CuotaFormaPago>& cuotas);

    Contexto& ctx_;
    uint64_t guardados_ = 0;
};

}  // namespace varnel
