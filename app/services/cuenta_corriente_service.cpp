/*
 * Keeps what customers owe on account by appending charges and payments to a movement repository
 * and reading balances back from it; no balance is held in this class. The public listings and
 * registrar_pago open their own transaction and check a permission first. registrar_cargo and
 * registrar_reversion do neither, because they run inside the transaction of the sale that calls
 * them, and both go through anotar. verificar_limite is a separate step: the charge methods do not
 * call it, so a caller that wants the credit limit enforced has to run it before registering the
 * charge.
 */
#include "services/cuenta_corriente_service.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/value_objects/precision_numerica.h"
#include "services/caja_vigente.h"

namespace varnel {

CuentaCorrienteService::CuentaCorrienteService(ICuentaCorrienteRepository& cc_repo, IClienteRepository& cliente_repo,
                                               CajaService& caja_service, Autorizador& autorizador,
                                               IUnitOfWork& unit_of_work)
    : movimientos_(cc_repo),
      clientes_(cliente_repo),
      caja_service_(caja_service),
      autorizador_(autorizador),
      uow_(unit_of_work) {}

Dinero CuentaCorrienteService::saldo(int64_t cliente_id) { return movimientos_.saldo(cliente_id); }

Dinero CuentaCorrienteService::saldo_de(const Cliente& cliente) {
    return cliente.id ? movimientos_.saldo(*cliente.id) : Dinero::cero();
}

std::vector<MovimientoCuentaCorriente> CuentaCorrienteService::listar_movimientos(const Usuario& usuario,
                                                                                  int64_t cliente_id) {
    // In a transaction, so that a supervisor authorisation's record is committed.
    return en_transaccion(uow_, [&] {
        // The check comes before the read, so a refused user gets no movements: the exception
        // leaves the lambda before the repository is asked.
        autorizador_.requiere(usuario, permisos::CUENTAS_CORRIENTES_VER);
        return movimientos_.listar_movimientos(cliente_id);
    });
}

std::vector<ClienteConSaldo> CuentaCorrienteService::listar_clientes_con_saldo(const Usuario& usuario) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::CUENTAS_CORRIENTES_VER);
        const std::vector<std::pair<int64_t, Dinero>> saldos = movimientos_.listar_saldos();
        // One read of the customers rather than one per balance; an id that does not resolve
        // is skipped.
        std::unordered_map<int64_t, Cliente> por_id;
        // With no balances to show, the full customer read is skipped and the result is an empty
        // list.
        if (!saldos.empty()) {
            for (Cliente& c : clientes_.listar_todos()) {
                if (c.id) por_id.emplace(*c.id, std::move(c));
            }
        }
        std::vector<ClienteConSaldo> lista;
        for (const auto& [cliente_id, saldo] : saldos) {
            const auto cliente = por_id.find(cliente_id);
            if (cliente != por_id.end()) lista.push_back({cliente->second, saldo});
        }
        // Descending by balance, so customers with a negative balance come last. The sort has to
        // be stable to keep equal balances in the order listar_saldos gave them: A 50, B 80, C 50
        // becomes B, A, C.
        std::stable_sort(lista.begin(), lista.end(),
                         [](const ClienteConSaldo& a, const ClienteConSaldo& b) { return a.saldo > b.saldo; });
        return lista;
    });
}

// An empty result means that no limit applies, which is different from zero, where the credit is
// used up. The result can be negative: a limit of 1000 with a balance of 1200 gives -200.
std::optional<Dinero> CuentaCorrienteService::disponible(const Cliente& cliente) {
    if (!cliente.limite_credito) return std::nullopt;
    return Dinero(*cliente.limite_credito) - saldo_de(cliente);
}

void CuentaCorrienteService::verificar_limite(const Cliente& cliente, const Dinero& monto_cargo) {
    if (!cliente.limite_credito) return;
    const Dinero limite(*cliente.limite_credito);
    // The balance is read again on each call, so charges already recorded count. Reaching the
    // limit exactly is allowed: with a limit of 1000 and a balance of 800, a charge of 200 passes
    // and one of 201 throws. Nothing is written here.
    const Dinero proyectado = saldo_de(cliente) + monto_cargo;
    if (proyectado > limite) {
        throw LimiteCreditoExcedidoError("La venta supera el límite de crédito de " + cliente.razon_social +
                                         " (límite " + limite.to_string() + ", quedaría en " +
                                         proyectado.to_string() + ")");
    }
}

