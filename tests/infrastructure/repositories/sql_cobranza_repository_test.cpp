/*
 * Exercises the account ledger and the collections repositories against a temporary database, both
 * working through one shared context. Sales are inserted with raw SQL, while movements and
 * collections go through the repositories. The on-account payment lines of a sale form its credit,
 * applications of collections reduce it, and the tests read what is left through
 * listar_comprobantes_pendientes. Balances are tested apart from that, from CARGO and PAGO
 * movements. The test clock supplies the expected insertion dates.
 */
#include "infrastructure/repositories/sql_cobranza_repository.h"

#include <gtest/gtest.h>

#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/sql_cuenta_corriente_repository.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"

namespace varnel {
namespace {

using namespace std::chrono;
using enum TipoMovimientoCuentaCorriente;

// A user, two customers and a cash and an on-account payment method.
class CuentasCorrientesTest : public ::testing::Test {
  protected:
    CuentasCorrientesTest() : ctx(base.contexto()), cuentas(*ctx), cobranzas(*ctx) {
        usuario = pruebas::insertar_usuario(*ctx);
        cliente = pruebas::insertar_cliente(*ctx, "Ana");
        otro_cliente = pruebas::insertar_cliente(*ctx, "Beto");
        efectivo = pruebas::insertar_forma_pago(*ctx, "Efectivo", "efectivo");
        a_cuenta = pruebas::insertar_forma_pago(*ctx, "Cuenta corriente", "cuenta_corriente");
        // Committed here so that a rollback later in a test could undo only that test's own rows.
        ctx->commit();
    }

    // Fills in only what a plain movement needs and leaves the sale, collection and payment method
    // unset. Amounts are passed as positive numbers; the type decides whether they raise or lower
    // the balance.
    MovimientoCuentaCorriente registrar(int64_t cliente_id, TipoMovimientoCuentaCorriente tipo,
                                        const char* monto) {
        return cuentas.registrar({.cliente_id = cliente_id,
                                  .tipo = tipo,
                                  .monto = Dinero(monto),
                                  .concepto = "Mov",
                                  .usuario_id = usuario});
    }

    // A confirmed sale on account of `cliente` at `fecha` with the given payment lines.
    int64_t venta(InstanteUtc fecha, std::initializer_list<std::pair<int64_t, const char*>> pagos,
                  std::string estado = "confirmada", std::string condicion = "cuenta_corriente",
                  std::optional<int64_t> de_cliente = {}) {
        // Raw SQL lets a test choose state, condition, date and customer freely. The header
        // amounts stay 0, yet the tests expect credits such as 2000.00, so the pending amount has
        // to come from venta_pagos.
        ctx->preparar(
               "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, cliente_id, usuario_id,"
               " fecha, subtotal, impuestos, total, condicion_venta, estado, creado_en,"
               " actualizado_en) VALUES (0, 'ticket', 1, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?)")
            .vincular_todos(de_cliente.value_or(cliente), usuario, fecha, condicion, estado, fecha,
                            fecha)
            .ejecutar();
        // Read before the payment lines go in, because those inserts would move the last id on.
        const int64_t id = ctx->ultimo_id();
        // The number can only follow the id once the row exists, so the insert writes 0 and this
        // replaces it. The pending list is later expected to report numero equal to the id.
        ctx->preparar("UPDATE ventas SET numero = id WHERE id = ?").vincular(1, id).ejecutar();
        for (auto [forma, monto] : pagos) {
            // The cast turns the text into a binary REAL, so sums of lines carry tiny errors: 0.10
            // + 0.20 gives 0.30000000000000004 in doubles.
            ctx->preparar(
                   "INSERT INTO venta_pagos (venta_id, forma_pago_id, monto)"
                   " VALUES (?, ?, CAST(? AS REAL))")
                .vincular_todos(id, forma, monto)
                .ejecutar();
        }
        return id;
    }

    // Registers a collection for `cliente` with one cash line of `total` and the given
    // applications. The two are not tied together: the caller must pass a total that fits the
    // applications, and an empty list gives a collection applied to nothing.
    Cobranza cobrar(std::initializer_list<std::pair<int64_t, const char*>> aplicaciones,
                    const char* total = "0") {
        Cobranza c{.numero = 0, .cliente_id = cliente, .usuario_id = usuario};
        c.pagos.push_back({.forma_pago_id = efectivo, .monto = Dinero(total)});
        for (auto [venta_id, monto] : aplicaciones)
            c.aplicaciones.push_back({.venta_id = venta_id, .monto = Dinero(monto)});
        return cobranzas.registrar(c);
    }

