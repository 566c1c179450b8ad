/*
 * Runs the comanda service against a real database to check how a table is charged, discounted,
 * discarded, moved, closed and annulled. A test loads lines on a table, calls the service, then
 * compares the returned sale with rows read back through a separate context. Refusals go through
 * one helper that takes a snapshot of the tables a charge writes, so they check the exception, its
 * text and the stored data together. Triggers that abort a chosen write stand in for disk errors
 * and show what a broken transaction leaves. The open register is shared fixture state: charging
 * needs one, and the amounts assume lines of 250 (Café) and 125 (Medialuna).
 */
#include "services/comanda_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/caja.h"
#include "domain/entities/comanda.h"
#include "domain/entities/comandera.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/repositories/sql_comandera_repository.h"
#include "services/comanda_service_fixture.h"
#include "support/log_capturado.h"
#include "support/mensaje_de.h"
#include "support/tablas_confirmadas.h"

namespace varnel {
namespace {

using ::testing::HasSubstr;
using test::mensaje_de;

// The table fixture with a register opened with $ 1000, the seeded payment methods, a customer
// on current account and a kitchen printer.
class CobroMesaTest : public pruebas::ComandaServiceTest {
protected:
    // The default member initializers run before this body, so the register is already open here.
    // cliente() commits by itself; the last commit is for the kitchen printer, which is saved
    // directly through its repository.
    CobroMesaTest() {
        efectivo = forma("Efectivo");
        tarjeta = forma("Tarjeta");
        a_cuenta = forma("Cuenta Corriente");
        ana_cliente = cliente("Ana SA");
        cocina = SqlComanderaRepository(*ctx).guardar(Comandera{.codigo = "1", .nombre = "Cocina", .impresora = "c"});
        ctx->commit();
    }

    // Looks the id up by name so that no test depends on the order in which the payment methods
    // were seeded. The check is EXPECT and not ASSERT because the ASSERT macros of GoogleTest only
    // work in functions that return void; the message carries the name that was not found.
    int64_t forma(const std::string& nombre) const {
        auto s = ctx->preparar("SELECT id FROM formas_pago WHERE nombre = ?");
        s.vincular(1, nombre);
        EXPECT_TRUE(s.siguiente()) << nombre;
        return s.entero(0);
    }

    // The adjustment runs before the save, so a credit limit or a tax document is part of the
    // stored row as well as of the returned copy. Callers must keep the returned customer, since
    // that is the one whose id they use.
    Cliente cliente(const std::string& razon_social, const std::function<void(Cliente&)>& ajustar = {}) {
        Cliente c{.razon_social = razon_social};
        if (ajustar) ajustar(c);
        Cliente guardado = escritorio.clientes.guardar(c);
        ctx->commit();
        return guardado;
    }

    // The amount is text, so values such as "599.99" reach Dinero without passing through a
    // floating point number that could shift the cent being tested.
    static Pago pago(int64_t forma_pago_id, const char* monto) {
        return Pago{.forma_pago_id = forma_pago_id, .monto = Dinero(monto)};
    }

    // A register closed at what it expects and a new one opened with $ 500.
    Caja otra_caja() {
        // Reads the register again because the member is a copy from the moment it was opened, and
        // the expected amount has to be worked out on the current one.
        Caja abierta = *escritorio.caja.obtener_por_id(*caja.id());
        escritorio.caja.cerrar_caja(abierta, abierta.calcular_monto_esperado(), admin);
        // Also replaces the fixture's register, so from here on caja.id() means the new one. A
        // test that still needs the first register has to copy it before this call.
        return caja = escritorio.caja.abrir_caja(Dinero("500"), admin);
    }

    // A kitchen ticket of the table's order, as sending it leaves one.
    void comanda_enviada(int mesa) {
        // The table must already have an open order, since the result of obtener is dereferenced.
        // This row does not mark any line as sent: tests that need that set cantidad_enviada
        // themselves. It is what makes an emptied order end as annulled instead of being deleted.
        escritorio.comandas.guardar(Comanda{.venta_id = *servicio.obtener(mesa)->id,
                                            .numero = 1,
                                            .comandera_id = *cocina.id,
                                            .usuario_id = *admin.id,
                                            .mesa_numero = mesa,
                                            .creada_en = reloj.ahora_utc(),
                                            .items = {{.producto_nombre = "Café", .cantidad = Decimal(1)}}});
        ctx->commit();
    }

    // A percentage off everything, optionally only for the given payment methods.
    Promocion promocion(const char* nombre, int porcentaje, std::vector<int64_t> formas = {}) {
        // An empty list of payment methods means no restriction: "Diez", saved without one, is
        // offered for card and cash alike, while "Contado", saved with cash only, depends on how
        // the table is paid.
        Promocion p;
        p.nombre = nombre;
        p.valor_descuento = Decimal(porcentaje);
        p.fecha_desde = std::chrono::year{2020} / 1 / 1;
        p.fecha_hasta = std::chrono::year{2030} / 12 / 31;
        p.formas_pago_ids = std::move(formas);
        Promocion guardada = escritorio.promociones.guardar(p);
        ctx->commit();
        return guardada;
    }

    // Everything a charge writes, as committed.
    std::string registros() const {
        // Refusals and rollbacks are judged by comparing this whole text before and after. If a
        // charge starts writing to another table, the table has to be added here, or a half-done
        // write to it would pass unnoticed.
        return pruebas::tablas_confirmadas(
            base, {"ventas", "venta_detalle", "venta_pagos", "productos", "stock_movimientos", "cajas",
                   "movimientos_caja", "movimientos_cuenta_corriente", "venta_promociones", "auditoria",
                   "sync_pendientes"});
    }
    // The exception type is a template argument because several refusals must be told apart by
    // class and not only by wording. The snapshot is handed over as a function, so that it can be
    // evaluated again once the operation has run. The message is returned for the caller to
    // compare.
    template <class Error>
    std::string rechazo_cobro(const std::function<void()>& operacion) {
        return pruebas::rechazo_sin_cambios<Error>([this] { return registros(); }, *ctx, operacion);
    }

    // One text per row: "caja|concepto|monto".
    std::vector<std::string> movimientos_caja() const {
        // The filter on venta_id leaves out register movements that do not come from a sale. The
        // id order shows the payments in the order they entered the register.
        return filas("SELECT caja_id || '|' || concepto || '|' || printf('%.2f', monto) FROM movimientos_caja"
                     " WHERE venta_id IS NOT NULL ORDER BY id");
    }
    // The sale id is part of the row, so a test can tell that the debt hangs from the sale just
    // settled and not merely that the amount is right.
    std::vector<std::string> cargos_a_cuenta() const {
        return filas("SELECT cliente_id || '|' || tipo || '|' || printf('%.2f', monto) || '|' || venta_id"
                     " FROM movimientos_cuenta_corriente ORDER BY id");
    }
    std::vector<std::string> salidas_de_stock() const {
        return filas("SELECT producto_id || '|' || tipo || '|' || printf('%.3f', cantidad) FROM stock_movimientos"
                     " ORDER BY id");
    }
    std::vector<std::string> pagos_guardados(int64_t venta_id) const {
        // The id is joined into the text because filas takes no parameters; being an integer, it
        // needs no quoting. A payment appears with the amount kept, after change, not with what
        // the customer handed over.
        return filas("SELECT forma_pago_id || '|' || printf('%.2f', monto) FROM venta_pagos WHERE venta_id = " +
                     std::to_string(venta_id) + " ORDER BY id");
    }
    std::vector<std::string> filas(const std::string& sql) const {
        // Reads through a context of its own rather than the service's, so the rows do not come
        // from work still pending in ctx. Only the first column is returned, which is why the
        // queries glue their fields with '|'. In SQL a NULL in any of them would turn the whole
        // row into NULL.
        auto otro = base.contexto();
        auto s = otro->preparar(sql);
        std::vector<std::string> r;
        while (s.siguiente()) r.push_back(s.texto(0));
        return r;
    }
    Decimal stock(const Producto& p) { return escritorio.productos.obtener_por_id(*p.id)->stock_actual; }

