/*
 * Runs one day of a shop through the real services and checks that the sales list, the cash screen
 * and the printed closing receipt agree on its money, or name the difference where they count an
 * annulled sale differently. The fixture's constructor makes the whole day before the test body
 * starts. The test then builds each view with its controller over the same repositories and reads
 * the texts of the widgets. The register is closed last, because the receipt comes from that step
 * and is read back from a file printer as decoded text lines.
 */
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeZone>

#include <algorithm>
#include <string>
#include <vector>

#include "infrastructure/arca/arca_deshabilitada.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/hardware/escpos_impresora.h"
#include "infrastructure/repositories/sql_factura_repository.h"
#include "infrastructure/repositories/sql_promocion_aplicacion_repository.h"
#include "infrastructure/repositories/sql_promocion_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "services/cliente_service.h"
#include "services/cuentas_corrientes_fixture.h"
#include "services/facturacion_service.h"
#include "services/reporte_service.h"
#include "services/stock_service.h"
#include "services/venta_service.h"
#include "support/carpeta_temporal.h"
#include "support/datos_catalogo.h"
#include "support/decodificador_escpos.h"
#include "support/impresora_archivo.h"
#include "support/mensajes_guionados.h"
#include "ui/controllers/caja/caja_controller.h"
#include "ui/controllers/ventas/ventas_controller.h"
#include "ui/views/caja/caja_view.h"
#include "ui/views/ventas/ventas_view.h"

namespace varnel {
namespace {

using namespace std::chrono;

// One day of a shop, made through the real services on 2026-03-06 (Buenos Aires): a register
// opened with $ 1.000; two yerbas with their promotion's $ 240 off paid in cash with $ 2.200; a
// yerba sold in cash and annulled; a yerba paid by card; a customer's collection of $ 500 in
// cash; a manual income of $ 300. Every screen and receipt that shows its figures is read.
class CifrasDelDiaTest : public pruebas::CuentasCorrientesTest {
protected:
    // The order of the steps counts: zone and clock come first, so that the day's records fall on
    // 2026-03-06, and the register is opened before the sales, which take it as an argument. The
    // members are already built when this body runs, so the port is set on the config object that
    // the printer holds through a shared pointer.
    CifrasDelDiaTest() {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        config->hardware->impresora.puerto = "Ticket";
        base.reloj().fijar(sys_days{2026y / March / 6} + 14h);  // 11:00 local
        caja_service.abrir_caja(Dinero("1000"), admin);
        Producto p = pruebas::producto_nuevo("Y1", "Yerba");
        p.precio_venta = Dinero("1210.00");
        p.alicuota_iva = Decimal(21);
        p.stock_actual = Decimal(50);
        yerba = productos.guardar(p);
        Promocion promo;
        promo.nombre = "Yerbas";
        promo.valor_descuento = Decimal(10);
        promo.fecha_desde = 2020y / January / 1;
        promo.fecha_hasta = 2030y / December / 31;
        promo.productos_incluidos_ids = {*yerba.id};
        promocion = promociones.guardar(promo);
        ctx->commit();

        // The promotion's discount, as the counter sale sets it, and its record of use.
        Venta con_promo = iniciar(2);
        // The sale comes to 2 x 1.210 - 240 = 2.180. The discount is set by hand and is not worked
        // out from the promotion's valor_descuento.
        con_promo.descuento = Dinero("240.00");
        // Of the $ 2.200 handed over the sale keeps 2.180, and the later figures count that
        // amount, not the cash tendered.
        const Venta a = venta_service.cobrar_efectivo(con_promo, caja(), admin, Dinero("2200")).venta;
        // The use is recorded after the charge because it needs the id of the stored sale.
        PromocionAplicacion uso;
        uso.venta_id = *a.id;
        uso.promocion_id = *promocion.id;
        uso.nombre_promocion = promocion.nombre;
        uso.monto_descuento = Decimal("240.00");
        uso.usuario_id = *admin.id;
        aplicaciones.registrar(uso);
        ctx->commit();

        Venta anulable = iniciar(1);
        const Venta b = venta_service.cobrar_efectivo(anulable, caja(), admin, Dinero("1210")).venta;
        // The annulled sale stays in the list, and its $ 1.210 is booked as an expense of the
        // register. That is why the screens below differ in what they count.
        venta_service.anular_venta(*ventas.obtener_por_id(*b.id), "Error de carga", admin, caja());

        Venta con_tarjeta = iniciar(1);
        // Paid by card, so it raises the day's sales but not the expected cash.
        venta_service.cobrar(con_tarjeta, caja(), admin, {Pago{.forma_pago_id = tarjeta, .monto = Dinero("1210")}});

        const Cliente deudor = cliente("Juan Gómez");
        cobranza_service.registrar(*deudor.id, {{.forma_pago_id = efectivo, .monto = Dinero("500")}}, caja(), admin);
        Caja abierta = caja();
        caja_service.registrar_movimiento_manual(abierta, TipoMovimientoCaja::INGRESO, Dinero("300"), "Cambio", admin);
    }
    // The zone is set through a free function, so it is reset here to keep it from outliving the
    // test.
    ~CifrasDelDiaTest() override { fijar_zona_local(QTimeZone()); }