    // Keeps the repository's order, so a comparison with a vector checks both which sales are
    // pending and how they are sorted.
    std::vector<int64_t> pendientes_ids() {
        std::vector<int64_t> ids;
        for (const auto& p : cobranzas.listar_comprobantes_pendientes(cliente))
            ids.push_back(p.venta_id);
        return ids;
    }

    // The order of these members matters: the context is made from the database and both
    // repositories from the context. Destruction runs in reverse, so the context is gone before
    // the database it works on.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlCuentaCorrienteRepository cuentas;
    SqlCobranzaRepository cobranzas;
    int64_t usuario = 0, cliente = 0, otro_cliente = 0, efectivo = 0, a_cuenta = 0;
    const InstanteUtc dia = sys_days{2024y / 3 / 1} + 15h;
};

TEST_F(CuentasCorrientesTest, ElSaldoSeSumaDeLosMovimientosYLosSaldosCeroQuedanAfuera) {
    // A customer without movements has a balance of zero, not an error, and does not appear in the
    // list.
    EXPECT_EQ(cuentas.saldo(cliente), Dinero("0.00"));
    EXPECT_TRUE(cuentas.listar_saldos().empty());

    // Charges add and payments subtract: 1000 + 500 - 1800 = -300. A negative balance means the
    // customer has paid more than was charged, and it must still be listed.
    registrar(cliente, CARGO, "1000.00");
    registrar(cliente, CARGO, "500.00");
    registrar(cliente, PAGO, "1800.00");
    // Binary sums that are zero only once rounded to the cent.
    registrar(otro_cliente, CARGO, "0.10");
    registrar(otro_cliente, CARGO, "0.20");
    registrar(otro_cliente, PAGO, "0.30");

    EXPECT_EQ(cuentas.saldo(cliente), Dinero("-300.00"));
    EXPECT_EQ(cuentas.saldo(otro_cliente), Dinero("0.00"));
    auto saldos = cuentas.listar_saldos();
    // In doubles 0.10 + 0.20 - 0.30 can leave about 5.6e-17, so a filter on the unrounded sum
    // would list otro_cliente as a second row.
    ASSERT_EQ(saldos.size(), 1u);
    EXPECT_EQ(saldos[0], std::make_pair(cliente, Dinero("-300.00")));
}

TEST_F(CuentasCorrientesTest, UnMovimientoSeGuardaConLaHoraDeInsercionYSeListaDelMasNuevo) {
    // A real collection, and further down a real sale, give the movements existing rows to refer
    // to.
    const int64_t cobranza = *cobrar({}, "100").id;
    // The 2001 date is a decoy: registrar must ignore it and store the time of insertion.
    MovimientoCuentaCorriente pago{.cliente_id = cliente,
                                   .tipo = PAGO,
                                   .monto = Dinero("100"),
                                   .concepto = "Cobranza #1",
                                   .usuario_id = usuario,
                                   .forma_pago_id = efectivo,
                                   .cobranza_id = cobranza,
                                   .fecha = sys_days{2001y / 1 / 1}};
    // Taken just before the insert; the comparison with guardado.fecha needs the clock to stand
    // still between the two.
    const InstanteUtc primero = base.reloj().ahora_utc();
    MovimientoCuentaCorriente guardado = cuentas.registrar(pago);
    // Moves the clock so the charge is strictly later than the payment and newest first has one
    // answer: the charge at index 0.
    base.reloj().avanzar(minutes(1));
    const int64_t venta_id = venta(dia, {{a_cuenta, "50"}});
    MovimientoCuentaCorriente cargo = cuentas.registrar({.cliente_id = cliente,
                                                         .tipo = CARGO,
                                                         .monto = Dinero("50"),
                                                         .concepto = "Venta #1",
                                                         .usuario_id = usuario,
                                                         .venta_id = venta_id});

    ASSERT_TRUE(guardado.id);
    EXPECT_EQ(guardado.fecha, primero);
    EXPECT_EQ(guardado.concepto, "Cobranza #1");
    EXPECT_EQ(guardado.monto, Dinero("100.00"));
    EXPECT_EQ(guardado.forma_pago_id, efectivo);
    EXPECT_EQ(guardado.cobranza_id, cobranza);
    EXPECT_FALSE(guardado.venta_id);

    auto lista = cuentas.listar_movimientos(cliente);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].id, cargo.id);
    EXPECT_EQ(lista[0].venta_id, venta_id);
    EXPECT_EQ(lista[1].id, guardado.id);
    EXPECT_TRUE(cuentas.listar_movimientos(otro_cliente).empty());
}

