/*
 * Runs typed amounts and quantities through the services that store them and compares each outcome
 * with an expected string, which is either the stored figure or the refusal's message. The fixture
 * builds the services on one shared context, and `resultado` wraps each operation: it snapshots a
 * table, runs the callable, then reads the newest row or checks that the table is unchanged.
 * Because snapshots and reads go through another connection, setup changes have to be committed
 * before an operation is measured. The first test drives a table of services against one list of
 * texts, and the second does the same for manual stock adjustments.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "infrastructure/repositories/sql_compra_repository.h"
#include "infrastructure/repositories/sql_historial_precio_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "services/cliente_service.h"
#include "services/compra_service.h"
#include "services/cuentas_corrientes_fixture.h"
#include "services/producto_service.h"
#include "services/stock_service.h"
#include "support/datos_catalogo.h"
#include "support/padron_falso.h"
#include "support/tablas_confirmadas.h"

namespace varnel {
namespace {

// Every service that takes an amount a person typed, on one real data base: each gets the same
// texts, read by the program's own decimal parse, and answers what the data base file holds
// afterwards (read on a second connection) or the refusal's message, with nothing stored.
class LimitesMontosTest : public pruebas::CuentasCorrientesTest {
protected:
    LimitesMontosTest() {
        // These rows are shared by the cases: the customer for collections and account payments,
        // the supplier for purchases, the product for purchases and stock adjustments. They are
        // committed here so that later operations start with no transaction pending.
        cliente_cobro = cliente("Cliente de cobranzas");
        Proveedor p;
        p.razon_social = "Proveedor SA";
        proveedor = proveedores.guardar(p);
        ctx->commit();
        yerba = productos.guardar(pruebas::producto_nuevo("Y1", "Yerba"));
        ctx->commit();
    }

    // The first column of the newest row of `tabla`, as the file holds it.
    std::string ultimo(const std::string& tabla, const std::string& columna, int decimales = 2) const {
        // A separate context sees committed data only, so a service that forgot to commit would
        // show up here as an old value or "(nada)".
        auto otro = base.contexto();
        // Table and column names cannot be bound as parameters, hence the concatenation; callers
        // pass literals. The fixed number of decimals makes results comparable as text: an amount
        // typed as "1E+2" comes back as "100.00".
        auto s = otro->preparar("SELECT printf('%." + std::to_string(decimales) + "f', " + columna + ") FROM " +
                                tabla + " ORDER BY id DESC LIMIT 1");
        return s.siguiente() ? s.texto(0) : "(nada)";
    }

    // The stored value after `operacion`, or its refusal after checking that nothing changed.
    std::string resultado(const std::function<void()>& operacion, const std::string& tabla, const std::string& columna,
                          int decimales = 2) {
        // Taken before the operation runs, so anything the caller prepares beforehand belongs to
        // the baseline. Only the named table is compared, not the whole data base.
        const std::string antes = pruebas::tablas_confirmadas(base, {tabla.c_str()});
        try {
            // Conversions written inside the callable run here too, so a `Dinero` that rejects its
            // value counts as a refusal. An exception of another type is not caught and fails the
            // test.
            operacion();
        } catch (const DatosInvalidosError& e) {
            EXPECT_EQ(pruebas::tablas_confirmadas(base, {tabla.c_str()}), antes) << e.what();
            // A refusal must also leave no transaction open, or the next case on this shared
            // context would inherit it.
            EXPECT_FALSE(ctx->en_transaccion());
            return e.what();
        }
        return ultimo(tabla, columna, decimales);
    }

    // Opens a register when none is open.
    Caja caja_abierta() {
        if (auto abierta = caja_service.obtener_caja_abierta()) return *abierta;
        return caja_service.abrir_caja(Dinero(0), admin);
    }

    // Members are initialised in declaration order, so this has to stay above `cliente_service`,
    // just as `stock_service` has to precede the product and purchase services that receive it.
    std::shared_ptr<pruebas::PadronFalso> padron = std::make_shared<pruebas::PadronFalso>();
    ClienteService cliente_service{clientes, uow, padron, autorizador};
    SqlStockMovimientoRepository movimientos_stock{*ctx};
    SqlHistorialPrecioRepository historial{*ctx};
    StockService stock_service{productos, movimientos_stock, autorizador, uow};
    ProductoService producto_service{productos, stock_service, autorizador, uow, historial};
    SqlProveedorRepository proveedores{*ctx};
    SqlCompraRepository compras{*ctx};
    CompraService compra_service{compras, productos, stock_service, autorizador, uow, auditoria};
    Cliente cliente_cobro;
    Proveedor proveedor;
    Producto yerba;
    // Incremented before each use to give products, customers and purchases distinct codes or
    // names; the first one is 101. GoogleTest builds a new fixture per test, so the count restarts
    // each time.
    int codigo = 100;
};

TEST_F(LimitesMontosTest, CadaServicioRechazaLoQueSuColumnaNoGuardaYGuardaElResto) {
    // A suffix: each expectation puts the name of its own field in front. The range message below
    // is complete as it stands.
    const std::string MAXIMO = " supera el máximo de $ 9.999.999.999,99";
    const std::string FUERA_DE_RANGO = "El monto 99999999999999999999999999999999999999 está fuera de rango";
    // Positions matter, since entry i is matched with `esperado[i]`. "1E+10" is 10000000000, the
    // same value as the second entry, and "1E-3" is 0.001, which becomes 0.00 at two decimals:
    // accepted where zero is allowed, refused where the amount must be positive.
    const std::vector<std::string> entradas = {
        "9999999999.99",                           // the column's largest value
        "10000000000.00",                          // one cent more
        "999999999999999",                         // 15 digits
        "99999999999999999999999999999999999999",  // 38 digits
        "-5", "-0", "1E+2", "1E+10", "1E-3",
    };

    struct Servicio {
        const char* nombre;
        std::function<std::string(const std::string&)> ingresar;
        std::vector<std::string> esperado;  // one per entry
    };
    // Called inside the measured callables, so the 38-digit text yields the range message. Prices
    // and credit limits are passed as plain `Decimal` instead, and there the same text reaches the
    // service's own maximum check.
    const auto dinero = [](const std::string& texto) { return Dinero(Decimal::parse(texto)); };
    const std::vector<Servicio> servicios = {
        {"apertura de caja",
         [&](const std::string& t) {
             // An accepted entry leaves its register open, so it is closed before the next
             // attempt. The commit that follows keeps this update out of the measured operation
             // and out of the transaction check.
             ctx->preparar("UPDATE cajas SET estado = 'cerrada' WHERE estado = 'abierta'").ejecutar();
             ctx->commit();
             return resultado([&] { caja_service.abrir_caja(dinero(t), admin); }, "cajas", "monto_inicial");
         },
         {"9999999999.99", "El monto inicial" + MAXIMO, "El monto inicial" + MAXIMO, FUERA_DE_RANGO,
          "El monto inicial no puede ser negativo", "0.00", "100.00", "El monto inicial" + MAXIMO, "0.00"}},
        {"ingreso manual de caja",
         [&](const std::string& t) {
             // Obtained before `resultado` so that opening a register, if needed, is not part of
             // what is measured.
             Caja caja = caja_abierta();
             return resultado(
                 [&] {
                     caja_service.registrar_movimiento_manual(caja, TipoMovimientoCaja::INGRESO, dinero(t), "Cambio",
                                                              admin);
                 },
                 "movimientos_caja", "monto");
         },
         {"9999999999.99", "El monto" + MAXIMO, "El monto" + MAXIMO, FUERA_DE_RANGO, "El monto debe ser mayor a cero",
          "El monto debe ser mayor a cero", "100.00", "El monto" + MAXIMO, "El monto debe ser mayor a cero"}},
        {"cobranza",
         [&](const std::string& t) {
             const Caja caja = caja_abierta();
             return resultado(
                 [&] {
                     cobranza_service.registrar(*cliente_cobro.id, {{.forma_pago_id = efectivo, .monto = dinero(t)}},
                                                caja, admin);
                 },
                 "cobranza_pagos", "monto");
         },
         {"9999999999.99", "El monto de cada línea" + MAXIMO, "El monto de cada línea" + MAXIMO, FUERA_DE_RANGO,
          "El monto de cada línea debe ser mayor a cero", "El monto de cada línea debe ser mayor a cero", "100.00",
          "El monto de cada línea" + MAXIMO, "El monto de cada línea debe ser mayor a cero"}},
        {"pago a cuenta corriente",
         [&](const std::string& t) {
             const FormaPago con_tarjeta = *formas_pago.obtener_por_id(tarjeta);
             return resultado(
                 [&] { cuenta_service.registrar_pago(*cliente_cobro.id, dinero(t), con_tarjeta, std::nullopt, admin); },
                 "movimientos_cuenta_corriente", "monto");
         },
         {"9999999999.99", "El monto del pago" + MAXIMO, "El monto del pago" + MAXIMO, FUERA_DE_RANGO,
          "El monto del pago debe ser mayor a cero", "El monto del pago debe ser mayor a cero", "100.00",
          "El monto del pago" + MAXIMO, "El monto del pago debe ser mayor a cero"}},
        {"precio de venta de un producto",
         [&](const std::string& t) {
             DatosProducto d;
             d.codigo_interno = std::to_string(++codigo);
             d.nombre = "Producto " + d.codigo_interno;
             d.alicuota_iva = Decimal(21);
             // Parsed outside `resultado`, so a parse failure here would escape as a test error
             // rather than count as a refusal.
             d.precio_venta = Decimal::parse(t);
             return resultado([&] { producto_service.crear(d, Decimal(0), admin); }, "productos", "precio_venta");
         },
         {"9999999999.99", "El precio de venta" + MAXIMO, "El precio de venta" + MAXIMO, "El precio de venta" + MAXIMO,
          "El precio de venta no puede ser negativo", "0.00", "100.00", "El precio de venta" + MAXIMO, "0.00"}},
        {"límite de crédito de un cliente",
         [&](const std::string& t) {
             DatosCliente d;
             d.razon_social = "Cliente " + std::to_string(++codigo);
             d.limite_credito = Decimal::parse(t);
             return resultado([&] { cliente_service.crear(admin, d); }, "clientes", "limite_credito");
         },
         {"9999999999.99", "El límite de crédito" + MAXIMO, "El límite de crédito" + MAXIMO,
          "El límite de crédito" + MAXIMO, "El límite de crédito no puede ser negativo", "0.00", "100.00",
          "El límite de crédito" + MAXIMO, "0.00"}},
        {"precio de una compra",
         [&](const std::string& t) {
             DatosCompra d;
             d.proveedor_id = *proveedor.id;
             d.nro_comprobante = "0001-" + std::to_string(++codigo);
             d.tipo_comprobante = "Factura B";
             d.fecha = std::chrono::year_month_day{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{6}};
             // With a quantity of 1 the line's total equals its unit price, so the price is the
             // figure being tested.
             d.items = {ItemCompra{.producto_id = yerba.id, .cantidad = Decimal(1), .precio_unitario = Decimal::parse(t),
                                    .concepto = std::nullopt}};
             return resultado([&] { compra_service.crear(admin, d); }, "compra_detalle", "precio_unitario");
         },
         {"9999999999.99", "El precio unitario de cada línea" + MAXIMO, "El precio unitario de cada línea" + MAXIMO,
          "El precio unitario de cada línea" + MAXIMO, "El precio unitario de cada línea no puede ser negativo", "0.00",
          "100.00", "El precio unitario de cada línea" + MAXIMO, "0.00"}},
    };

    for (const Servicio& s : servicios) {
        // Must abort rather than continue, because the loop below indexes `esperado` without
        // bounds checks.
        ASSERT_EQ(s.esperado.size(), entradas.size()) << s.nombre;
        for (std::size_t i = 0; i < entradas.size(); ++i) {
            SCOPED_TRACE(std::string(s.nombre) + ": " + entradas[i]);
            EXPECT_EQ(s.ingresar(entradas[i]), s.esperado[i]);
        }
    }
}

// Quantities go to NUMERIC(12, 3) columns: a manual adjustment past them is refused before any
// arithmetic, and the largest one is stored exactly.
TEST_F(LimitesMontosTest, LosAjustesDeStockRespetanLaColumnaDeCantidades) {
    const std::string MAXIMO = "La cantidad del ajuste supera el máximo de 999999999.999";
    // The huge negative quantity expects the same message as the positive one, so the limit
    // applies to magnitude. "1000000000" exceeds it by just 0.001.
    const struct {
        const char* cantidad;
        std::string esperado;
    } casos[] = {
        {"999999999.999", "999999999.999"},
        {"1000000000", MAXIMO},
        {"999999999999999", MAXIMO},
        {"99999999999999999999999999999999999999", MAXIMO},
        {"-99999999999999999999999999999999999999", MAXIMO},
        {"1E+2", "100.000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cantidad);
        // Starting from zero makes the resulting stock equal to the adjustment. Otherwise the 100
        // of the last case would be added to the 999999999.999 left by the first, giving
        // 1000000099.999.
        ctx->preparar("UPDATE productos SET stock_actual = 0 WHERE id = ?").vincular(1, *yerba.id).ejecutar();
        ctx->commit();
        // Read again after the reset so the service receives a product whose stock is zero, not
        // the copy saved by the constructor.
        Producto p = *productos.obtener_por_id(*yerba.id);
        EXPECT_EQ(resultado([&] { stock_service.ajustar_manual(p, Decimal::parse(c.cantidad), "Conteo", admin); },
                            "stock_movimientos", "stock_resultante", 3),
                  c.esperado);
    }
}

}  // namespace
}  // namespace varnel
