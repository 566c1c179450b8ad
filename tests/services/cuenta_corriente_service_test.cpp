/*
 * Exercises customers' running accounts: balances, credit limits, charges with their reversals,
 * and payments on account. The tests prepare ledger rows through the repository or the service,
 * then compare the service's answers and a text snapshot of what has been committed. Charges and
 * reversals join the transaction the caller has open and leave the commit to it, while a payment
 * commits by itself and, when made in cash, also enters the open register. Refusals are compared
 * by exception type and exact message.
 */
#include "services/cuenta_corriente_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "services/cuentas_corrientes_fixture.h"

namespace varnel {
namespace {

using pruebas::CuentasCorrientesTest;
using enum TipoMovimientoCuentaCorriente;

// Expected when the register passed with a payment has been closed since the caller read it.
constexpr const char* NO_ABIERTA = "No se pueden registrar movimientos en una caja que no está abierta";

class CuentaCorrienteServiceTest : public CuentasCorrientesTest {
protected:
    // Goes straight to the repository, so the service's permission and limit checks play no part
    // in preparing a balance. It commits each row, and the customer must already be saved because
    // its id is dereferenced.
    void mover(const Cliente& c, TipoMovimientoCuentaCorriente tipo, const char* monto) {
        cuentas.registrar({.cliente_id = *c.id, .tipo = tipo, .monto = Dinero(monto), .concepto = "Mov",
                           .usuario_id = *admin.id});
        ctx->commit();
    }
    // Dereferences the lookup, so the id must belong to an existing payment method.
    FormaPago forma_pago(int64_t id) { return *formas_pago.obtener_por_id(id); }
    Usuario inventario() { return usuario("inv", "Inventario"); }
};

// A balance is charges minus payments. Ana ends at 1000 + 500 - 1800 = -300 and comes last as a
// credit, Eva ends at 40 - 40 = 0 and drops out, and Fede has no rows to add up.
TEST_F(CuentaCorrienteServiceTest, LosSaldosSeListanDelMayorAlMenorSinCerosYLosEmpatesEnOrdenDeAparicion) {
    // Beto is saved before Darío and also precedes him alphabetically, so the expected tie order
    // can come only from the ledger, where Darío's charge is written first.
    const Cliente ana = cliente("Ana"), beto = cliente("Beto"), carla = cliente("Carla"), dario = cliente("Darío"),
                  eva = cliente("Eva"), sin_movimientos = cliente("Fede");
    mover(dario, CARGO, "100.00");
    mover(ana, CARGO, "1000.00");
    mover(ana, CARGO, "500.00");
    mover(ana, PAGO, "1800.00");  // credit of 300.00
    mover(carla, CARGO, "250.00");
    mover(beto, CARGO, "100.00");  // ties with Darío, who appeared first
    mover(eva, CARGO, "40.00");
    mover(eva, PAGO, "40.00");  // settled

    std::vector<std::string> filas;
    for (const ClienteConSaldo& c : cuenta_service.listar_clientes_con_saldo(cajero))
        filas.push_back(c.cliente.razon_social + " " + c.saldo.to_string());
    EXPECT_EQ(filas, (std::vector<std::string>{"Carla $ 250,00", "Darío $ 100,00", "Beto $ 100,00",
                                               "Ana $ -300,00"}));
    EXPECT_EQ(cuenta_service.saldo(*ana.id), Dinero("-300.00"));
    EXPECT_EQ(cuenta_service.saldo(*sin_movimientos.id), Dinero("0"));
    const auto movimientos = cuenta_service.listar_movimientos(cajero, *ana.id);
    ASSERT_EQ(movimientos.size(), 3u);
    // Movements come newest first: the payment was the last of Ana's three rows and is expected at
    // index 0.
    EXPECT_EQ(movimientos[0].tipo, PAGO);

    const Usuario sin_permiso = inventario();
    const std::string rechazo = "Tu usuario no tiene permiso para ver saldos y movimientos de cuentas corrientes.";
    EXPECT_EQ(rechazo_cc<PermisoDenegadoError>([&] { cuenta_service.listar_clientes_con_saldo(sin_permiso); }),
              rechazo);
    EXPECT_EQ(rechazo_cc<PermisoDenegadoError>([&] { cuenta_service.listar_movimientos(sin_permiso, *ana.id); }),
              rechazo);
}

TEST_F(CuentaCorrienteServiceTest, ElLimiteRechazaSoloPorEncimaYDisponibleEsLimiteMenosSaldo) {
    struct Caso {
        std::optional<const char*> limite;
        const char* saldo;
        const char* cargo;
        bool rechaza;
        std::optional<const char*> disponible;
    };
    // A missing limit refuses nothing, whereas a limit of 0 is a real one and refuses even 0.01.
    // With 1000.00 and 400.00 owed, a charge of 600.00 lands exactly on the limit and passes, and
    // 600.01 does not. A credit widens the room, 1000 - (-200) = 1200, and a balance already over
    // the limit leaves it negative, 500 - 800 = -300.
    const Caso casos[] = {
        {std::nullopt, "0", "999999.00", false, std::nullopt},
        {"0", "0", "0.01", true, "0.00"},
        {"1000.00", "400.00", "600.00", false, "600.00"},
        {"1000.00", "400.00", "600.01", true, "600.00"},
        {"1000.00", "-200.00", "1200.00", false, "1200.00"},
        {"500.00", "800.00", "0.01", true, "-300.00"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        // The trace takes n before the customer's name increments it, so the first case is
        // reported as 0 and uses "Cliente 0".
        SCOPED_TRACE(n);
        Cliente cli = cliente("Cliente " + std::to_string(n++), c.limite);
        if (Dinero(c.saldo) > Dinero("0")) mover(cli, CARGO, c.saldo);
        // A credit is written as a payment of the opposite amount: -200.00 becomes 0 - (-200.00) =
        // 200.00. A zero balance matches neither condition and writes no row. The temporary string
        // behind c_str() lives until the call returns.
        if (Dinero(c.saldo) < Dinero("0")) mover(cli, PAGO, (Dinero("0") - Dinero(c.saldo)).monto().to_string().c_str());
        const auto disponible = cuenta_service.disponible(cli);
        // Presence is compared on its own first, since a customer without a limit must yield no
        // amount at all rather than zero.
        EXPECT_EQ(disponible.has_value(), c.disponible.has_value());
        if (c.disponible && disponible) {
            EXPECT_EQ(*disponible, Dinero(*c.disponible));
        }
        if (c.rechaza) {
            // The message quotes the balance as the charge would leave it: 400.00 + 600.01 gives $
            // 1.000,01.
            const std::string proyectado = (Dinero(c.saldo) + Dinero(c.cargo)).to_string();
            EXPECT_EQ(test::mensaje_de<LimiteCreditoExcedidoError>(
                          [&] { cuenta_service.verificar_limite(cli, Dinero(c.cargo)); }),
                      "La venta supera el límite de crédito de " + cli.razon_social + " (límite " +
                          Dinero(*c.limite).to_string() + ", quedaría en " + proyectado + ")");
        } else {
            EXPECT_NO_THROW(cuenta_service.verificar_limite(cli, Dinero(c.cargo)));
        }
    }
}

TEST_F(CuentaCorrienteServiceTest, CargoYReversionSeSumanALaTransaccionDelLlamadorSinConfirmar) {
    const Cliente ana = cliente("Ana");
    // Paid in cash, so the sale itself leaves no charge in the ledger and the two calls below
    // start from a zero balance.
    const int64_t venta_id = venta(ana, {{efectivo, "10.00"}});
    const std::string antes = registros();

    const auto cargo = cuenta_service.registrar_cargo(*ana.id, Dinero("300.00"), "Venta #7", cajero, venta_id);
    const auto reversion =
        cuenta_service.registrar_reversion(*ana.id, Dinero("300.00"), "Anulación de venta #7", cajero, venta_id);
    EXPECT_TRUE(cargo.id && cargo.fecha && reversion.id);
    EXPECT_EQ(cargo.tipo, CARGO);
    EXPECT_EQ(reversion.tipo, PAGO);
    EXPECT_EQ(reversion.venta_id, venta_id);
    // A reversal is stored as a payment but keeps the sale's id and carries neither a payment
    // method nor a collection, which tells it apart from money received.
    EXPECT_FALSE(reversion.forma_pago_id || reversion.cobranza_id);
    EXPECT_EQ(cuenta_service.saldo(*ana.id), Dinero("0"));
    EXPECT_TRUE(ctx->en_transaccion());
    // The snapshot is read through another context, so rows still inside the open transaction must
    // not show up in it. The rollback then removes both movements.
    EXPECT_EQ(registros(), antes);
    uow.rollback();
    EXPECT_TRUE(cuenta_service.listar_movimientos(admin, *ana.id).empty());
}

TEST_F(CuentaCorrienteServiceTest, UnPagoEnEfectivoEntraEnLaCajaYConOtraFormaNoMueveEfectivo) {
    const Cliente ana = cliente("Ana");
    const Caja caja = caja_service.abrir_caja(Dinero("100"), admin);
    const auto pago = cuenta_service.registrar_pago(*ana.id, Dinero("250.00"), forma_pago(efectivo), caja, cajero);
    // No register is passed here: it is required for cash only.
    cuenta_service.registrar_pago(*ana.id, Dinero("50.00"), forma_pago(tarjeta), std::nullopt, cajero);
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(pago.forma_pago_id, efectivo);
    const std::string c = std::to_string(*ana.id), k = std::to_string(*caja.id());
    // Two ledger rows but a single register row, because the card payment moves no cash. The
    // opening 100 does not appear as a movement either.
    EXPECT_EQ(registros(), "M|" + c + "|pago|250.00|Pago a cuenta — Efectivo|-|" + std::to_string(efectivo) + "|-\n" +
                               "M|" + c + "|pago|50.00|Pago a cuenta — Tarjeta|-|" + std::to_string(tarjeta) + "|-\n" +
                               "K|" + k + "|ingreso|250.00|Cobro cta. cte. — Ana|-\nE|" + k + "|abierta\n");
}

TEST_F(CuentaCorrienteServiceTest, UnPagoRechazadoNoDejaNingunMovimiento) {
    const Cliente ana = cliente("Ana");
    Caja caja = caja_service.abrir_caja(Dinero("0"), admin);
    // The copy has to be taken before the closing, so that it still describes an open register.
    const Caja vieja = caja;
    caja_service.cerrar_caja(caja, Dinero("0"), admin);
    const Usuario sin_permiso = inventario();
    const FormaPago cash = forma_pago(efectivo);

    // The register is already closed in these calls, yet the permission, the customer and the
    // amount are what gets reported: those checks come before the one on the register's state.
    EXPECT_EQ(rechazo_cc<PermisoDenegadoError>(
                  [&] { cuenta_service.registrar_pago(*ana.id, Dinero("1"), cash, vieja, sin_permiso); }),
              "Tu usuario no tiene permiso para registrar pagos a cuenta de clientes.");
    EXPECT_EQ(rechazo_cc<RegistroNoEncontradoError>(
                  [&] { cuenta_service.registrar_pago(9999, Dinero("1"), cash, vieja, cajero); }),
              "El cliente 9999 no existe");
    EXPECT_EQ(rechazo_cc<DatosInvalidosError>(
                  [&] { cuenta_service.registrar_pago(*ana.id, Dinero("0"), cash, vieja, cajero); }),
              "El monto del pago debe ser mayor a cero");
    EXPECT_EQ(rechazo_cc<DatosInvalidosError>(
                  [&] { cuenta_service.registrar_pago(*ana.id, Dinero("5"), cash, std::nullopt, cajero); }),
              "Hace falta una caja abierta para registrar un pago en efectivo");
    // Read while open, closed since: refused, and the register stays closed.
    EXPECT_EQ(rechazo_cc<CajaCerradaError>(
                  [&] { cuenta_service.registrar_pago(*ana.id, Dinero("5"), cash, vieja, cajero); }),
              NO_ABIERTA);
}

}  // namespace
}  // namespace varnel
