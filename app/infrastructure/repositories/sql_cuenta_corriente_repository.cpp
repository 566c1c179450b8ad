/*
 * Appends entries to customers' running accounts and works out balances from them. registrar
 * stamps each entry with the context's clock and returns it as stored. saldo and listar_saldos use
 * the same SQL expression for the sum, so a customer's balance is the same in both.
 */
#include "infrastructure/repositories/sql_cuenta_corriente_repository.h"

#include <string>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// movimiento_de_fila reads these by position, 0 to 9. The trailing space lets the caller append
// its WHERE directly.
constexpr const char* COLUMNAS =
    "SELECT id, cliente_id, tipo, monto, concepto, usuario_id, venta_id, forma_pago_id, "
    "cobranza_id,"
    " fecha FROM movimientos_cuenta_corriente ";

// Signed amount of an entry: charges add, every other entry subtracts. Summed SQL values are
// rounded to the cent.
constexpr const char* SUMA_SALDO =
    "ROUND(COALESCE(SUM(CASE WHEN tipo = 'cargo' THEN monto ELSE -monto END), 0), 2)";

MovimientoCuentaCorriente movimiento_de_fila(const Sentencia& s) {
    return {.id = s.entero(0),
            .cliente_id = s.entero(1),
            .tipo = s.enumerado<TipoMovimientoCuentaCorriente>(2),
            .monto = s.dinero(3),
            .concepto = s.texto(4),
            .usuario_id = s.entero(5),
            .venta_id = s.entero_opcional(6),
            .forma_pago_id = s.entero_opcional(7),
            .cobranza_id = s.entero_opcional(8),
            .fecha = s.instante(9)};
}

}  // namespace

// Newest first; the id settles the order of entries with the same instant.
std::vector<MovimientoCuentaCorriente> SqlCuentaCorrienteRepository::listar_movimientos(
    int64_t cliente_id) {
    auto s =
        ctx_.preparar(std::string(COLUMNAS) + "WHERE cliente_id = ? ORDER BY fecha DESC, id DESC");
    s.vincular(1, cliente_id);
    return leer_filas(s, movimiento_de_fila);
}

MovimientoCuentaCorriente SqlCuentaCorrienteRepository::registrar(
    const MovimientoCuentaCorriente& m) {
    // Used for both the row and the returned entry, so the two agree. A date already set in m is
    // ignored.
    const InstanteUtc ahora = ctx_.ahora_utc();
    // nullopt takes the place of m.id, so an entry that carries an id is still inserted as a new
    // one.
    return guardar_conocido(
        ctx_, "Movimiento de cuenta corriente", std::nullopt,
        [&](Contexto& ctx) {
            ctx.preparar(
                   "INSERT INTO movimientos_cuenta_corriente (cliente_id, tipo, monto, concepto,"
                   " fecha, usuario_id, venta_id, forma_pago_id, cobranza_id)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .vincular_todos(m.cliente_id, m.tipo, m.monto.monto(), m.concepto, ahora,
                                m.usuario_id, m.venta_id, m.forma_pago_id, m.cobranza_id)
                .ejecutar();
            return ctx.ultimo_id();
        },
        [](Contexto&, int64_t) { return false; },  // append-only: never updated
        [&](int64_t id) {
            MovimientoCuentaCorriente guardado = m;
            guardado.id = id;
            // The row receives the amount as given, while the caller gets it in stored form, as
            // listar_movimientos would read it.
            guardado.monto = almacenado::dinero(m.monto);
            guardado.fecha = ahora;
            return guardado;
        });
}

// A charge of 100.00 and a payment of 30.00 give 70.00, so a positive result means charges exceed
// the rest. A customer without entries gets 0: SUM is NULL there and COALESCE replaces it. The
// aggregate always yields one row.
Dinero SqlCuentaCorrienteRepository::saldo(int64_t cliente_id) {
    auto s = ctx_.preparar(std::string("SELECT ") + SUMA_SALDO +
                           " FROM movimientos_cuenta_corriente WHERE cliente_id = ?");
    s.vincular(1, cliente_id);
    s.siguiente();
    return s.dinero(0);
}

// HAVING tests the rounded sum, so a leftover such as 0.001 from adding fractions counts as
// settled and the customer is left out. Customers come in the order of their first entry, and
// those without entries do not appear.
std::vector<std::pair<int64_t, Dinero>> SqlCuentaCorrienteRepository::listar_saldos() {
    auto s = ctx_.preparar(std::string("SELECT cliente_id, ") + SUMA_SALDO +
                           " FROM movimientos_cuenta_corriente GROUP BY cliente_id HAVING " +
                           SUMA_SALDO + " <> 0 ORDER BY MIN(id)");
    std::vector<std::pair<int64_t, Dinero>> saldos;
    while (s.siguiente()) saldos.emplace_back(s.entero(0), s.dinero(1));
    return saldos;
}

}  // namespace varnel
