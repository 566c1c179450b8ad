#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/caja.h"
#include "domain/entities/cliente.h"
#include "domain/entities/forma_pago.h"
#include "domain/entities/movimiento_cuenta_corriente.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/cuenta_corriente_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/value_objects/dinero.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"

namespace varnel {

// A customer with a balance other than zero.
struct ClienteConSaldo {
    Cliente cliente;
    Dinero saldo;
};

// The customers' current-account ledger: balances derived from the movements at every read,
// the credit-limit check and the writes of charges and payments. Movements are only appended.
class CuentaCorrienteService {
public:
    CuentaCorrienteService(ICuentaCorrienteRepository& cc_repo, IClienteRepository& cliente_repo,
                           CajaService& caja_service, Autorizador& autorizador, IUnitOfWork& unit_of_work);
    CuentaCorrienteService(const CuentaCorrienteService&) = delete;
    CuentaCorrienteService& operator=(const CuentaCorrienteService&) = delete;

    // Charges minus payments: positive, the customer owes.
    Dinero saldo(int64_t cliente_id);
    // Newest first; "cuentas_corrientes.ver".
    std::vector<MovimientoCuentaCorriente> listar_movimientos(const Usuario& usuario, int64_t cliente_id);
    // Largest balance first, equal balances in the order they first appear in the ledger;
    // "cuentas_corrientes.ver".
    std::vector<ClienteConSaldo> listar_clientes_con_saldo(const Usuario& usuario);

    // The limit minus the balance; none without a limit.
    std::optional<Dinero> disponible(const Cliente& cliente);
    // LimiteCreditoExcedidoError only when the balance plus the charge is above the limit.
    void verificar_limite(const Cliente& cliente, const Dinero& monto_cargo);

    // Join the caller's transaction: no permission, no commit; the caller rolls back.
    MovimientoCuentaCorriente registrar_cargo(int64_t cliente_id, const Dinero& monto, const std::string& concepto,
                                              const Usuario& usuario,
                                              std::optional<int64_t> venta_id = std::nullopt);
    // The payment that takes back a sale's charge when the sale is annulled.
    MovimientoCuentaCorriente registrar_reversion(int64_t cliente_id, const Dinero& monto,
                                                  const std::string& concepto, const Usuario& usuario,
                                                  int64_t venta_id);

    // A payment on account with one method; "cuentas_corrientes.registrar_pago"; cash goes into
    // `caja`. Commits once; any failure rolls everything back.
    MovimientoCuentaCorriente registrar_pago(int64_t cliente_id, const Dinero& monto, const FormaPago& forma_pago,
                                             const std::optional<Caja>& caja, const Usuario& usuario);

private:
    // Zero for a customer never stored.
    Dinero saldo_de(const Cliente& cliente);
    // Appends a movement inside the caller's transaction.
    MovimientoCuentaCorriente anotar(int64_t cliente_id, TipoMovimientoCuentaCorriente tipo, const Dinero& monto,
                                     const std::string& concepto, const Usuario& usuario,
                                     std::optional<int64_t> venta_id);

    ICuentaCorrienteRepository& movimientos_;
    IClienteRepository& clientes_;
    CajaService& caja_service_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
};

}  // namespace varnel
