/*
 * Drives the null printer through IImpresora and compares the one line a call logs with a literal
 * text, which pins down amounts, absent values and list formats. Helper functions build a sale, a
 * register awaiting approval and an authorised invoice; table entries hold lambdas that capture
 * the test's objects by reference and run later, in one loop, against a new printer. The
 * connection test stands apart because it also returns a value.
 */
#include "infrastructure/hardware/null_impresora.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capturado.h"

namespace varnel {
namespace {

// The total is not set here; the logged one follows from the items: 2 * 1500 + 1 * 234.5 = 3234.5,
// shown as $ 3.234,50.
Venta venta_de_prueba() {
    Venta venta;
    venta.id = 42;
    venta.items.push_back(VentaDetalle{.cantidad = Decimal(2), .precio_unitario = Dinero("1500")});
    venta.items.push_back(VentaDetalle{.cantidad = Decimal(1), .precio_unitario = Dinero("234.5")});
    return venta;
}

// The difference is passed in, not computed, so it has to agree with the other two amounts: 5000
// declared - 5250.75 by the system = -250.75. It is logged with the sign after the currency
// symbol, as $ -250,75.
Caja caja_cerrada() {
    return Caja::reconstruir(7, Dinero(1000), 1, EstadoCaja::PENDIENTE_APROBACION, std::nullopt,
                             std::nullopt, std::nullopt, Dinero("5000"), Dinero("5250.75"),
                             Dinero("-250.75"), {});
}

// Only cae is set, since that is the value shown after factura= in the ticket line; an invoice
// without it is logged like no invoice at all.
Factura factura_autorizada() {
    Factura factura;
    factura.cae = "74123456789012";
    return factura;
}

struct Caso {
    const char* nombre;
    std::function<void(IImpresora&)> accion;
    std::string linea;
};

TEST(NullImpresoraTest, CadaOperacionRegistraUnaLineaConSusValores) {
    const Venta venta = venta_de_prueba();
    const Caja caja = caja_cerrada();
    const Caja caja_abierta(3, Dinero(500), 1);
    Cliente cliente;
    cliente.razon_social = "Ferretería Sur";
    const MovimientoCaja egreso{.tipo = TipoMovimientoCaja::EGRESO,
                                .monto = Dinero("1234.56"),
                                .concepto = "Pago a proveedor"};

    // Optional values left out still show in the lines as fixed words such as sin dato, ninguna or
    // ninguno. The table summary differs: without a promotion its promo= stays blank.
    const std::vector<Caso> casos = {
        {"ticket sin factura ni cliente",
         [&](IImpresora& p) { p.imprimir_ticket(venta, std::nullopt); },
         "info NullImpresora: se simula impresión de venta id=42 total=$ 3.234,50 "
         "factura=sin comprobante fiscal cliente=sin cliente promocion=ninguna"},
        {"ticket con factura, cliente y promoción",
         [&](IImpresora& p) {
             // The name Ana and the payment map are passed but leave no trace in the expected
             // line.
             p.imprimir_ticket(venta, factura_autorizada(), cliente, "Ana",
                               std::map<int64_t, std::string>{{1, "Efectivo"}}, "2x1 en bebidas");
         },
         "info NullImpresora: se simula impresión de venta id=42 total=$ 3.234,50 "
         "factura=74123456789012 cliente=Ferretería Sur promocion=2x1 en bebidas"},
        {"ticket con factura aún sin CAE",
         [&](IImpresora& p) { p.imprimir_ticket(venta, Factura{}); },
         "info NullImpresora: se simula impresión de venta id=42 total=$ 3.234,50 "
         "factura=sin comprobante fiscal cliente=sin cliente promocion=ninguna"},
        {"cierre sin operador, retiro ni descuentos",
         [&](IImpresora& p) { p.imprimir_cierre_caja(caja, {{"Efectivo", Dinero(5000)}}, {}); },
         "info NullImpresora: se simula impresión de cierre de caja id=7 declarado=$ 5.000,00 "
         "sistema=$ 5.250,75 diferencia=$ -250,75 operador=sin dato retiro_automatico=ninguno "
         "productos_eliminados=sin dato total_descuentos=sin dato"},
        {"cierre con todos los datos",
         [&](IImpresora& p) {
             // Decimal("3.000") keeps its three decimals in the log, while Dinero("150.5") is
             // padded to two. The count of 5 notes of $ 1000 and the empty list of consumos are
             // not logged.
             p.imprimir_cierre_caja(caja, {}, {{"$ 1000", 5, Dinero(5000)}}, "Ana Pérez",
                                    Dinero(2000), Decimal("3.000"), Dinero("150.5"),
                                    std::vector<ConsumoIncluido>{});
         },
         "info NullImpresora: se simula impresión de cierre de caja id=7 declarado=$ 5.000,00 "
         "sistema=$ 5.250,75 diferencia=$ -250,75 operador=Ana Pérez "
         "retiro_automatico=$ 2.000,00 productos_eliminados=3.000 total_descuentos=$ 150,50"},
        {"movimiento sin operador",
         [&](IImpresora& p) { p.imprimir_movimiento_caja(caja_abierta, egreso); },
         "info NullImpresora: se simula impresión de movimiento de caja id=3 tipo=egreso "
         "monto=$ 1.234,56 concepto=Pago a proveedor operador=sin dato"},
        {"movimiento con operador",
         [&](IImpresora& p) { p.imprimir_movimiento_caja(caja_abierta, egreso, "Ana"); },
         "info NullImpresora: se simula impresión de movimiento de caja id=3 tipo=egreso "
         "monto=$ 1.234,56 concepto=Pago a proveedor operador=Ana"},
        {"informe de cierre",
         [&](IImpresora& p) {
             // The rows are logged as a count, filas=2, not by content.
             p.imprimir_informe_cierre(caja, "Ventas por rubro",
                                       {{"Bebidas", "3", "$ 900,00"}, {"Postres", "1", "$ 50,00"}});
         },
         "info NullImpresora: se simula impresión de informe 'Ventas por rubro' de la caja id=7 "
         "filas=2 operador=sin dato"},
        {"recibo de pago parcial",
         [&](IImpresora& p) {
             // The balance is passed in, not worked out from the amount: 734.5 is logged as $
             // 734,50.
             p.imprimir_recibo_pago_parcial(4, Dinero(1500), Dinero("734.5"), "Efectivo");
         },
         "info NullImpresora: se simula recibo de pago parcial mesa=4 monto=$ 1.500,00 "
         "saldo=$ 734,50 forma=Efectivo"},
        {"recibo de cobranza",
         [&](IImpresora& p) {
             // The figures are chosen to agree: 1000 + 500 paid = 1500, and less the invoice of
             // 1200 that leaves 300. A payment without a reference is logged with two parts, the
             // one with OP-9 with three; the invoice is not listed.
             p.imprimir_recibo_cobranza(
                 12, "Ferretería Sur",
                 {{"Efectivo", Dinero(1000), std::nullopt}, {"Transferencia", Dinero(500), "OP-9"}},
                 {{"Factura B 0001-00000015", Dinero(1200)}}, Dinero(1500), Dinero(300));
         },
         "info NullImpresora: se simula recibo de cobranza numero=12 cliente=Ferretería Sur "
         "total=$ 1.500,00 excedente=$ 300,00 "
         "lineas=[(Efectivo, $ 1.000,00), (Transferencia, $ 500,00, OP-9)]"},
        {"resumen de mesa sin promoción",
         [&](IImpresora& p) { p.imprimir_resumen_mesa(venta, 4); },
         "info NullImpresora: se simula resumen de mesa=4 venta id=42 total=$ 3.234,50 promo="},
        {"resumen de mostrador con promoción y mozo",
         [&](IImpresora& p) { p.imprimir_resumen_mesa(venta, 0, "Happy hour", "Juan"); },
         "info NullImpresora: se simula resumen de mesa=0 venta id=42 total=$ 3.234,50 "
         "promo=Happy hour"},
        {"pulso de cajón",
         [&](IImpresora& p) { p.abrir_cajon(); },
         "info NullImpresora: se simula pulso de apertura de cajón monedero"},
    };

    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        NullImpresora impresora;
        pruebas::LogCapturado log;
        // The lambda receives the printer as IImpresora&, so calls that omit trailing arguments
        // are resolved against the interface, not the concrete class.
        caso.accion(impresora);
        EXPECT_EQ(log.lineas(), std::vector<std::string>{caso.linea});
    }
}

TEST(NullImpresoraTest, LaPruebaDeConexionEsVerdaderaYQuedaEnElLog) {
    NullImpresora impresora;
    pruebas::LogCapturado log;
    EXPECT_TRUE(impresora.probar_conexion());
    EXPECT_EQ(log.lineas(), std::vector<std::string>{
                                "info NullImpresora: probar_conexion() -> True (sin hardware real "
                                "conectado)"});
}

}  // namespace
}  // namespace varnel