TEST_F(CuentasCorrientesTest, UnClienteInexistenteFallaEnLaVerificacionDeReferencias) {
    // The fixture creates no customer 999, so the reference check rejects the row, and it does so
    // inside registrar, not at a later commit.
    EXPECT_THROW(registrar(999, CARGO, "1"), ErrorIntegridad);
}

TEST_F(CuentasCorrientesTest, UnaVentaDejaDeEstarPendienteCuandoLasAplicacionesCubrenSuCredito) {
    // Only the on-account line counts as credit, so 2000.00 is pending out of the 3000.00 paid in
    // total; the cash line is already settled.
    const int64_t id = venta(dia, {{efectivo, "1000.00"}, {a_cuenta, "2000.00"}});
    auto pendientes = cobranzas.listar_comprobantes_pendientes(cliente);
    ASSERT_EQ(pendientes.size(), 1u);
    EXPECT_EQ(pendientes[0].venta_id, id);
    EXPECT_EQ(pendientes[0].numero, id);
    EXPECT_EQ(pendientes[0].tipo_comprobante, TipoComprobante::TICKET);
    EXPECT_EQ(pendientes[0].fecha, dia);
    EXPECT_EQ(pendientes[0].total_a_credito, Dinero("2000.00"));
    EXPECT_EQ(pendientes[0].pagado, Dinero("0.00"));

    // A partial application keeps the sale in the list with its original credit: 2000 - 1200
    // leaves 800.
    cobrar({{id, "1200.00"}}, "1200");
    pendientes = cobranzas.listar_comprobantes_pendientes(cliente);
    ASSERT_EQ(pendientes.size(), 1u);
    EXPECT_EQ(pendientes[0].pagado, Dinero("1200.00"));
    EXPECT_EQ(pendientes[0].saldo(), Dinero("800.00"));

    // 1200 + 800 equals the credit exactly, and reaching it is enough for the sale to drop out.
    cobrar({{id, "800.00"}}, "800");
    EXPECT_TRUE(pendientes_ids().empty());
}

TEST_F(CuentasCorrientesTest, LasSumasSeComparanRedondeadasAlCentavo) {
    const int64_t exacta = venta(dia, {{a_cuenta, "0.10"}, {a_cuenta, "0.20"}});
    const int64_t con_centavo = venta(dia + 1h, {{a_cuenta, "0.30"}});
    // One collection may apply several amounts to the same sale. For exacta 0.15 + 0.15 meets 0.10
    // + 0.20, so it must disappear despite binary error. For con_centavo 0.10 + 0.19 leaves 0.30 -
    // 0.29 = 0.01, so a tolerance of a whole cent would be too wide.
    cobrar({{exacta, "0.15"}, {exacta, "0.15"}, {con_centavo, "0.10"}, {con_centavo, "0.19"}},
           "0.59");

    auto pendientes = cobranzas.listar_comprobantes_pendientes(cliente);
    ASSERT_EQ(pendientes.size(), 1u);
    EXPECT_EQ(pendientes[0].venta_id, con_centavo);
    EXPECT_EQ(pendientes[0].saldo(), Dinero("0.01"));
}

TEST_F(CuentasCorrientesTest, SoloLasVentasConfirmadasACuentaDelClienteConCreditoSonPendientes) {
    // The five sales before `buena` differ from it in one respect apiece: condition, state
    // (twice), kind of payment and customer. If a filter is lost, the id of the matching sale
    // shows up in the result.
    venta(dia, {{a_cuenta, "100"}}, "confirmada", "contado");
    venta(dia, {{a_cuenta, "100"}}, "anulada");
    venta(dia, {{a_cuenta, "100"}}, "borrador");
    venta(dia, {{efectivo, "100"}});  // nothing on credit
    venta(dia, {{a_cuenta, "100"}}, "confirmada", "cuenta_corriente", otro_cliente);
    const int64_t buena = venta(dia, {{a_cuenta, "100"}});
    EXPECT_EQ(pendientes_ids(), std::vector<int64_t>{buena});
}

TEST_F(CuentasCorrientesTest, LasPendientesVanDeLaMasViejaALaMasNueva) {
    // Inserted out of date order, so sorting by id would give nueva, vieja, medio and fail.
    const int64_t nueva = venta(dia + 48h, {{a_cuenta, "10"}});
    const int64_t vieja = venta(dia, {{a_cuenta, "10"}});
    const int64_t medio = venta(dia + 24h, {{a_cuenta, "10"}});
    EXPECT_EQ(pendientes_ids(), (std::vector<int64_t>{vieja, medio, nueva}));
}