    void falla_en(const std::string& tabla, const std::string& evento) {
        // A TEMP trigger belongs to the connection that creates it, so it has to be made on ctx,
        // the one the service writes with. RAISE(ABORT) undoes only the statement that fired it
        // and leaves the transaction open; the rollback of the earlier writes is therefore the
        // service's own work, which is what these tests look at.
        ctx->ejecutar_script("CREATE TEMP TRIGGER falla BEFORE " + evento + " ON " + tabla +
                             " BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
        // Leaves no transaction open after the script. Otherwise the call under test would start
        // inside this one, and a later check that none is open would say nothing about the
        // service.
        if (ctx->en_transaccion()) ctx->commit();
    }
    void sin_falla() {
        // The trigger has a fixed name, so it must be dropped before falla_en is called again: a
        // second CREATE with the same name would fail. It must also go before any write that is
        // expected to work.
        ctx->ejecutar_script("DROP TRIGGER falla;");
        if (ctx->en_transaccion()) ctx->commit();
    }

    void facturacion(bool habilitada) {
        // Changes one field on a copy and puts the whole section back, so the other billing
        // settings keep their values.
        FacturacionConfig f = config.copia(&AppConfig::facturacion);
        f.habilitada = habilitada;
        config.reemplazar(&AppConfig::facturacion, f);
    }

    int64_t efectivo = 0, tarjeta = 0, a_cuenta = 0;
    // Initialized here and not in the constructor body, using the desktop services and the admin
    // user of the base class, which is built before these members.
    Caja caja = escritorio.caja.abrir_caja(Dinero("1000"), admin);
    Cliente ana_cliente;
    Comandera cocina;
};

// ---- Charging

TEST_F(CobroMesaTest, LosPagosParcialesQuedanEnLaMesaYAlSaldarlaEntranALaCajaAbiertaEnEseMomento) {
    // 2 x 250 + 4 x 125 = 1000, the total that the balances below count down from.
    servicio.agregar_item(1, cafe, Decimal(2), cajero);
    servicio.agregar_item(1, medialuna, Decimal(4), cajero);
    // Copied now because otra_caja() overwrites the fixture's register halfway through the test.
    const Caja primera = caja;

    // Capturing starts after the lines are loaded, so the message about opening the table is not
    // in it and the exact comparison below holds a single entry.
    pruebas::LogCapturado log;
    ResultadoCobroParcial r = servicio.cobrar_parcial(1, pago(efectivo, "400"), cajero);
    EXPECT_FALSE(r.saldada);
    EXPECT_EQ(r.saldo_pendiente, Dinero("600.00"));
    EXPECT_EQ(r.vuelto, Dinero("0.00"));
    EXPECT_EQ(r.venta.estado, EstadoVenta::PARCIALMENTE_PAGADA);
    // A part payment ties the sale to the register open at that moment, but only for the time
    // being: after the last payment the same field names the second register.
    EXPECT_EQ(r.venta.caja_id, primera.id());
    EXPECT_EQ(pagos_guardados(*r.venta.id), std::vector<std::string>{std::to_string(efectivo) + "|400.00"});
    EXPECT_EQ(log.lineas(), std::vector<std::string>{"info Mesa 1 — pago parcial $ 400,00 (saldo $ 600,00)"});
    // Nothing moves until the table is settled.
    EXPECT_TRUE(movimientos_caja().empty());
    EXPECT_TRUE(salidas_de_stock().empty());
    // The sale is PARCIALMENTE_PAGADA and not A_PAGAR, yet the room view has to show the table as
    // waiting for payment.
    EXPECT_TRUE(servicio.estado_salon()[1].a_pagar());

    // Once paid in part, the order can only be paid further.
    EXPECT_EQ(rechazo_cobro<ComprobanteInvalidoError>([&] { servicio.agregar_item(1, cafe, Decimal(1), cajero); }),
              "No se pueden agregar ítems a una venta que ya fue confirmada");
    // "9999" is the valid supervisor code, so this refusal and the next one come from the state of
    // the sale: the right code does not open a way around recorded payments.
    EXPECT_EQ(rechazo_cobro<ComprobanteInvalidoError>([&] { servicio.anular_comanda(1, "9999", cajero); }),
              "La mesa tiene pagos parciales cargados — cobrala o gestioná la devolución antes de anular.");
    EXPECT_EQ(rechazo_cobro<ComprobanteInvalidoError>([&] { servicio.reabrir_mesa(1, "9999", cajero); }),
              "Solo se puede reabrir una mesa que esté en 'A pagar'");
    EXPECT_EQ(rechazo_cobro<ComprobanteInvalidoError>([&] { servicio.trasladar_mesa(1, 2, cajero); }),
              "La mesa 1 está parcialmente_pagada — no se puede trasladar");

    r = servicio.cobrar_parcial(1, pago(tarjeta, "100"), cajero);
    EXPECT_EQ(r.saldo_pendiente, Dinero("500.00"));

    // The register changes while the table waits: the one open at the charge takes the cash.
    const Caja segunda = otra_caja();
    // Only 500 is due, so of the 700 handed over 500 is stored as the payment and 200 is returned
    // as change. Storing 700 would make the payments add up to more than the sale.
    r = servicio.cobrar_parcial(1, pago(efectivo, "700"), cajero);
    EXPECT_TRUE(r.saldada);
    EXPECT_EQ(r.vuelto, Dinero("200.00"));
    EXPECT_EQ(r.saldo_pendiente, Dinero("0.00"));
    EXPECT_EQ(r.venta.estado, EstadoVenta::CONFIRMADA);
    EXPECT_EQ(r.venta.caja_id, segunda.id());
    const std::string id = std::to_string(*r.venta.id);
    EXPECT_EQ(pagos_guardados(*r.venta.id),
              (std::vector<std::string>{std::to_string(efectivo) + "|400.00", std::to_string(tarjeta) + "|100.00",
                                        std::to_string(efectivo) + "|500.00"}));
    const std::string caja2 = std::to_string(*segunda.id());
    // Both cash payments enter the second register, even the 400 received while the first was
    // open, because the movements are written when the sale is settled. The 100 by card leaves no
    // cash movement.
    EXPECT_EQ(movimientos_caja(), (std::vector<std::string>{caja2 + "|Venta #" + id + " — Efectivo|400.00",
                                                            caja2 + "|Venta #" + id + " — Efectivo|500.00"}));
    EXPECT_EQ(salidas_de_stock(), (std::vector<std::string>{std::to_string(*cafe.id) + "|venta|2.000",
                                                            std::to_string(*medialuna.id) + "|venta|4.000"}));
    // The stock falls by the two units sold, and only now: the part payments before had left no
    // stock movement.
    EXPECT_EQ(stock(cafe), Decimal(98));
    // A confirmed sale stops being the table's open order, which frees the table for the next
    // customers.
    EXPECT_FALSE(servicio.obtener(1));
    EXPECT_FALSE(servicio.estado_salon()[1].ocupada);
}

TEST_F(CobroMesaTest, UnPagoParcialQueLlegaJustoAlTotalSaldaSinVueltoYLaCuentaCorrienteSeCargaRecienAlSaldar) {
    // The total is 500, covered exactly by 300 on account plus 200 by card. This is the edge where
    // the balance reaches zero with no change to give.
    servicio.agregar_item(2, cafe, Decimal(2), cajero);
    servicio.set_cliente(2, ana_cliente.id);
    EXPECT_FALSE(servicio.cobrar_parcial(2, pago(a_cuenta, "300"), cajero).saldada);
    // The 300 is recorded as a payment of the sale but is not yet a debt of the customer; the
    // charge to his account waits for the table to be settled.
    EXPECT_TRUE(cargos_a_cuenta().empty());

    const ResultadoCobroParcial r = servicio.cobrar_parcial(2, pago(tarjeta, "200"), cajero);
    EXPECT_TRUE(r.saldada);
    EXPECT_EQ(r.vuelto, Dinero("0.00"));
    // One payment on account is enough to make the whole sale a current account sale, even though
    // the last one was by card.
    EXPECT_EQ(r.venta.condicion_venta, CondicionVenta::CUENTA_CORRIENTE);
    // The debt is the 300 paid on account, not the 500 of the sale. The card payment that settled
    // the table does not add to it.
    EXPECT_EQ(cargos_a_cuenta(), std::vector<std::string>{std::to_string(*ana_cliente.id) + "|cargo|300.00|" +
                                                          std::to_string(*r.venta.id)});
    EXPECT_TRUE(movimientos_caja().empty());
}

TEST_F(CobroMesaTest, UnPagoParcialQueElCobroNoAceptariaSeRechazaAntesDeGuardarse) {
    // A total of 500 leaves room for the amounts tried below, so none of them is refused for
    // covering more than is due.
    servicio.agregar_item(3, cafe, Decimal(2), cajero);
    // The refusal is compared with the text Autorizador builds for the permission, so the test
    // follows its wording and still pins which permission is asked for.
    EXPECT_EQ(rechazo_cobro<PermisoDenegadoError>([&] { servicio.cobrar_parcial(3, pago(efectivo, "100"), repositor); }),
              Autorizador::mensaje_rechazo("ventas.cobrar"));
    for (const char* monto : {"0", "-50"})
        EXPECT_EQ(rechazo_cobro<DatosInvalidosError>([&] { servicio.cobrar_parcial(3, pago(efectivo, monto), cajero); }),
                  "El monto del pago debe ser mayor a cero");
    EXPECT_EQ(rechazo_cobro<ComandaNoEncontradaError>([&] { servicio.cobrar_parcial(4, pago(efectivo, "1"), cajero); }),
              "La mesa 4 no tiene una comanda abierta");

    // On current account a recorded payment needs the customer who will owe it, within his limit:
    // a table left with one the charge refuses could be neither paid nor annulled.
    servicio.set_cliente(3, std::nullopt);
    EXPECT_EQ(rechazo_cobro<ComprobanteInvalidoError>([&] { servicio.cobrar_parcial(3, pago(a_cuenta, "100"), cajero); }),
              "No se puede vender a cuenta corriente sin asignar un cliente");
    // The limit is set so that 200 fits and 300 does not. The first try fails in one payment of
    // 300, and the later one by adding 100 to a recorded 200; both must report the same 300 as the
    // resulting debt.
    const Cliente corto = cliente("Beto SRL", [](Cliente& c) { c.limite_credito = Decimal(250); });
    servicio.set_cliente(3, corto.id);
    EXPECT_EQ(rechazo_cobro<LimiteCreditoExcedidoError>([&] { servicio.cobrar_parcial(3, pago(a_cuenta, "300"), cajero); }),
              "La venta supera el límite de crédito de Beto SRL (límite $ 250,00, quedaría en $ 300,00)");
    servicio.cobrar_parcial(3, pago(a_cuenta, "200"), cajero);
    // The 200 accepted just before has not been charged to the account yet, so comparing only the
    // account balance with the limit would let this payment through. The recorded payments have to
    // be added: 200 + 100 = 300, over 250.
    EXPECT_EQ(rechazo_cobro<LimiteCreditoExcedidoError>([&] { servicio.cobrar_parcial(3, pago(a_cuenta, "100"), cajero); }),
              "La venta supera el límite de crédito de Beto SRL (límite $ 250,00, quedaría en $ 300,00)");

    // Without an open register nothing is recorded.
    Caja abierta = *escritorio.caja.obtener_por_id(*caja.id());
    // Closes the only register without opening another, so the two calls below are stopped by that
    // alone.
    escritorio.caja.cerrar_caja(abierta, abierta.calcular_monto_esperado(), admin);
    EXPECT_EQ(rechazo_cobro<CajaCerradaError>([&] { servicio.cobrar_parcial(3, pago(efectivo, "100"), cajero); }),
              "No hay una caja abierta para cobrar la mesa");
    // 300 is exactly what remains of 500 after the recorded 200, so the amount would settle the
    // table and only the missing register can refuse it.
    EXPECT_EQ(rechazo_cobro<CajaCerradaError>([&] { servicio.cobrar(3, {pago(efectivo, "300")}, cajero); }),
              "No hay una caja abierta para cobrar la mesa");
}

TEST_F(CobroMesaTest, ElCobroTotalSumaLosPagosAnterioresYRegistraLaPromocionEnSuTransaccion) {
    const Promocion diez = promocion("Diez por ciento", 10);
    servicio.agregar_item(5, cafe, Decimal(4), cajero);  // 1000
    // Ten percent of 1000 is stored as a discount of 100, leaving 900. The returned candidate is
    // kept because the charge needs it later to record which promotion was used.
    const std::optional<PromocionCandidata> aplicada = servicio.aplicar_mejor_promocion(5);
    ASSERT_TRUE(aplicada);
    EXPECT_EQ(aplicada->promocion.id, diez.id);
    servicio.cobrar_parcial(5, pago(tarjeta, "300"), cajero);

    // What remains is 600: less is refused as a whole.
    EXPECT_EQ(rechazo_cobro<ComprobanteInvalidoError>([&] { servicio.cobrar(5, {pago(efectivo, "599.99")}, cajero); }),
              "La suma de los pagos es menor al total de la venta");
    EXPECT_EQ(rechazo_cobro<PermisoDenegadoError>([&] { servicio.cobrar(5, {pago(efectivo, "600")}, repositor); }),
              Autorizador::mensaje_rechazo("ventas.cobrar"));

    // With 300 already paid, the 1000 in cash covers the remaining 600 and gives 400 back. The
    // candidate travels with the charge so that the sale and its promotion row are written in the
    // same transaction.
    const auto [venta, vuelto] = servicio.cobrar(5, {pago(efectivo, "1000")}, cajero, {.aplicada = aplicada});
    EXPECT_EQ(vuelto, Dinero("400.00"));
    EXPECT_EQ(venta.estado, EstadoVenta::CONFIRMADA);
    EXPECT_EQ(venta.calcular_total(), Dinero("900.00"));
    EXPECT_EQ(venta.tipo_comprobante, TipoComprobante::TICKET);
    EXPECT_EQ(pagos_guardados(*venta.id), (std::vector<std::string>{std::to_string(tarjeta) + "|300.00",
                                                                    std::to_string(efectivo) + "|600.00"}));
    // The final 1 marks a promotion applied automatically, as opposed to one chosen by hand;
    // 100.00 is the discount worked out when it was applied, before the payments.
    EXPECT_EQ(filas("SELECT venta_id || '|' || promocion_id || '|' || printf('%.2f', monto_descuento) || '|' ||"
                    " aplicada_automaticamente FROM venta_promociones"),
              std::vector<std::string>{std::to_string(*venta.id) + "|" + std::to_string(*diez.id) + "|100.00|1"});
    EXPECT_EQ(rechazo_cobro<ComandaNoEncontradaError>([&] { servicio.cobrar(5, {pago(efectivo, "1")}, cajero); }),
              "La mesa 5 no tiene una comanda abierta");
}

TEST_F(CobroMesaTest, ConFacturacionLaMesaSinClienteSeCobraAlConsumidorFinalConLaFacturaQuePuedeRecibir) {
    servicio.agregar_item(6, cafe, Decimal(1), cajero);
    // Removes the customer the table opened with, so the charge has to find one for the invoice by
    // itself.
    servicio.set_cliente(6, std::nullopt);
    EXPECT_EQ(servicio.comprobante_previsto(6), std::nullopt);
    // Table 7 has no order yet. The forecast answers with nothing instead of throwing, both now
    // and once billing is on.
    EXPECT_EQ(servicio.comprobante_previsto(7), std::nullopt);

    facturacion(true);
    EXPECT_EQ(servicio.comprobante_previsto(6), TipoComprobante::FACTURA_B);
    EXPECT_EQ(servicio.comprobante_previsto(7), std::nullopt);
    // Asking for the forecast must not assign a customer to the order. The final consumer is only
    // attached by the charge, as the sale returned below shows.
    EXPECT_EQ(servicio.obtener(6)->cliente_id, std::nullopt);
    pruebas::LogCapturado log;
    // The customer is read back from the id in the returned sale, which proves the charge stored
    // the system's final consumer and did not just use it to choose the type of receipt.
    const Venta b = servicio.cobrar(6, {pago(efectivo, "250")}, cajero).venta;
    const Cliente final = *escritorio.clientes.obtener_por_id(*b.cliente_id);
    EXPECT_TRUE(final.es_consumidor_final_sistema());
    EXPECT_EQ(b.tipo_comprobante, TipoComprobante::FACTURA_B);
    EXPECT_EQ(log.lineas(), std::vector<std::string>{"info Mesa 6: comprobante factura_b (cliente: Consumidor Final)"});

    // A table opens with the default customer (here the system's final consumer); one
    // identified by CUIT gets an invoice A.
    const Cliente inscripto = cliente("Inscripto SA", [](Cliente& c) {
        c.condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO;
        c.tipo_doc = "CUIT";
        c.nro_doc = "20123456786";
    });
    // Billing is still on, and the same table goes from invoice B to invoice A only because its
    // customer changes; the charge then issues what the forecast announced.
    servicio.agregar_item(7, cafe, Decimal(1), cajero);
    EXPECT_EQ(servicio.comprobante_previsto(7), TipoComprobante::FACTURA_B);
    servicio.set_cliente(7, inscripto.id);
    EXPECT_EQ(servicio.comprobante_previsto(7), TipoComprobante::FACTURA_A);
    EXPECT_EQ(servicio.cobrar(7, {pago(tarjeta, "250")}, cajero).venta.tipo_comprobante, TipoComprobante::FACTURA_A);

    // The same registered customer now gets a plain ticket: with billing off, the tax condition no
    // longer matters for the receipt.
    facturacion(false);
    servicio.agregar_item(8, cafe, Decimal(1), cajero);
    servicio.set_cliente(8, inscripto.id);
    EXPECT_EQ(servicio.cobrar(8, {pago(tarjeta, "250")}, cajero).venta.tipo_comprobante, TipoComprobante::TICKET);
}

TEST_F(CobroMesaTest, UnaFallaEnCualquierTablaQueEscribeElCobroDejaLaMesaComoEstaba) {
    const Promocion diez = promocion("Diez por ciento", 10);
    facturacion(true);
    // The order is built so that the charge touches each table listed below. Row triggers fire
    // only when a row is really written or deleted: the earlier payments give venta_pagos
    // something to delete, cash gives the register a movement, the payment on account gives the
    // customer a charge, and the promotion gives its own row.
    servicio.agregar_item(1, cafe, Decimal(2), cajero);
    servicio.agregar_item(1, medialuna, Decimal(4), cajero);
    servicio.set_cliente(1, ana_cliente.id);
    const std::optional<PromocionCandidata> aplicada = servicio.aplicar_mejor_promocion(1);  // total 900
    servicio.cobrar_parcial(1, pago(efectivo, "300"), cajero);
    servicio.cobrar_parcial(1, pago(a_cuenta, "200"), cajero);
    const Venta antes = *servicio.obtener(1);
    const std::vector<std::string> pagos_antes = pagos_guardados(*antes.id);
    // Of 900, 300 in cash and 200 on account are already paid, so 400 is due and 500 is offered.
    // The excess comes out of the cash: 100 by card is kept whole, and 300 of the 400 in cash.
    const std::vector<Pago> resto{pago(tarjeta, "100"), pago(efectivo, "400")};
    const PromocionesDelCobro promociones{.aplicada = aplicada};

    struct Falla {
        const char* tabla;
        const char* evento;
    };
    // Lines and payments appear with both DELETE and INSERT because saving the sale replaces its
    // rows. A failure between the two would lose them if the transaction were not undone. A new
    // write in the charge needs its own entry here.
    const Falla fallas[] = {{"ventas", "UPDATE"},         {"venta_detalle", "DELETE"},
                            {"venta_detalle", "INSERT"},  {"venta_pagos", "DELETE"},
                            {"venta_pagos", "INSERT"},    {"sync_pendientes", "INSERT"},
                            {"productos", "UPDATE"},      {"stock_movimientos", "INSERT"},
                            {"cajas", "UPDATE"},          {"movimientos_caja", "INSERT"},
                            {"movimientos_cuenta_corriente", "INSERT"}, {"venta_promociones", "INSERT"}};
    for (const Falla& f : fallas) {
        SCOPED_TRACE(std::string(f.evento) + " " + f.tabla);
        // Taken again on each round, before the trigger exists, so a difference can be blamed on
        // the failure being tried.
        const std::string guardado = registros();
        falla_en(f.tabla, f.evento);
        // Looks for the trigger's own text, so an unrelated refusal cannot pass for the failure
        // that was provoked.
        EXPECT_THAT(test::mensaje_de_error_llano([&] { servicio.cobrar(1, resto, cajero, promociones); }),
                    HasSubstr("disco lleno"));
        sin_falla();
        EXPECT_EQ(registros(), guardado);
        // The failed charge must have closed its transaction. One left open would keep its pending
        // writes and mix them with the next operation on the same context.
        EXPECT_FALSE(ctx->en_transaccion());
        // Asks the service for the order again, since the same data must still be usable as the
        // table's open order and not only match as stored rows.
        const Venta despues = *servicio.obtener(1);
        EXPECT_EQ(despues.estado, EstadoVenta::PARCIALMENTE_PAGADA);
        EXPECT_EQ(pagos_guardados(*antes.id), pagos_antes);
        EXPECT_EQ(despues.tipo_comprobante, TipoComprobante::TICKET);
        EXPECT_EQ(despues.caja_id, antes.caja_id);
    }

    // Repeats the call with the very arguments that failed twelve times. It can only give these
    // results if no attempt left a payment, a status or a promotion behind.
    const auto [venta, vuelto] = servicio.cobrar(1, resto, cajero, promociones);
    EXPECT_EQ(vuelto, Dinero("100.00"));
    EXPECT_EQ(venta.tipo_comprobante, TipoComprobante::TICKET);  // the customer has no document
    const std::string id = std::to_string(*venta.id);
    const std::string caja1 = std::to_string(*caja.id());
    // The two equal rows are different payments: 300 recorded before, and 300 left of the 400 in
    // cash after giving 100 back. Neither is a duplicate.
    EXPECT_EQ(movimientos_caja(), (std::vector<std::string>{caja1 + "|Venta #" + id + " — Efectivo|300.00",
                                                            caja1 + "|Venta #" + id + " — Efectivo|300.00"}));
    EXPECT_EQ(cargos_a_cuenta(), std::vector<std::string>{std::to_string(*ana_cliente.id) + "|cargo|200.00|" + id});
    EXPECT_EQ(salidas_de_stock().size(), 2u);
    // Counts rather than lists, because a failed attempt that had kept its promotion row would
    // show up here as more than one.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM venta_promociones WHERE venta_id = " + id + " AND promocion_id = " +
                    std::to_string(*diez.id)),
              std::vector<std::string>{"1"});
}

// ---- Promotions and discounts

TEST_F(CobroMesaTest, LaMejorPromocionGuardaSuDescuentoYSinPromocionQuedaEnCero) {
    servicio.agregar_item(1, cafe, Decimal(2), cajero);  // 500
    // A discount set by hand is there to be overwritten: with no promotion to apply, looking for
    // the best one resets it to zero instead of leaving the old 100.
    servicio.fijar_descuento(1, Dinero("100"));
    EXPECT_EQ(servicio.aplicar_mejor_promocion(1), std::nullopt);
    EXPECT_EQ(servicio.obtener(1)->descuento, Dinero("0.00"));
    // With the discount already at zero, repeating the search must leave the stored data exactly
    // as it was.
    const std::string sin_cambios = registros();
    EXPECT_EQ(servicio.aplicar_mejor_promocion(1), std::nullopt);
    EXPECT_EQ(registros(), sin_cambios);

    promocion("Diez", 10);
    promocion("Contado", 20, {efectivo});
    // Without payment methods, the promotion restricted to cash is not considered, so 10% wins
    // over 20%: 50 off 500 instead of 100.
    EXPECT_EQ(servicio.aplicar_mejor_promocion(1)->nombre(), "Diez");
    EXPECT_EQ(servicio.obtener(1)->descuento, Dinero("50.00"));
    // While the payment is only being planned, one matching method is enough: cash is among the
    // two, so "Contado" qualifies despite the card and raises the discount to 100.
    EXPECT_EQ(servicio.aplicar_mejor_promocion(1, std::vector<int64_t>{tarjeta, efectivo})->nombre(), "Contado");
    EXPECT_EQ(servicio.obtener(1)->descuento, Dinero("100.00"));

    // With real payments every method used must qualify, the recorded ones too.
    const auto nombres = [](const std::vector<PromocionCandidata>& candidatas) {
        std::vector<std::string> r;
        for (const PromocionCandidata& c : candidatas) r.push_back(c.nombre());
        return r;
    };
    EXPECT_EQ(nombres(servicio.evaluar_candidatas_promocion(1, std::vector<int64_t>{efectivo}, true)),
              (std::vector<std::string>{"Diez", "Contado"}));
    // From here the card is a recorded payment. In the strict mode, asking with cash alone no
    // longer offers "Contado", because the recorded card counts as well; without the flag it is
    // still offered.
    servicio.cobrar_parcial(1, pago(tarjeta, "50"), cajero);
    EXPECT_EQ(nombres(servicio.evaluar_candidatas_promocion(1, std::vector<int64_t>{efectivo}, true)),
              std::vector<std::string>{"Diez"});
    EXPECT_EQ(nombres(servicio.evaluar_candidatas_promocion(1, std::vector<int64_t>{efectivo})),
              (std::vector<std::string>{"Diez", "Contado"}));
    EXPECT_EQ(rechazo_cobro<ComandaNoEncontradaError>([&] { servicio.evaluar_candidatas_promocion(2); }),
              "La mesa 2 no tiene una comanda abierta");
}

TEST_F(CobroMesaTest, ElDescuentoGuardadoNuncaSuperaElSubtotal) {
    servicio.agregar_item(1, cafe, Decimal(2), cajero);
    servicio.set_cliente(1, std::nullopt);
    // The subtotal itself is a valid discount and leaves a total of zero. The two refused values
    // sit just outside the range, one cent above and below zero.
    EXPECT_EQ(servicio.fijar_descuento(1, Dinero("500")).calcular_total(), Dinero("0.00"));
    for (const char* excesivo : {"500.01", "-1"})
        EXPECT_EQ(rechazo_cobro<DatosInvalidosError>([&] { servicio.fijar_descuento(1, Dinero(excesivo)); }),
                  "El descuento debe estar entre cero y el subtotal.");

    // A line discount that lowers the subtotal under a stored fixed amount drops the amount.
    ctx->preparar("UPDATE usuarios SET tope_descuento = 50 WHERE id = ?").vincular(1, *admin.id).ejecutar();
    ctx->preparar("UPDATE productos SET tope_descuento = 30 WHERE id = ?").vincular(1, *cafe.id).ejecutar();
    ctx->commit();
    // The user is loaded again because the fixture's copy still holds the limit from before the
    // update, and the limit is taken from the object passed in.
    const Usuario con_tope = *escritorio.usuarios.obtener_por_id(*admin.id);
    servicio.fijar_descuento(1, Dinero("450"));
    // 40% is cut to the product's 30%, and the reason names the product. The subtotal falls from
    // 500 to 350, below the stored 450, so that amount is removed entirely rather than trimmed to
    // 350.
    const ResultadoDescuentoGeneral linea = servicio.aplicar_descuento_item(1, 0, Decimal(40), con_tope);
    EXPECT_EQ(linea.porcentaje_aplicado, Decimal(30));
    EXPECT_EQ(linea.motivo_recorte, "el producto 'Café'");
    Venta v = *servicio.obtener(1);
    EXPECT_EQ(v.items[0].descuento_pct, Decimal(30));
    EXPECT_EQ(v.descuento, Dinero("0.00"));
    servicio.fijar_descuento(1, Dinero("300"));
    // With 10% on the line the subtotal is 450, which still covers the stored 300, so this time
    // the fixed discount stays.
    servicio.aplicar_descuento_item(1, 0, Decimal(10), con_tope);
    EXPECT_EQ(servicio.obtener(1)->descuento, Dinero("300.00"));
    // Positions start at zero and the order has a single line, so 1 is the first position that
    // does not exist.
    EXPECT_EQ(rechazo_cobro<DatosInvalidosError>([&] { servicio.aplicar_descuento_item(1, 1, Decimal(10), con_tope); }),
              "No hay ninguna línea seleccionada");

    // The manual discount is only worked out.
    const std::string antes = registros();
    // The last argument tells how to read the number: true for an amount, false for a percentage.
    // 100 out of 450 is about 22%, within the limit and kept whole, while 40% is cut to 30%.
    const ResultadoDescuentoGeneral por_monto = servicio.calcular_descuento_manual(1, Decimal(100), con_tope, true);
    EXPECT_EQ(por_monto.monto, Dinero("100.00"));
    EXPECT_EQ(servicio.calcular_descuento_manual(1, Decimal(40), con_tope, false).porcentaje_aplicado, Decimal(30));
    EXPECT_EQ(registros(), antes);

    // Closed or partly paid, the table still takes the discount of its payment methods.
    servicio.cerrar_mesa(1, cajero);
    EXPECT_EQ(servicio.fijar_descuento(1, Dinero("10")).descuento, Dinero("10.00"));
}

// ---- Discarding

TEST_F(CobroMesaTest, DescartarBorraLaComandaVaciaOLaAnulaSiLlegoACocina) {
    // A table without an order is no error here, just nothing to discard. A table number beyond
    // the configured twelve is one.
    EXPECT_FALSE(servicio.descartar_si_vacia(1));
    EXPECT_EQ(rechazo_cobro<MesaFueraDeRangoError>([&] { servicio.descartar_si_vacia(13); }),
              "La mesa 13 no existe (hay 12 mesas).");

    pruebas::LogCapturado log;
    // The id is kept because the order can no longer be reached through the table once it is
    // discarded.
    const int64_t vacia = *servicio.abrir_o_traer(1, cajero).id;
    EXPECT_TRUE(servicio.descartar_si_vacia(1));
    EXPECT_EQ(filas("SELECT COUNT(*) FROM ventas WHERE id = " + std::to_string(vacia)), std::vector<std::string>{"0"});

    // Its sent lines annulled one by one, the order keeps its row for the kitchen tickets.
    servicio.agregar_item(2, cafe, Decimal(1), cajero);
    comanda_enviada(2);
    // Marks the line as sent without going through the kitchen flow. Taking it off afterwards
    // needs the supervisor code passed below.
    cambiar_comanda(2, [](Venta& v) { v.items[0].cantidad_enviada = Decimal(1); });
    servicio.quitar_item(2, 0, cajero, std::string("9999"), true);
    const int64_t vaciada = *servicio.obtener(2)->id;
    // The result is true as well when the order is annulled instead of deleted: what the caller
    // learns is that the table became free.
    EXPECT_TRUE(servicio.descartar_si_vacia(2));
    const Venta anulada = *escritorio.ventas.obtener_por_id(vaciada);
    EXPECT_EQ(anulada.estado, EstadoVenta::ANULADA);
    EXPECT_EQ(anulada.motivo_anulacion, "Comanda vaciada — todos los ítems anulados");
    EXPECT_FALSE(servicio.obtener(2));

    const std::string n = std::to_string(anulada.numero);
    EXPECT_EQ(log.lineas(),
              (std::vector<std::string>{"info Mesa 1 abierta (comanda #" + std::to_string(vacia) + ")",
                                        "info Mesa 1 cerrada sin cargar nada — comanda descartada",
                                        "info Mesa 2 abierta (comanda #" + n + ")",
                                        "info Mesa 2 — comanda #" + n +
                                            " quedó vacía tras anular ítems ya enviados; se anula"}));

    // A table note, a line or a payment keeps the order; so does a state past "borrador".
    servicio.abrir_o_traer(3, cajero);
    servicio.set_nota_mesa(3, std::string("reservada"));
    servicio.agregar_item(4, cafe, Decimal(1), cajero);
    servicio.abrir_o_traer(5, cajero);
    // The state is set directly because cerrar_mesa refuses a table with no products, so an empty
    // order could not get to A_PAGAR through the service.
    cambiar_comanda(5, [](Venta& v) { v.estado = EstadoVenta::A_PAGAR; });
    for (int mesa : {3, 4, 5}) {
        const std::string antes = registros();
        EXPECT_FALSE(servicio.descartar_si_vacia(mesa)) << mesa;
        EXPECT_EQ(registros(), antes);
        EXPECT_TRUE(servicio.obtener(mesa)) << mesa;
    }
}

// ---- Moves

TEST_F(CobroMesaTest, TrasladosDeMesasYDeLineas) {
    // The eleven cases use two tables each, 1 to 22, so the default twelve would not be enough.
    // Table 29 is used only as an older origin in the first case.
    con_mesas([](MesasConfig& m) { m.cantidad = 30; });
    struct Caso {
        const char* nombre;
        std::function<void(int origen, int destino)> preparar;
        std::optional<std::map<int, Decimal>> partes;  // none: the whole table
        const char* queda_origen;                       // "abierta", "libre" or "anulada"
        std::vector<std::string> origen;                // when it stays open
        std::vector<std::string> destino;
        std::optional<int64_t> mozo_destino;
        Dinero descuento_origen{};
    };
    // Adds a line and then sets how much of it the kitchen already received. It relies on the new
    // line being the last one, so within a case each product is loaded once per table.
    const auto con = [&](int mesa, const Producto& p, const char* cantidad, const char* enviada = "0",
                         std::optional<int64_t> mozo = std::nullopt) {
        servicio.agregar_item(mesa, p, Decimal(cantidad), cajero, std::nullopt, mozo);
        cambiar_comanda(mesa, [&](Venta& v) { v.items.back().cantidad_enviada = Decimal(enviada); });
    };
    const Caso casos[] = {
        {"toda la mesa a una libre: abre con el mozo del origen y marca de dónde viene cada línea",
         [&](int o, int) {
             // The second line already came from table 29, but after the move it says 1: a line
             // keeps only the last table it came from. Two units with one sent arrive with that
             // same split.
             con(o, cafe, "2", "1", ana.id);
             con(o, medialuna, "1");
             cambiar_comanda(o, [](Venta& v) {
                 v.items[1].mesa_origen = 29;
                 v.descuento = Dinero("100");
             });
         },
         std::nullopt, "libre", {}, {"Café x2.000 @250.00 env 1.000 de 1", "Medialuna x1.000 @125.00 de 1"}, ana.id},
        {"toda la mesa a una ocupada: va después de lo suyo y el destino conserva su mozo",
         [&](int o, int d) {
             // Only the moved line gets an origin mark; the one that was already on the
             // destination keeps none and stays first.
             con(o, cafe, "1", "0", ana.id);
             con(d, medialuna, "2", "2", beto.id);
         },
         std::nullopt, "libre", {}, {"Medialuna x2.000 @125.00 env 2.000", "Café x1.000 @250.00 de 3"}, beto.id},
        {"toda la mesa con nota de mesa: el origen queda abierto y vacío",
         [&](int o, int) {
             // The note belongs to the table and not to its lines, so it keeps the origin open
             // even with nothing left on it.
             con(o, cafe, "1");
             servicio.set_nota_mesa(o, std::string("cumpleaños"));
         },
         std::nullopt, "abierta", {}, {"Café x1.000 @250.00 de 5"}, std::nullopt},
        {"toda la mesa ya enviada a cocina: el origen vacío se anula",
         [&](int o, int) {
             // The kitchen ticket still points to the origin's sale, so the row has to survive as
             // annulled. In the cases where the line is sent but no ticket was saved, the emptied
             // order is deleted.
             con(o, cafe, "1", "1");
             comanda_enviada(o);
         },
         std::nullopt, "anulada", {}, {"Café x1.000 @250.00 env 1.000 de 7"}, std::nullopt},
        {"toda la mesa con su menú: lo incluido sigue incluido",
         [&](int o, int d) {
             // The coffee is included in the set menu and travels with it, so it is still not
             // charged. The medialuna already on the destination does not become included when a
             // menu arrives.
             con(o, menu, "1");
             con(o, cafe, "1");
             con(d, medialuna, "1");
         },
         std::nullopt, "libre", {},
         {"Medialuna x1.000 @125.00", "Menú ejecutivo x1.000 @5000.00 de 9", "Café x1.000 @250.00 incl de 9"},
         std::nullopt},
        {"parte de una línea con unidades enviadas: viaja primero lo enviado",
         [&](int o, int) {
             // Sent units go first: of five with three sent, moving two takes two sent ones and
             // leaves three with one sent. In the next case one of five is sent and 2.5 move, so
             // the destination gets that one and the kitchen still owes it 1.5.
             con(o, cafe, "5", "3", ana.id);
             con(o, medialuna, "1");
         },
         std::map<int, Decimal>{{0, Decimal(2)}}, "abierta", {"Café x3.000 @250.00 env 1.000", "Medialuna x1.000 @125.00"},
         {"Café x2.000 @250.00 env 2.000 de 11"}, ana.id},
        {"parte de una línea poco enviada: lo que falta sale desde el destino",
         [&](int o, int) { con(o, cafe, "5", "1"); },
         std::map<int, Decimal>{{0, Decimal("2.5")}}, "abierta", {"Café x2.500 @250.00"},
         {"Café x2.500 @250.00 env 1.000 de 13"}, std::nullopt},
        {"la única línea entera: el origen se libera",
         [&](int o, int) { con(o, cafe, "2", "2", beto.id); },
         std::map<int, Decimal>{{0, Decimal(2)}}, "libre", {}, {"Café x2.000 @250.00 env 2.000 de 15"}, beto.id},
        {"el menú se va: lo incluido que queda se cobra y un descuento que sobra se quita",
         [&](int o, int d) {
             // Without the menu the coffee that stays is charged at 250. That subtotal no longer
             // covers the discount of 1000, which is therefore removed.
             con(o, menu, "1");
             con(o, cafe, "1");
             con(d, medialuna, "1");
             cambiar_comanda(o, [](Venta& v) { v.descuento = Dinero("1000"); });
         },
         std::map<int, Decimal>{{0, Decimal(1)}}, "abierta", {"Café x1.000 @250.00"},
         {"Medialuna x1.000 @125.00", "Menú ejecutivo x1.000 @5000.00 de 17"}, std::nullopt},
        {"lo incluido viaja a una mesa sin menú y se cobra allí",
         [&](int o, int) {
             // The moved coffee is charged because its new table has no menu, while the one left
             // behind stays included. The origin still adds up to 5000, so here the discount of
             // 1000 is kept.
             con(o, menu, "1");
             con(o, cafe, "2");
             cambiar_comanda(o, [](Venta& v) { v.descuento = Dinero("1000"); });
         },
         std::map<int, Decimal>{{1, Decimal(1)}}, "abierta", {"Menú ejecutivo x1.000 @5000.00", "Café x1.000 @250.00 incl"},
         {"Café x1.000 @250.00 de 19"}, std::nullopt, Dinero("1000")},
        {"varias líneas a la vez, en su orden",
         [&](int o, int) {
             // The positions are given as 2 and then 0, but the map sorts its keys, so the lines
             // arrive in the order they had on the table: Café first, Alfajor after.
             con(o, cafe, "3");
             con(o, medialuna, "2", "2");
             con(o, escaso, "1");
         },
         std::map<int, Decimal>{{2, Decimal(1)}, {0, Decimal(1)}}, "abierta",
         {"Café x2.000 @250.00", "Medialuna x2.000 @125.00 env 2.000"},
         {"Café x1.000 @250.00 de 21", "Alfajor x1.000 @300.00 de 21"}, std::nullopt},
    };
    // The origin goes 1, 3, 5 and so on, with the next number as destination. The expected texts
    // carry these numbers ("de 5", "de 17"), so a new case belongs at the end; inserted in the
    // middle it would shift all the later ones.
    int origen = -1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        origen += 2;
        const int destino = origen + 1;
        c.preparar(origen, destino);
        // Read before the move, because afterwards the table may have no order, and the id is the
        // only way to tell a deleted sale from an annulled one.
        const int64_t id_origen = *servicio.obtener(origen)->id;
        std::optional<Venta> resultado;
        // The two calls return different things: moving lines gives the origin's order, or nothing
        // when it was left empty and freed, while moving a whole table gives the destination's.
        if (c.partes) resultado = servicio.trasladar_items(origen, destino, *c.partes, cajero);
        else resultado = servicio.trasladar_mesa(origen, destino, cajero);

        const Venta a = *servicio.obtener(destino);
        EXPECT_EQ(lineas(a), c.destino);
        EXPECT_EQ(a.mozo_id, c.mozo_destino);
        const std::optional<Venta> de = servicio.obtener(origen);
        const std::optional<Venta> guardado = escritorio.ventas.obtener_por_id(id_origen);
        if (std::string(c.queda_origen) == "abierta") {
            ASSERT_TRUE(de);
            EXPECT_EQ(lineas(*de), c.origen);
            EXPECT_EQ(de->descuento, c.descuento_origen);
        } else {
            EXPECT_FALSE(de);
            // Both endings free the table; they differ in whether the row still exists, as it does
            // when annulled.
            EXPECT_EQ(guardado.has_value(), std::string(c.queda_origen) == "anulada");
        }
        if (c.partes) {
            EXPECT_EQ(resultado.has_value(), de.has_value());
            if (resultado) {
                EXPECT_EQ(lineas(*resultado), c.origen);
            }
        } else {
            EXPECT_EQ(lineas(*resultado), c.destino);
        }
        const std::string accion = c.partes ? "trasladar_items" : "trasladar_mesa";
        // Counts the lines that came from this origin, since a destination that was already
        // occupied lists its own too. The search includes the space before "de", so table 1 is not
        // confused with 11 or 21.
        const auto movida = [&](const std::string& l) { return l.ends_with(" de " + std::to_string(origen)); };
        const std::size_t movidas =
            c.partes ? c.partes->size() : static_cast<std::size_t>(std::count_if(c.destino.begin(), c.destino.end(), movida));
        // Earlier cases left records of the same action, so the last one is taken. It is filed
        // under the destination's sale, with both table numbers in the detail.
        EXPECT_EQ(auditorias({accion.c_str()}).back(),
                  accion + "|venta|" + std::to_string(*a.id) + R"(|{"mesa_origen": )" + std::to_string(origen) +
                      R"(, "mesa_destino": )" + std::to_string(destino) + R"(, "items": )" + std::to_string(movidas) +
                      "}");
    }
}

