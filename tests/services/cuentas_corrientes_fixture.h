/*
 * Prepares customers, sales on account and the services that work on them, for tests of the
 * ledger, collections and reports. Repositories and services share the context inherited from the
 * cash fixture, so a service call and a raw insert can sit in the same transaction. The helpers
 * that write rows commit before returning, which lets a test roll back its own work without losing
 * the prepared data. The committed state is read back as text through a second context, and that
 * text is what the refusal helper uses to look for changes.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "domain/entities/cliente.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_cobranza_repository.h"
#include "infrastructure/repositories/sql_cuenta_corriente_repository.h"
#include "services/caja_fixture.h"
#include "services/cobranza_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/forma_pago_service.h"
#include "services/reporte_service.h"
#include "services/venta_service.h"

namespace varnel::pruebas {

// The cash fixture with customers, sales on account written as plain rows, and the ledger,
// collection and payment-method services on the same context.
class CuentasCorrientesTest : public CajaTest {
protected:
    // The ids are looked up by name, so the tests do not depend on the order in which the payment
    // methods were inserted. The names must match the stored ones exactly.
    CuentasCorrientesTest() {
        efectivo = forma("Efectivo");
        tarjeta = forma("Tarjeta");
        transferencia = forma("Transferencia");
        a_cuenta = forma("Cuenta Corriente");
    }

    // Parameters are bound from 1 and columns are read from 0.
    int64_t forma(const std::string& nombre) const {
        auto s = ctx->preparar("SELECT id FROM formas_pago WHERE nombre = ?");
        s.vincular(1, nombre);
        EXPECT_TRUE(s.siguiente()) << nombre;
        return s.entero(0);
    }

    // Without a limit the field keeps its default, which is different from passing "0", a limit
    // that allows no debt. The returned copy is the saved one, and callers rely on its id.
    Cliente cliente(const std::string& razon_social, std::optional<const char*> limite = std::nullopt) {
        Cliente c;
        c.razon_social = razon_social;
        if (limite) c.limite_credito = Decimal(*limite);
        Cliente guardado = clientes.guardar(c);
        ctx->commit();
        return guardado;
    }

    // A sale of the customer with the given payment lines, `minutos` after a fixed day; its
    // charges are written in the ledger for the lines on account. Committed.
    int64_t venta(const Cliente& c, std::initializer_list<std::pair<int64_t, const char*>> pagos, int minutos = 0,
                  const std::string& estado = "confirmada") {
        // Pads the minute to two digits, so 5 gives 12:05:00. The value has to stay between 0 and
        // 59, as nothing carries over into the hour.
        const std::string fecha = "2024-03-01 12:" + std::string(minutos < 10 ? "0" : "") +
                                  std::to_string(minutos) + ":00.000000";
        // The values are bound in the order of the placeholders: customer, user, date, state and
        // then the date twice more for the two timestamps. The totals stay at 0, so the amounts of
        // such a sale exist only in its payment lines and ledger charges.
        ctx->preparar(
               "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, cliente_id, usuario_id, fecha,"
               " subtotal, impuestos, total, condicion_venta, estado, creado_en, actualizado_en)"
               " VALUES (0, 'ticket', 1, ?, ?, ?, 0, 0, 0, 'cuenta_corriente', ?, ?, ?)")
            .vincular_todos(*c.id, *admin.id, fecha, estado, fecha, fecha)
            .ejecutar();
        // Read before the payment lines are inserted, since those inserts would replace the last
        // id.
        const int64_t id = ctx->ultimo_id();
        // The row goes in with number 0 and then takes its own id, which keeps numbers distinct
        // and makes them agree with the "Venta #" text of the charge.
        ctx->preparar("UPDATE ventas SET numero = id WHERE id = ?").vincular(1, id).ejecutar();
        for (auto [forma_id, monto] : pagos) {
            ctx->preparar("INSERT INTO venta_pagos (venta_id, forma_pago_id, monto) VALUES (?, ?, ?)")
                .vincular_todos(id, forma_id, Decimal(monto))
                .ejecutar();
            // A sale may mix methods: with 10.00 in cash and 20.00 on account, two payment lines
            // are stored but only 20.00 is charged. The charge stays in the open transaction until
            // the commit below.
            if (forma_id == a_cuenta)
                cuenta_service.registrar_cargo(*c.id, Dinero(monto), "Venta #" + std::to_string(id), admin, id);
        }
        ctx->commit();
        return id;
    }

    // The sale service's dependencies on this fixture's repositories and services, with the
    // given stock service and configuration; no supervisor codes unless the caller adds them.
    DependenciasVentaService dependencias_venta(StockService& stock_service, const AppConfig& config) {
        // The clock is passed as a pointer to the one in base, so a test that moves that clock
        // also moves the time the sale service sees.
        return {.venta_repo = ventas,
                .stock_service = stock_service,
                .caja_service = caja_service,
                .forma_pago_repo = formas_pago,
                .autorizador = autorizador,
                .unit_of_work = uow,
                .auditoria_repo = auditoria,
                .cliente_repo = clientes,
                .cuenta_corriente_service = cuenta_service,
                .config = config,
                .reloj = &base.reloj()};
    }

    // The invoice repository comes from the caller; the rest belongs to the fixture.
    DependenciasReporteService dependencias_reporte(IFacturaRepository& facturas) {
        return {.venta_repo = ventas,
                .caja_repo = cajas,
                .cliente_repo = clientes,
                .factura_repo = facturas,
                .autorizador = autorizador};
    }

    // Changes the state and nothing else: a charge already in the ledger remains, and no reversal
    // is written.
    void anular(int64_t venta_id) {
        ctx->preparar("UPDATE ventas SET estado = 'anulada' WHERE id = ?").vincular(1, venta_id).ejecutar();
        ctx->commit();
    }

    // Collections, their lines and applications, the ledger and the cash movements as committed.
    std::string registros() const {
        // A context of its own sees only committed rows, so pending work on ctx stays out of the
        // text.
        auto otro = base.contexto();
        std::string r;
        // The first letter tells the tables apart, and ordering by id keeps the text stable
        // between calls. A NULL would turn the whole concatenation into NULL, hence the '-' for
        // optional columns. A payment on account in cash reads as M, customer, pago, 250.00,
        // concept, '-' for the sale, the method's id and '-' for the collection.
        const char* consultas[] = {
            "SELECT 'C|' || id || '|' || numero || '|' || cliente_id FROM cobranzas ORDER BY id",
            "SELECT 'L|' || cobranza_id || '|' || forma_pago_id || '|' || printf('%.2f', monto) || '|' ||"
            " IFNULL(referencia, '-') FROM cobranza_pagos ORDER BY id",
            "SELECT 'A|' || cobranza_id || '|' || venta_id || '|' || printf('%.2f', monto) FROM"
            " cobranza_aplicaciones ORDER BY id",
            "SELECT 'M|' || cliente_id || '|' || tipo || '|' || printf('%.2f', monto) || '|' || concepto || '|' ||"
            " IFNULL(venta_id, '-') || '|' || IFNULL(forma_pago_id, '-') || '|' || IFNULL(cobranza_id, '-')"
            " FROM movimientos_cuenta_corriente ORDER BY id",
            "SELECT 'K|' || caja_id || '|' || tipo || '|' || printf('%.2f', monto) || '|' || concepto || '|' ||"
            " IFNULL(venta_id, '-') FROM movimientos_caja ORDER BY id",
            "SELECT 'E|' || id || '|' || estado FROM cajas ORDER BY id",
        };
        for (const char* sql : consultas) {
            auto s = otro->preparar(sql);
            while (s.siguiente()) r += s.texto(0) + "\n";
        }
        return r;
    }

    // Hands the account snapshot to the cash fixture's refusal check and returns the error's
    // message for the caller to compare.
    template <class Error>
    std::string rechazo_cc(const std::function<void()>& operacion) {
        return rechazo_sin_cambios<Error>([this] { return registros(); }, *ctx, operacion);
    }

    // Members are built in declaration order, so the repositories must stay above the services
    // that receive them.
    SqlClienteRepository clientes{*ctx};
    SqlCuentaCorrienteRepository cuentas{*ctx};
    SqlCobranzaRepository cobranzas_repo{*ctx};
    CuentaCorrienteService cuenta_service{cuentas, clientes, caja_service, autorizador, uow};
    CobranzaService cobranza_service{cobranzas_repo, cuentas, clientes, formas_pago, caja_service, autorizador, uow};
    FormaPagoService forma_pago_service{formas_pago, autorizador, uow};

    // Filled by the constructor's body. The value of a_cuenta decides which payment lines a sale
    // charges to the customer.
    int64_t efectivo = 0, tarjeta = 0, transferencia = 0, a_cuenta = 0;
};

}  // namespace varnel::pruebas
