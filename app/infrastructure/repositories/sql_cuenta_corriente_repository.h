#pragma once

#include "domain/repositories/cuenta_corriente_repository.h"

namespace varnel {

class Contexto;

// Customers' append-only ledgers; balances are summed from the entries at every call.
class SqlCuentaCorrienteRepository : public ICuentaCorrienteRepository {
  public:
    explicit SqlCuentaCorrienteRepository(Contexto& ctx) : ctx_(ctx) {}

    std::vector<MovimientoCuentaCorriente> listar_movimientos(int64_t cliente_id) override;
    MovimientoCuentaCorriente registrar(const MovimientoCuentaCorriente& movimiento) override;
    Dinero saldo(int64_t cliente_id) override;
    std::vector<std::pair<int64_t, Dinero>> listar_saldos() override;

  private:
    Contexto& ctx_;
};

}  // namespace varnel