TEST_F(CuentasCorrientesTest, UnaCobranzaSeGuardaConNumeroIgualASuIdYSusRenglones) {
    const int64_t v1 = venta(dia, {{a_cuenta, "700"}});
    const int64_t v2 = venta(dia, {{a_cuenta, "300"}});
    // The number 0 and the 2001 date are values that registrar must replace, with the new row's id
    // and the clock's time.
    Cobranza c{.numero = 0,
               .cliente_id = cliente,
               .usuario_id = usuario,
               .fecha = sys_days{2001y / 1 / 1}};
    // The lines add up to 600 + 500 + 1 = 1101 and the applications below to 700 + 300 = 1000,
    // which leaves an excedente of 101. Paying more than is applied is accepted.
    c.pagos = {{.forma_pago_id = efectivo, .monto = Dinero("600")},
               {.forma_pago_id = a_cuenta, .monto = Dinero("500"), .referencia = "TRF-88"},
               {.forma_pago_id = efectivo, .monto = Dinero("1"), .referencia = " "}};
    c.aplicaciones = {{.venta_id = v1, .monto = Dinero("700")},
                      {.venta_id = v2, .monto = Dinero("300")}};
    const InstanteUtc ahora = base.reloj().ahora_utc();

    Cobranza guardada = cobranzas.registrar(c);

    ASSERT_TRUE(guardada.id);
    EXPECT_EQ(guardada.numero, *guardada.id);
    EXPECT_EQ(guardada.fecha, ahora);
    EXPECT_EQ(guardada.cliente_id, cliente);
    ASSERT_EQ(guardada.pagos.size(), 3u);
    EXPECT_TRUE(guardada.pagos[0].id);
    EXPECT_EQ(guardada.pagos[1].referencia, "TRF-88");
    // A reference made only of blanks comes back as no reference at all.
    EXPECT_FALSE(guardada.pagos[2].referencia);
    EXPECT_EQ(guardada.pagos[1].forma_pago_id, a_cuenta);
    ASSERT_EQ(guardada.aplicaciones.size(), 2u);
    EXPECT_EQ(guardada.aplicaciones[0].venta_id, v1);
    EXPECT_EQ(guardada.total(), Dinero("1101.00"));
    EXPECT_EQ(guardada.excedente(), Dinero("101.00"));
    EXPECT_TRUE(pendientes_ids().empty());

    // Reads the row itself, because the returned object could carry the right number while the
    // table still held another.
    auto s = ctx->preparar("SELECT numero FROM cobranzas WHERE id = ?");
    s.vincular(1, *guardada.id);
    ASSERT_TRUE(s.siguiente());
    EXPECT_EQ(s.entero(0), *guardada.id);
}

TEST_F(CuentasCorrientesTest, LasAplicacionesDelClienteSeAgrupanPorCobranza) {
    const int64_t v1 = venta(dia, {{a_cuenta, "700"}});
    const int64_t v2 = venta(dia, {{a_cuenta, "300"}});
    const int64_t ajena =
        venta(dia, {{a_cuenta, "10"}}, "confirmada", "cuenta_corriente", otro_cliente);
    Cobranza primera = cobrar({{v1, "100"}, {v2, "100"}}, "200");
    Cobranza sin_aplicar = cobrar({}, "50");
    Cobranza segunda = cobrar({{v1, "600"}}, "600");
    // Has no payment lines and is still accepted. It exists to show that another customer's
    // applications stay out of the map.
    Cobranza de_otro{.numero = 0, .cliente_id = otro_cliente, .usuario_id = usuario};
    de_otro.aplicaciones = {{.venta_id = ajena, .monto = Dinero("10")}};
    cobranzas.registrar(de_otro);

    auto mapa = cobranzas.listar_aplicaciones_de_cliente(cliente);
    // A collection without applications has no key, not an empty vector, so a caller must check
    // before using at(). Sale v1 appears under both collections that paid part of it: 100 + 600 =
    // 700.
    EXPECT_EQ(mapa.size(), 2u);
    EXPECT_EQ(mapa.at(*primera.id), (std::vector<int64_t>{v1, v2}));
    EXPECT_EQ(mapa.at(*segunda.id), std::vector<int64_t>{v1});
    EXPECT_FALSE(mapa.contains(*sin_aplicar.id));
    EXPECT_TRUE(sin_aplicar.aplicaciones.empty());
    EXPECT_EQ(sin_aplicar.pagos.size(), 1u);
}

}  // namespace
}  // namespace varnel