    // Asks the service on each call, so a step sees the movements stored by the earlier ones. The
    // optional is dereferenced without a check: it needs an open register and cannot be used once
    // the test has closed it.
    Caja caja() { return *caja_service.obtener_caja_abierta(); }

    // Returns a started sale with its line of yerba, not yet charged, so the caller can still set
    // a discount.
    Venta iniciar(int yerbas) {
        Venta v = venta_service.iniciar_venta(admin, caja(), 3, std::nullopt, TipoComprobante::TICKET);
        venta_service.agregar_item(v, yerba, Decimal(yerbas), admin);
        return v;
    }

    // The text lines of the last printed job.
    std::vector<std::string> impreso() const {
        // Keeps the rows of type TEXTO and drops the other kinds, so positions in the result count
        // text lines alone.
        std::vector<std::string> lineas;
        for (const auto& r : pruebas::decodificar_escpos(cola.ultimo_trabajo()).renglones)
            if (r.tipo == pruebas::TipoRenglon::TEXTO) lineas.push_back(r.texto);
        return lineas;
    }

    // Members are built in the order they are declared, and some use those above them: cola needs
    // the path of carpeta, impresora needs config and cola, venta_service needs stock_service.
    // Keep that order when adding one.
    MensajesGuionadosInstalados m;
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    pruebas::CarpetaTemporal carpeta;
    pruebas::ImpresoraArchivo cola{carpeta.ruta(), {"Ticket"}};
    EscposImpresora impresora{config, cola};
    SqlPromocionRepository promociones{*ctx};
    SqlPromocionAplicacionRepository aplicaciones{*ctx};
    SqlFacturaRepository facturas{*ctx};
    SqlStockMovimientoRepository movimientos_stock{*ctx};
    ArcaDeshabilitada arca;
    StockService stock_service{productos, movimientos_stock, autorizador, uow};
    VentaService venta_service{dependencias_venta(stock_service, *config)};
    ReporteService reporte_service{dependencias_reporte(facturas)};
    ClienteService cliente_service{clientes, uow, nullptr, autorizador};
    FacturacionService facturacion{{.factura_repo = facturas,
                                    .arca_client = arca,
                                    .impresora = impresora,
                                    .unit_of_work = uow,
                                    .cliente_repo = clientes,
                                    .forma_pago_repo = formas_pago,
                                    .usuario_repo = usuarios,
                                    .autorizador = autorizador}};
    Producto yerba;
    Promocion promocion;
};

TEST_F(CifrasDelDiaTest, CadaPantallaYElCierreDicenLoMismoONombranLaDiferencia) {
    // The sales list: its total counts the annulled sale and says so; the panel counts the
    // confirmed sales, $ 2.180 + $ 1.210.
    VentasView lista;
    // The clock is fixed, so the range is set by hand to the shop's day before the list is loaded.
    lista.desde()->setDate(QDate(2026, 3, 6));
    lista.hasta()->setDate(QDate(2026, 3, 6));
    VentasController ventas_controller(lista,
                                       DependenciasVentasController{.reporte_service = reporte_service,
                                                                    .venta_service = venta_service,
                                                                    .facturacion_service = facturacion,
                                                                    .caja_service = caja_service,
                                                                    .cliente_service = cliente_service,
                                                                    .venta_repo = ventas,
                                                                    .cliente_repo = clientes,
                                                                    .forma_pago_repo = formas_pago,
                                                                    .factura_repo = facturas,
                                                                    .config = *config,
                                                                    .reloj = &base.reloj()},
                                       admin);
    ventas_controller.recargar();
    EXPECT_EQ(lista.tabla()->rowCount(), 3);
    // 2.180 + 1.210 + 1.210 = 4.600. Without the annulled 1.210 it is the 3.390 of the day's card
    // below.
    EXPECT_EQ(lista.resumen()->text(), "3 ventas     Total: $ 4.600,00 (incluye 1 anulada: $ 1.210,00)");
    EXPECT_EQ(lista.tarjeta("dia", "monto").valor->text(), "$ 3.390,00");
    EXPECT_EQ(lista.tarjeta("dia", "cantidad").valor->text(), "2");

    // The cash screen: the same confirmed sales by payment bucket, the collection, the income
    // and the annulment's refund among the movements, and the expected cash.
    CajaView pantalla;
    // The labels are read right after construction, with no reload call, so the controller has to
    // fill the screen while it is being built.
    CajaController caja_controller(pantalla,
                                   DependenciasCaja{.caja_service = caja_service,
                                                    .arqueo_service = arqueo_service,
                                                    .venta_repo = ventas,
                                                    .forma_pago_repo = formas_pago,
                                                    .impresora = impresora,
                                                    .usuario_repo = usuarios,
                                                    .auditoria_repo = &auditoria,
                                                    .config = config,
                                                    .reloj = &base.reloj()},
                                   admin, 3);
    EXPECT_EQ(pantalla.etiqueta("venta_total")->text(), "$ 3.390,00");
    EXPECT_EQ(pantalla.etiqueta("cantidad_ventas")->text(), "Cantidad de ventas: 2");
    // Starts at the detail button of a bucket, goes up to its parent and joins the non-empty
    // labels below it in the order findChildren returns them. A label added to a tile changes the
    // expected strings.
    const auto tile = [&](const char* bucket) {
        QStringList textos;
        for (auto* l : pantalla.boton_ver_detalle(bucket)->parentWidget()->findChildren<QLabel*>())
            if (!l->text().isEmpty()) textos << l->text();
        return textos.join(" ; ");
    };
    // 2.180 / 3.390 = 64,306 % and 1.210 / 3.390 = 35,693 %, rounded to two decimals. Both are
    // shares of the confirmed sales.
    EXPECT_EQ(tile("efectivo"), "Efectivo ; $ 2.180,00 ; 64,31% | 1 ventas");
    EXPECT_EQ(tile("tarjetas"), "Tarjetas ; $ 1.210,00 ; 35,69% | 1 ventas");
    QStringList movimientos;
    // Column 1 holds the kind of movement and column 3 its amount. The rows come in the reverse of
    // the order in which they were made: manual income, collection, refund. The sales themselves
    // are not among them.
    for (int f = 0; f < pantalla.tabla_movimientos()->rowCount(); ++f)
        movimientos << pantalla.tabla_movimientos()->item(f, 1)->text() + " " +
                           pantalla.tabla_movimientos()->item(f, 3)->text();
    EXPECT_EQ(movimientos, (QStringList{"↑ Ingreso $ 300,00", "↑ Ingreso $ 500,00", "↓ Egreso $ 1.210,00"}));
    EXPECT_EQ(pantalla.etiqueta("total_ingresos")->text(), "Total ingresos: $ 800,00");
    EXPECT_EQ(pantalla.etiqueta("total_egresos")->text(), "Total egresos: $ 1.210,00");
    // 1.000 + the cash of both cash sales 2.180 + 1.210 + incomes 800 - the refund 1.210.
    EXPECT_EQ(pantalla.etiqueta("total_teorico")->text(), "$ 3.980,00");

    // Counted exactly: 2.000 + 1.000 + 500 + 2 x 200 + 50 + 20 + 10.
    for (const Denominacion& d : arqueo_service.listar_billetes_activos()) {
        // The values named here must be among the active denominations: with one missing, the
        // count would fall short of 3.980 and the closing would show a difference. The other
        // denominations are set to 0.
        const int64_t valor = d.valor.a_entero();
        const int cantidad = valor == 2000 || valor == 1000 || valor == 500 || valor == 50 || valor == 20 || valor == 10
                                 ? 1
                                 : valor == 200 ? 2 : 0;
        pantalla.campo_cantidad(*d.id)->setValue(cantidad);
    }
    // Closes with the count just entered, which also sends the receipt that impreso() reads. The
    // message goes to the script, so no dialog waits for a click.
    caja_controller.atajo_cerrar_caja();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Caja cerrada con éxito");

    // The closing receipt: "Efectivo" of the confirmed sales; the cash taken in from sales with
    // the annulled sale named under it, whose refund is among the expenses.
    const std::vector<std::string> recibo = impreso();
    // Returns the lines after the one that equals the title exactly. A missing title records a
    // failure and gives an empty list, so the size is asserted before an index is used.
    const auto desde = [&](const std::string& titulo) {
        const auto it = std::find(recibo.begin(), recibo.end(), titulo);
        EXPECT_NE(it, recibo.end()) << titulo;
        return it == recibo.end() ? std::vector<std::string>{} : std::vector<std::string>(it + 1, recibo.end());
    };
    const std::vector<std::string> ventas_por_medio = desde("VENTAS POR MEDIO DE PAGO");
    ASSERT_GE(ventas_por_medio.size(), 8u);
    // The lines are 32 characters wide with the amount at the right edge, so the padding is part
    // of the check.
    EXPECT_EQ(ventas_por_medio[0], "Efectivo              $ 2.180,00");
    EXPECT_EQ(ventas_por_medio[1], "Tarjeta               $ 1.210,00");
    EXPECT_EQ(ventas_por_medio[6], "TOTAL VENTAS          $ 3.390,00");
    const std::vector<std::string> efectivo = desde("EFECTIVO EN CAJA");
    ASSERT_GE(efectivo.size(), 6u);
    // The 3.390 here equals TOTAL VENTAS by coincidence. That total is 2.180 in cash + 1.210 by
    // card; this one is 2.180 + the annulled 1.210, both in cash. Egresos takes the 1.210 back, so
    // 1.000 + 3.390 + 800 - 1.210 = 3.980.
    EXPECT_EQ(std::vector<std::string>(efectivo.begin(), efectivo.begin() + 6),
              (std::vector<std::string>{"Monto inicial         $ 1.000,00",
                                        "Ventas en efectivo   +$ 3.390,00",
                                        "  incl. anuladas      $ 1.210,00",
                                        "Ingresos               +$ 800,00",
                                        "Egresos              -$ 1.210,00",
                                        "TOTAL SISTEMA         $ 3.980,00"}));
    EXPECT_NE(std::find(recibo.begin(), recibo.end(), "DIFERENCIA                $ 0,00"), recibo.end());
}

}  // namespace
}  // namespace varnel