MovimientoCuentaCorriente CuentaCorrienteService::anotar(int64_t cliente_id, TipoMovimientoCuentaCorriente tipo,
                                                         const Dinero& monto, const std::string& concepto,
                                                         const Usuario& usuario, std::optional<int64_t> venta_id) {
    // Checked before the write, so an amount over the maximum never reaches the ledger. The
    // direction of the movement is carried by tipo, not by the sign of monto.
    exigir_maximo_monto(monto.monto(), "El monto del movimiento");
    // value() throws std::bad_optional_access for a user without an id, so no movement is stored
    // without its author.
    return movimientos_.registrar({.cliente_id = cliente_id,
                                   .tipo = tipo,
                                   .monto = monto,
                                   .concepto = concepto,
                                   .usuario_id = usuario.id.value(),
                                   .venta_id = venta_id});
}

MovimientoCuentaCorriente CuentaCorrienteService::registrar_cargo(int64_t cliente_id, const Dinero& monto,
                                                                  const std::string& concepto,
                                                                  const Usuario& usuario,
                                                                  std::optional<int64_t> venta_id) {
    return anotar(cliente_id, TipoMovimientoCuentaCorriente::CARGO, monto, concepto, usuario, venta_id);
}

MovimientoCuentaCorriente CuentaCorrienteService::registrar_reversion(int64_t cliente_id, const Dinero& monto,
                                                                      const std::string& concepto,
                                                                      const Usuario& usuario, int64_t venta_id) {
    // The original charge stays in the ledger and is cancelled by an opposite entry: a charge of
    // 500 followed by a reversal of 500 adds zero to the balance. Here venta_id is mandatory, so
    // the entry always points to its sale.
    return anotar(cliente_id, TipoMovimientoCuentaCorriente::PAGO, monto, concepto, usuario, venta_id);
}

MovimientoCuentaCorriente CuentaCorrienteService::registrar_pago(int64_t cliente_id, const Dinero& monto,
                                                                 const FormaPago& forma_pago,
                                                                 const std::optional<Caja>& caja,
                                                                 const Usuario& usuario) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::CUENTAS_CORRIENTES_REGISTRAR_PAGO);
        const std::optional<Cliente> cliente = clientes_.obtener_por_id(cliente_id);
        if (!cliente) throw RegistroNoEncontradoError("El cliente " + std::to_string(cliente_id) + " no existe");
        // Since tipo already makes a payment lower the balance, a negative amount would raise the
        // debt instead. The amount is not compared with the balance: paying 300 against a debt of
        // 200 leaves -100, in the customer's favour.
        if (monto.monto().signo() <= 0) throw DatosInvalidosError("El monto del pago debe ser mayor a cero");
        exigir_maximo_monto(monto.monto(), "El monto del pago");
        MovimientoCuentaCorriente pago = movimientos_.registrar({.cliente_id = cliente_id,
                                                                 .tipo = TipoMovimientoCuentaCorriente::PAGO,
                                                                 .monto = monto,
                                                                 .concepto = "Pago a cuenta — " + forma_pago.nombre,
                                                                 .usuario_id = usuario.id.value(),
                                                                 .forma_pago_id = forma_pago.id});
        // Only cash touches the till; other methods leave just the ledger entry. The missing-till
        // check runs after the payment was registered, and that is sound only because both writes
        // share this transaction: the exception undoes the payment too.
        if (forma_pago.tipo == tipo_forma_pago::EFECTIVO) {
            if (!caja) throw DatosInvalidosError("Hace falta una caja abierta para registrar un pago en efectivo");
            Caja vigente = caja_vigente(caja_service_, *caja);
            caja_service_.registrar_movimiento(vigente, TipoMovimientoCaja::INGRESO, monto,
                                               "Cobro cta. cte. — " + cliente->razon_social, usuario);
        }
        return pago;
    });
}

}  // namespace varnel