TEST_F(CobroMesaTest, UnTrasladoQueNoCorrespondeSeRechazaAntesDeEscribir) {
    // Each table plays one role: 1 has two coffees, 3 is closed, 6 is open but empty, 2 is free to
    // receive and 4 has no order.
    servicio.agregar_item(1, cafe, Decimal(2), cajero);
    servicio.agregar_item(3, cafe, Decimal(1), cajero);
    servicio.cerrar_mesa(3, cajero);
    servicio.abrir_o_traer(6, cajero);
    const std::map<int, Decimal> uno{{0, Decimal(1)}};
    struct Caso {
        const char* nombre;
        std::function<void()> operacion;
        std::string mensaje;
    };
    // The quantities sit on the edges: 2.001 is one thousandth more than the line has, and 0.0004
    // is above zero but becomes 0.000 at the three decimals used for quantities, which would
    // create a line of nothing.
    const Caso invalidos[] = {
        {"a sí misma", [&] { servicio.trasladar_mesa(1, 1, cajero); },
         "La mesa de origen y la de destino no pueden ser la misma"},
        {"líneas a sí misma", [&] { servicio.trasladar_items(1, 1, uno, cajero); },
         "La mesa de origen y la de destino no pueden ser la misma"},
        {"desde una mesa cerrada", [&] { servicio.trasladar_mesa(3, 2, cajero); },
         "La mesa 3 está a_pagar — no se puede trasladar"},
        {"líneas desde una mesa cerrada", [&] { servicio.trasladar_items(3, 2, uno, cajero); },
         "La mesa 3 está a_pagar — no se puede trasladar"},
        {"desde una mesa vacía", [&] { servicio.trasladar_mesa(6, 2, cajero); },
         "La mesa 6 no tiene ítems para trasladar"},
        {"a una mesa a pagar", [&] { servicio.trasladar_mesa(1, 3, cajero); },
         "La mesa 3 está a_pagar — no puede recibir un traslado"},
        {"líneas a una mesa a pagar", [&] { servicio.trasladar_items(1, 3, uno, cajero); },
         "La mesa 3 está a_pagar — no puede recibir un traslado"},
        {"ninguna línea", [&] { servicio.trasladar_items(1, 2, {}, cajero); }, "Elegí al menos un ítem para trasladar"},
        {"una línea que no está", [&] { servicio.trasladar_items(1, 2, {{1, Decimal(1)}}, cajero); },
         "La mesa 1 no tiene un ítem en la posición 1"},
        {"una posición negativa", [&] { servicio.trasladar_items(1, 2, {{-1, Decimal(1)}}, cajero); },
         "La mesa 1 no tiene un ítem en la posición -1"},
        {"más de lo que hay", [&] { servicio.trasladar_items(1, 2, {{0, Decimal("2.001")}}, cajero); },
         "La cantidad a trasladar debe ser mayor a cero y no superar la del ítem"},
        {"nada", [&] { servicio.trasladar_items(1, 2, {{0, Decimal(0)}}, cajero); },
         "La cantidad a trasladar debe ser mayor a cero y no superar la del ítem"},
        {"menos de lo que se guarda", [&] { servicio.trasladar_items(1, 2, {{0, Decimal("0.0004")}}, cajero); },
         "La cantidad a trasladar debe ser mayor a cero y no superar la del ítem"},
    };
    for (const Caso& c : invalidos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(rechazo_cobro<ComprobanteInvalidoError>(c.operacion), c.mensaje);
    }
    EXPECT_EQ(rechazo_cobro<ComandaNoEncontradaError>([&] { servicio.trasladar_mesa(4, 2, cajero); }),
              "La mesa 4 no tiene una comanda abierta");
    EXPECT_EQ(rechazo_cobro<MesaFueraDeRangoError>([&] { servicio.trasladar_items(1, 13, uno, cajero); }),
              "La mesa 13 no existe (hay 12 mesas).");
    // Several of the refused moves pointed at table 2. Opening it before checking the request
    // would have left an empty order there.
    EXPECT_FALSE(servicio.obtener(2));

    // A free destination is opened before the move; a failed save leaves only that empty order.
    const std::vector<std::string> antes = lineas_de(1);
    // Opening a table writes no lines, so this trigger lets the destination open and stops the
    // move when it saves them.
    falla_en("venta_detalle", "INSERT");
    EXPECT_THAT(test::mensaje_de_error_llano([&] { servicio.trasladar_mesa(1, 2, cajero); }), HasSubstr("disco lleno"));
    sin_falla();
    EXPECT_FALSE(ctx->en_transaccion());
    // The origin must keep its line even though the move had begun: lines leave one table and
    // enter the other together or not at all.
    EXPECT_EQ(lineas_de(1), antes);
    EXPECT_TRUE(servicio.obtener(2)->items.empty());
    EXPECT_TRUE(auditorias({"trasladar_mesa"}).empty());
}

