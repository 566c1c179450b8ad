#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "domain/entities/movimiento_cuenta_corriente.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

class ICuentaCorrienteRepository {
  public:
    virtual ~ICuentaCorrienteRepository() = default;

    // The customer's ledger, newest first.
    virtual std::vector<MovimientoCuentaCorriente> listar_movimientos(int64_t cliente_id) = 0;
    // Appends an entry (time of insertion) and returns it as stored. Never commits.
    virtual MovimientoCuentaCorriente registrar(const MovimientoCuentaCorriente& movimiento) = 0;
    // Charges minus payments, summed at every call: positive, the customer owes.
    virtual Dinero saldo(int64_t cliente_id) = 0;
    // (customer id, balance) per customer whose balance is not zero, in the order in which the
    // customers first appear in the ledger.
    virtual std::vector<std::pair<int64_t, Dinero>> listar_saldos() = 0;
};

}  // namespace varnel
