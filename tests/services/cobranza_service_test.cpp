/*
 * Records collections against customer accounts and checks how the money is spread over pending
 * sales, what is left in the customer's favour and which rows are written. A collection is made of
 * payment lines; its total is applied to sales from the oldest onwards, or just to the ticked
 * ones, and the whole payment lowers the account balance whether or not it was applied. Cash lines
 * also enter the open register, which ties account and register together in one transaction. The
 * rejection tests therefore compare messages and rely on the fixture's helper, while the success
 * test compares a full dump of the records.
 */
#include "services/cobranza_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "services/cuentas_corrientes_fixture.h"

namespace varnel {
namespace {

using pruebas::CuentasCorrientesTest;

class CobranzaServiceTest : public CuentasCorrientesTest {
protected:
    // Leaving out the reference means the line has none. The amount is built from text, so no
    // binary floating-point rounding gets into the expected figures.
    LineaPagoCobranza linea(int64_t forma_id, const char* monto, std::optional<std::string> referencia = {}) {
        return {.forma_pago_id = forma_id, .monto = Dinero(monto), .referencia = std::move(referencia)};
    }
    // "venta:monto" per application, in order.
    static std::vector<std::string> aplicadas(const Cobranza& c) {
        std::vector<std::string> r;
        for (const auto& a : c.aplicaciones) r.push_back(std::to_string(a.venta_id) + ":" + a.monto.monto().to_string());
        return r;
    }
};

TEST_F(CobranzaServiceTest, LaCobranzaSeAplicaDelMasAntiguoOSoloALoTildadoYElRestoQuedaAFavor) {
    // One scenario per row. Sales are named by position because their ids are not known until the
    // loop creates them. A positive final balance is what the customer still owes; a negative one
    // is credit.
    struct Caso {
        const char* nombre;
        const char* total;
        bool sin_pendientes;
        std::vector<int> tildadas;    // 0 older sale, 1 newer sale
        bool anular_tildada = false;  // the ticked sale is annulled before recording
        std::vector<std::pair<int, const char*>> esperadas;
        const char* saldo_final;
    };
    // The sales put 1000.00 and 800.00 on the account. Paying 1500.00 with nothing ticked covers
    // the first and 500.00 of the second, leaving 300.00 owed. With only the newer ticked, 800.00
    // is applied and 700.00 stays unapplied, yet the balance is again 1800 - 1500 = 300.00.
    // Ticking {1, 0} still pays the older first: the order of the ticks does not count.
    const Caso casos[] = {
        {"nada tildado", "1500.00", false, {}, false, {{0, "1000.00"}, {1, "500.00"}}, "300.00"},
        {"solo la nueva", "1500.00", false, {1}, false, {{1, "800.00"}}, "300.00"},
        {"las dos tildadas, parcial", "900.00", false, {1, 0}, false, {{0, "900.00"}}, "900.00"},
        {"sin pendientes", "250.00", true, {}, false, {}, "-250.00"},
        {"anulada después de tildar", "800.00", false, {1}, true, {}, "200.00"},
        {"excedente", "2000.00", false, {}, false, {{0, "1000.00"}, {1, "800.00"}}, "-200.00"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new customer per row keeps the balances of earlier rows out of this one.
        const Cliente cli = cliente("Cliente " + std::to_string(n++));
        std::vector<int64_t> ventas;
        if (!c.sin_pendientes) {
            ventas.push_back(venta(cli, {{a_cuenta, "1000.00"}}, 1));
            // Only the 800.00 charged to the account can be pending; the 50.00 paid in cash never
            // becomes debt.
            ventas.push_back(venta(cli, {{a_cuenta, "800.00"}, {efectivo, "50.00"}}, 2));
        }
        std::vector<int64_t> tildadas;
        for (int t : c.tildadas) tildadas.push_back(ventas[t]);
        // The ids were collected above, so the selection goes stale here. The payment is still
        // recorded, but it is not diverted to the older, unticked sale: nothing is applied and the
        // balance ends at 1000 + 800 - 800 - 800 = 200.00.
        if (c.anular_tildada) {
            anular(ventas[1]);
            // The annulment takes the charge back, as the annulment of a sale does.
            cuenta_service.registrar_reversion(*cli.id, Dinero("800.00"), "Anulación", admin, ventas[1]);
            ctx->commit();
        }
        // Stays empty when nothing was ticked, which asks for oldest-first application over the
        // pending sales.
        std::optional<std::vector<int64_t>> seleccion;
        if (!tildadas.empty()) seleccion = tildadas;

        const Cobranza cobranza =
            cobranza_service.registrar(*cli.id, {linea(tarjeta, c.total)}, std::nullopt, cajero, seleccion);

        std::vector<std::string> esperadas;
        for (auto [i, monto] : c.esperadas) esperadas.push_back(std::to_string(ventas[i]) + ":" + monto);
        // Compares order as well as amounts, so applying the right sums in the wrong sequence
        // fails.
        EXPECT_EQ(aplicadas(cobranza), esperadas);
        EXPECT_EQ(cobranza.total(), Dinero(c.total));
        EXPECT_EQ(cobranza.excedente(), cobranza.total() - cobranza.total_aplicado());
        EXPECT_EQ(cuenta_service.saldo(*cli.id), Dinero(c.saldo_final));
        EXPECT_FALSE(ctx->en_transaccion());
    }
    // An empty ticked list counts as none.
    const Cliente otro = cliente("Otro");
    const int64_t v = venta(otro, {{a_cuenta, "100.00"}});
    EXPECT_EQ(aplicadas(cobranza_service.registrar(*otro.id, {linea(tarjeta, "40")}, std::nullopt, cajero,
                                                   std::vector<int64_t>{})),
              std::vector<std::string>{std::to_string(v) + ":40.00"});
    EXPECT_EQ(cobranza_service.listar_comprobantes_pendientes(cajero, *otro.id).at(0).saldo(), Dinero("60.00"));
}

TEST_F(CobranzaServiceTest, UnaCobranzaGuardaCabeceraLineasAplicacionesUnPagoYUnIngresoPorLineaEnEfectivo) {
    const Cliente ana = cliente("Ana");
    const int64_t v = venta(ana, {{a_cuenta, "700.00"}});
    const Caja caja = caja_service.abrir_caja(Dinero("0"), admin);
    // Taken after the sale and the opening of the register, so it holds what existed before the
    // collection.
    const std::string antes = registros();
    // Inactive methods are accepted.
    ctx->preparar("UPDATE formas_pago SET activa = 0 WHERE id = ?").vincular(1, transferencia).ejecutar();
    ctx->commit();

    // The lines add up to 1060.00 against a debt of 700.00, which leaves 360.00 in favour. Two of
    // them use cash, to show that lines with the same method are not merged.
    const Cobranza c = cobranza_service.registrar(
        *ana.id,
        {linea(efectivo, "600.00"), linea(tarjeta, "400.00", "lote 12"), linea(efectivo, "50.00"),
         linea(transferencia, "10.00")},
        caja, cajero);

    ASSERT_TRUE(c.id);
    EXPECT_EQ(c.numero, *c.id);
    EXPECT_TRUE(c.fecha);
    const std::string id = std::to_string(*c.id), cli = std::to_string(*ana.id), k = std::to_string(*caja.id());
    const std::string cobranza = "Cobranza #" + id;
    // The first letter tells the kind of row: C header, L payment line, A application, M account
    // movement, K register movement, E register state. The account receives a single payment of
    // 1060.00, while the register gets 600.00 and 50.00 separately and nothing for the card or the
    // transfer. Row order is part of the comparison.
    EXPECT_EQ(registros(),
              "C|" + id + "|" + id + "|" + cli + "\n" +                                                  //
                  "L|" + id + "|" + std::to_string(efectivo) + "|600.00|-\n" +                           //
                  "L|" + id + "|" + std::to_string(tarjeta) + "|400.00|lote 12\n" +                      //
                  "L|" + id + "|" + std::to_string(efectivo) + "|50.00|-\n" +                            //
                  "L|" + id + "|" + std::to_string(transferencia) + "|10.00|-\n" +                       //
                  "A|" + id + "|" + std::to_string(v) + "|700.00\n" +                                    //
                  "M|" + cli + "|cargo|700.00|Venta #" + std::to_string(v) + "|" + std::to_string(v) + "|-|-\n" +
                  "M|" + cli + "|pago|1060.00|" + cobranza + "|-|-|" + id + "\n" +                       //
                  "K|" + k + "|ingreso|600.00|" + cobranza + " — Ana — Efectivo|-\n" +                   //
                  "K|" + k + "|ingreso|50.00|" + cobranza + " — Ana — Efectivo|-\n" +                    //
                  "E|" + k + "|abierta\n");
    EXPECT_NE(antes, registros());
    EXPECT_EQ(c.excedente(), Dinero("360.00"));
    EXPECT_EQ(c.pagos.at(1).referencia, "lote 12");
    // The returned object carries the ids of its child rows as well as its own.
    EXPECT_TRUE(c.pagos.at(0).id && c.aplicaciones.at(0).id);
    EXPECT_EQ(cuenta_service.saldo(*ana.id), Dinero("-360.00"));
    const auto aplicaciones = cobranza_service.listar_aplicaciones_de_cliente(cajero, *ana.id);
    // The result is keyed by collection id and gives the sales that collection was applied to.
    EXPECT_EQ(aplicaciones.at(*c.id), std::vector<int64_t>{v});
}

TEST_F(CobranzaServiceTest, CadaRechazoLlegaAntesDeEscribirNada) {
    const Cliente ana = cliente("Ana");
    venta(ana, {{a_cuenta, "500.00"}});
    const Caja caja = caja_service.abrir_caja(Dinero("0"), admin);
    const Usuario inventario = usuario("inv", "Inventario");
    struct Caso {
        std::function<void()> operacion;
        std::string mensaje;
    };
    using Lineas = std::vector<LineaPagoCobranza>;
    // Builds a deferred call so the table can hold it. A client id of 0 stands for Ana and a null
    // user for the cashier, so a row names only what it changes.
    const auto registrar = [&](Lineas lineas, std::optional<Caja> con_caja = std::nullopt, int64_t cliente_id = 0,
                               const Usuario* u = nullptr) {
        // Captures by copy because the lambda runs after this builder has returned. The user is
        // copied as a pointer, so it has to outlive the table, as inventario does.
        return [=, this] {
            cobranza_service.registrar(cliente_id ? cliente_id : *ana.id, lineas, con_caja, u ? *u : cajero);
        };
    };
    // The number selects the exception type: 0 permission denied, 1 not found, 2 invalid data.
    // Rows pass an open register except the last, where its absence is the error. Some rows put a
    // good line before the bad one, since one bad line must reject the whole collection.
    const std::vector<std::pair<Caso, int>> casos = {
        {{registrar({linea(tarjeta, "10")}, caja, 0, &inventario),
          "Tu usuario no tiene permiso para registrar cobranzas (pagos combinados aplicados a comprobantes de cuenta "
          "corriente)."},
         0},
        {{registrar({linea(tarjeta, "10")}, caja, 9999), "El cliente 9999 no existe"}, 1},
        {{registrar({}, caja), "La cobranza necesita al menos una línea de pago"}, 2},
        {{registrar({linea(tarjeta, "10"), linea(tarjeta, "0")}, caja), "El monto de cada línea debe ser mayor a cero"},
         2},
        {{registrar({linea(tarjeta, "-5")}, caja), "El monto de cada línea debe ser mayor a cero"}, 2},
        {{registrar({linea(424242, "5")}, caja), "La forma de pago 424242 no existe"}, 2},
        {{registrar({linea(tarjeta, "5"), linea(a_cuenta, "5")}, caja),
          "No se puede registrar una cobranza con forma de pago 'Cuenta Corriente'"},
         2},
        {{registrar({linea(tarjeta, "400"), linea(efectivo, "600")}), "Necesitás una caja abierta para registrar la "
                                                                      "porción en efectivo"},
         2},
    };
    for (const auto& [caso, tipo] : casos) {
        SCOPED_TRACE(caso.mensaje);
        std::string mensaje;
        // The type is a template argument and cannot be taken from the row at run time, hence one
        // branch per number.
        if (tipo == 0) mensaje = rechazo_cc<PermisoDenegadoError>(caso.operacion);
        if (tipo == 1) mensaje = rechazo_cc<RegistroNoEncontradoError>(caso.operacion);
        if (tipo == 2) mensaje = rechazo_cc<DatosInvalidosError>(caso.operacion);
        EXPECT_EQ(mensaje, caso.mensaje);
    }
    // Both queries are refused with the same text, the one about pending sales, even though the
    // second asks for applications.
    EXPECT_EQ(rechazo_cc<PermisoDenegadoError>(
                  [&] { cobranza_service.listar_comprobantes_pendientes(inventario, *ana.id); }),
              "Tu usuario no tiene permiso para ver comprobantes pendientes de cuenta corriente de un cliente.");
    EXPECT_EQ(rechazo_cc<PermisoDenegadoError>(
                  [&] { cobranza_service.listar_aplicaciones_de_cliente(inventario, *ana.id); }),
              "Tu usuario no tiene permiso para ver comprobantes pendientes de cuenta corriente de un cliente.");
}

TEST_F(CobranzaServiceTest, UnaCajaCerradaEntretantoDeshaceTodaLaCobranza) {
    const Cliente ana = cliente("Ana");
    venta(ana, {{a_cuenta, "500.00"}});
    Caja caja = caja_service.abrir_caja(Dinero("0"), admin);
    // Copied before the closing, so it still describes an open register. The service has to notice
    // the closing from the stored state and not from the object it is handed.
    const Caja leida = caja;  // what the dialog was given
    caja_service.cerrar_caja(caja, Dinero("0"), admin);

    EXPECT_EQ(rechazo_cc<CajaCerradaError>([&] {
                  // The card line would be acceptable alone; the cash line after it is what needs
                  // the register and makes the whole operation fail.
                  cobranza_service.registrar(*ana.id, {linea(tarjeta, "100"), linea(efectivo, "200")}, leida, cajero);
              }),
              "No se pueden registrar movimientos en una caja que no está abierta");
    // The full 500.00 is still pending, so not even the 100.00 of the card line was kept.
    EXPECT_EQ(cobranza_service.listar_comprobantes_pendientes(cajero, *ana.id).at(0).saldo(), Dinero("500.00"));
    // Without a cash line the register is not needed and the collection goes through.
    EXPECT_NO_THROW(cobranza_service.registrar(*ana.id, {linea(tarjeta, "100")}, leida, cajero));
}

}  // namespace
}  // namespace varnel