// ---- Closing, reopening, annulment

TEST_F(CobroMesaTest, CerrarReabrirYAnularConCodigoDeSupervisor) {
    servicio.abrir_o_traer(1, cajero);
    EXPECT_EQ(rechazo_cobro<ComprobanteInvalidoError>([&] { servicio.cerrar_mesa(1, cajero); }),
              "Cargá al menos un producto antes de cerrar la mesa");
    servicio.agregar_item(1, cafe, Decimal(1), cajero);
    // Starts after the table was opened, so the first message captured is the one about closing
    // it.
    pruebas::LogCapturado log;
    const Venta cerrada = servicio.cerrar_mesa(1, cajero);
    EXPECT_EQ(cerrada.estado, EstadoVenta::A_PAGAR);
    EXPECT_TRUE(servicio.estado_salon()[1].cerrada);
    const std::string n = std::to_string(cerrada.numero);
    EXPECT_EQ(rechazo_cobro<ComprobanteInvalidoError>([&] { servicio.cerrar_mesa(1, cajero); }),
              "La mesa ya está cerrada o en pago");
    EXPECT_EQ(rechazo_cobro<ComprobanteInvalidoError>([&] { servicio.agregar_item(1, cafe, Decimal(1), cajero); }),
              "No se pueden agregar ítems a una venta que ya fue confirmada");

    // An empty code or one made of spaces gets the same answer as a wrong one. The table stays
    // closed after each try, as the reopening further down needs.
    for (const char* codigo : {"1234", "", "  "})
        EXPECT_EQ(rechazo_cobro<CredencialesInvalidasError>([&] { servicio.reabrir_mesa(1, codigo, cajero); }),
                  "Código de supervisor incorrecto");
    // With no user holding a code, the message has to say what to configure instead of calling the
    // code wrong, even for the one that was valid until now.
    ctx->ejecutar_script("UPDATE usuarios SET codigo_supervisor_hash = NULL;");
    ctx->commit();
    for (const auto& operacion : std::vector<std::function<void()>>{[&] { servicio.reabrir_mesa(1, "9999", cajero); },
                                                                     [&] { servicio.anular_comanda(1, "9999", cajero); }})
        EXPECT_EQ(rechazo_cobro<CredencialesInvalidasError>(operacion),
                  "No hay ningún usuario con código de supervisor configurado — cargalo en Usuarios.");
    // Gives the code back to the admin in hashed form, the only way it is stored, so the calls
    // from here on can succeed.
    ctx->preparar("UPDATE usuarios SET codigo_supervisor_hash = ? WHERE id = ?")
        .vincular_todos(hasher.hashear("9999"), *admin.id)
        .ejecutar();
    ctx->commit();

    // The spaces around the code are ignored. The sale returns to BORRADOR, which is what allows
    // the new line added below.
    EXPECT_EQ(servicio.reabrir_mesa(1, " 9999 ", cajero).estado, EstadoVenta::BORRADOR);
    EXPECT_EQ(rechazo_cobro<ComprobanteInvalidoError>([&] { servicio.reabrir_mesa(1, "9999", cajero); }),
              "Solo se puede reabrir una mesa que esté en 'A pagar'");
    servicio.agregar_item(1, medialuna, Decimal(1), cajero);

    EXPECT_EQ(rechazo_cobro<CredencialesInvalidasError>([&] { servicio.anular_comanda(1, "0000", cajero); }),
              "Código de supervisor incorrecto");
    servicio.anular_comanda(1, "9999", cajero);
    EXPECT_FALSE(servicio.obtener(1));
    const Venta anulada = *escritorio.ventas.obtener_por_id(*cerrada.id);
    EXPECT_EQ(anulada.estado, EstadoVenta::ANULADA);
    EXPECT_EQ(anulada.motivo_anulacion, "Anulada con código de supervisor");
    // Annulling keeps the lines as a record. No stock comes out or goes back, since the sale was
    // never confirmed.
    EXPECT_EQ(anulada.items.size(), 2u);
    EXPECT_TRUE(salidas_de_stock().empty());
    EXPECT_EQ(rechazo_cobro<ComandaNoEncontradaError>([&] { servicio.anular_comanda(1, "9999", cajero); }),
              "La mesa 1 no tiene una comanda abierta");

    // A closed table can be annulled too.
    const int64_t otra = *servicio.agregar_item(2, cafe, Decimal(1), cajero).id;
    servicio.cerrar_mesa(2, cajero);
    servicio.anular_comanda(2, "9999", admin);

    const std::string id = std::to_string(*cerrada.id);
    // The exact list also shows that rejected codes leave no audit record. The user stored as
    // cajero_id is whoever asked for the annulment, here the admin for table 2, and reopening does
    // not store one.
    EXPECT_EQ(auditorias({"reabrir_mesa", "anular_comanda"}),
              (std::vector<std::string>{
                  "reabrir_mesa|venta|" + id + R"(|{"mesa": 1})",
                  "anular_comanda|venta|" + id + R"(|{"mesa": 1, "cajero_id": )" + std::to_string(*cajero.id) + "}",
                  "anular_comanda|venta|" + std::to_string(otra) + R"(|{"mesa": 2, "cajero_id": )" +
                      std::to_string(*admin.id) + "}"}));
    const std::vector<std::string> lineas_log = log.lineas();
    // Has to be ASSERT: with fewer entries the test must stop here, before the indexes below read
    // past the end of the vector.
    ASSERT_GE(lineas_log.size(), 4u);
    EXPECT_EQ(lineas_log[0], "info Mesa 1 cerrada por caja — pasa a 'A pagar' (comanda #" + n + ")");
    EXPECT_EQ(lineas_log[1], "info Mesa 1 reabierta por caja — vuelve a 'Ocupada' (comanda #" + n + ")");
    EXPECT_EQ(lineas_log[2], "info Mesa 1 — comanda #" + n + " anulada con código de supervisor por caja");
}

}  // namespace
}  // namespace varnel
