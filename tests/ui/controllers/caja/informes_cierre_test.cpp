/*
 * Checks the seven reports of a cash register, their printing, and the breakdown of sales by
 * payment method, over one day of sales. The fixture stores sales, promotion uses and audit
 * records directly through the repositories, with times and amounts chosen by hand, so that the
 * rows of a report can be worked out on paper. Every test calls controlador() once, after bringing
 * the database into the state it needs, and then drives the view by signals and clicks. No dialog
 * waits for a user: the controller's two ejecutar_ hooks and the scripted messages take their
 * place.
 */
#include "ui/controllers/caja/caja_controller.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "infrastructure/arca/arca_deshabilitada.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/fecha/zona_horaria_local.h"
#include "infrastructure/hardware/escpos_impresora.h"
#include "infrastructure/persistence/formas_almacenamiento.h"
#include "infrastructure/repositories/sql_factura_repository.h"
#include "infrastructure/repositories/sql_promocion_aplicacion_repository.h"
#include "infrastructure/repositories/sql_promocion_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "services/cierre_caja.h"
#include "services/cuentas_corrientes_fixture.h"
#include "services/facturacion_service.h"
#include "services/stock_service.h"
#include "services/venta_service.h"
#include "support/carpeta_temporal.h"
#include "support/datos_catalogo.h"
#include "support/decodificador_escpos.h"
#include "support/impresora_archivo.h"
#include "support/mensajes_guionados.h"
#include "ui/views/caja/detalle_medio_pago_dialog.h"
#include "ui/views/ventas/detalle_venta_dialog.h"

namespace varnel {
namespace {

using namespace std::chrono;
using Fila = std::array<std::string, 3>;
using Tipo = MensajesGuionados::Tipo;

// An open register with five confirmed sales (a line percentage, a promotion's discount paid
// with two cards, two stacked promotions on an invoice, a manual general discount, a menu with
// its included consumption), an annulled sale and removed lines in the audit log; the real
// sale, invoicing and cash services; reports printed as ESC/POS bytes into a file printer.
class InformesCierreTest : public pruebas::CuentasCorrientesTest {
protected:
    // The order matters: vender() turns local times into UTC, so the zone comes first; vender()
    // and eliminado() read `caja`, so the register is opened before them; and the promotions need
    // the ids of stored products.
    InformesCierreTest() {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        config->hardware->impresora.puerto = "Ticket";
        base.reloj().fijar(sys_days{2026y / March / 6} + 14h);  // 11:00 local
        caja = caja_service.abrir_caja(Dinero("1000"), admin);

        const int64_t bebidas = rubro("Bebidas");
        const int64_t pasteleria = rubro("Pastelería");
        const int64_t menus = rubro("Menús");
        cafe = producto("Café", "1000", "21", bebidas);
        torta = producto("Torta", "500", "10.5", pasteleria);
        // It has no category, so the family report puts it under "Sin familia".
        vela = producto("Vela", "300", "21", std::nullopt);
        menu = producto("Menú ejecutivo", "5000", "21", menus, true);

        Cliente ri;
        ri.razon_social = "Distribuidora Norte SRL";
        ri.condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO;
        ri.tipo_doc = "CUIT";
        ri.nro_doc = "30711111114";
        inscripto = clientes.guardar(ri);
        Cliente cf;
        cf.razon_social = "Ana Gómez";
        cf.nro_doc = "20111222";
        con_dni = clientes.guardar(cf);
        ctx->commit();

        const Promocion p_torta = promocion("Tortas", {*torta.id});
        const Promocion p_cafe = promocion("Cafés", {*cafe.id});

        VentaDetalle con_pct = linea(cafe, "2");
        con_pct.descuento_pct = Decimal(10);
        // Sale 1: 2 x 1.000 less 10 % on the line is 1.800. The sale's own discount is zero, so
        // this reduction is already in the line amounts of the reports.
        v1 = vender(1, {con_pct}, "0", {pago("efectivo", "1800")}, 12, 5);
        // Sale 2: 500 + 300 - 100 = 700, split over two card payments so that one sale gives two
        // rows in the breakdown. It is stored as a TICKET for a RESPONSABLE_INSCRIPTO customer,
        // and the breakdown is expected to name it FCA.
        v2 = vender(2, {linea(torta, "1"), linea(vela, "1")}, "100", {pago("tarjeta", "400"), pago("tarjeta", "300")},
                    12, 30, inscripto.id);
        aplicar(v2, p_torta, "100");
        // Sale 3: 1.000 + 500 - 150 = 1.350. The two uses of 50 and 100 make up the whole
        // discount, and the report counts all of it as automatic.
        v3 = vender(3, {linea(cafe, "1"), linea(torta, "1")}, "150", {pago("transferencia", "1350")}, 12, 10, con_dni.id,
                    TipoComprobante::FACTURA_B);
        aplicar(v3, p_torta, "50");
        aplicar(v3, p_cafe, "100");
        // Sale 4: 3 x 300 - 90 = 810.
        v4 = vender(4, {linea(vela, "3")}, "90", {pago("efectivo", "810")}, 12, 40);
        aplicar(v4, p_torta, "90", true);  // excluded by hand: the discount stays manual
        // Sale 5: the two coffees keep their unit price of 1.000 but add nothing to the sale,
        // which is paid with the 5.000 of the menu alone. The menu report values them at 2 x 1.000
        // = 2.000, as a reference.
        VentaDetalle incluido = linea(cafe, "2");
        incluido.incluido_en_menu = true;
        v5 = vender(5, {linea(menu, "1"), incluido}, "0", {pago("efectivo", "5000")}, 11, 50);
        // Annulled, so its 1.000 is left out of the sales totals. It shows up under "Anulados"
        // and, flagged, in the cash breakdown.
        v6 = vender(6, {linea(cafe, "1")}, "0", {pago("efectivo", "1000")}, 12, 20, std::nullopt,
                    TipoComprobante::TICKET, EstadoVenta::ANULADA);

        // Removed lines: three readable, two skipped, one before the opening.
        eliminado(R"({"producto_nombre": "Café", "mesa_numero": 0, "cantidad": "1.000", "monto": "1000.00"})", 1h);
        // The record above has table 0, which the report names "Mostrador". This one has an empty
        // name, shown as "Producto", and the next has no table, so none is shown. Amounts are
        // taken as they stand, not multiplied by the quantity: 1.000 + 500 + 500 = 2.000.
        eliminado(R"({"producto_nombre": "", "mesa_numero": 7, "cantidad": "2", "monto": "500"})", 1h);
        eliminado(R"({"producto_nombre": "Torta", "cantidad": "1", "monto": "500"})", 1h);
        // No amount here and no valid JSON in the next one: the report leaves out both and still
        // counts the rest.
        eliminado(R"({"producto_nombre": "Sin monto", "cantidad": "1"})", 1h);
        eliminado("{no es json", 1h);
        // An hour before the opening is outside the register's window, so this 77 is in no total.
        eliminado(R"({"producto_nombre": "Antes", "cantidad": "1", "monto": "77"})", -1h);
        // Moves the clock to 13:00 local, past the last sale at 12:40.
        base.reloj().fijar(sys_days{2026y / March / 6} + 16h);
    }
    // Undoes the zone set in the constructor, which would otherwise stay in place for the tests
    // that follow.
    ~InformesCierreTest() override { fijar_zona_local(QTimeZone()); }

    int64_t rubro(const std::string& nombre) {
        Rubro r;
        r.nombre = nombre;
        const int64_t id = *rubros.guardar(r).id;
        ctx->commit();
        return id;
    }

    Producto producto(const std::string& nombre, const char* precio, const char* iva, std::optional<int64_t> rubro_id,
                      bool es_menu = false) {
        // The counter gives every product of a test its own code: P1, P2 and so on.
        Producto p = pruebas::producto_nuevo("P" + std::to_string(++creados), nombre);
        p.precio_venta = Dinero(precio);
        p.alicuota_iva = Decimal(iva);
        p.rubro_id = rubro_id;
        p.es_menu = es_menu;
        p = productos.guardar(p);
        ctx->commit();
        return p;
    }

    Promocion promocion(const std::string& nombre, std::vector<int64_t> productos_ids) {
        Promocion p;
        p.nombre = nombre;
        p.valor_descuento = Decimal(10);
        p.fecha_desde = 2020y / January / 1;
        p.fecha_hasta = 2030y / December / 31;
        p.productos_incluidos_ids = std::move(productos_ids);
        p = promociones.guardar(p);
        ctx->commit();
        return p;
    }

    // Copies the price and the VAT rate of the product into the line. A line discount or the menu
    // flag is added by the caller afterwards.
    VentaDetalle linea(const Producto& p, const char* cantidad) {
        return VentaDetalle{.producto = p, .cantidad = Decimal(cantidad), .precio_unitario = p.precio_venta,
                            .alicuota_iva = p.alicuota_iva};
    }

    // Takes the first payment method of the given type. ADD_FAILURE does not stop the function, so
    // an unknown type marks the test as failed and still returns an empty Pago.
    Pago pago(const std::string& tipo, const char* monto) {
        for (const auto& f : formas_pago.listar())
            if (f.tipo == tipo) return Pago{.forma_pago_id = *f.id, .monto = Dinero(monto)};
        ADD_FAILURE() << tipo;
        return {};
    }

    // Stores a finished sale through the repository and not through venta_service, so the caller
    // has to pass lines, discount and payments that already agree, and no cash movement is asked
    // for here.
    Venta vender(int64_t numero, std::vector<VentaDetalle> lineas, const char* descuento, std::vector<Pago> pagos,
                 int hora, int minuto, std::optional<int64_t> cliente_id = std::nullopt,
                 TipoComprobante tipo = TipoComprobante::TICKET, EstadoVenta estado = EstadoVenta::CONFIRMADA) {
        Venta v{.numero = numero, .tipo_comprobante = tipo, .punto_venta = 3, .usuario_id = *admin.id,
                .caja_id = caja->id(), .cliente_id = cliente_id};
        v.estado = estado;
        v.items = std::move(lineas);
        v.descuento = Dinero(descuento);
        v.pagos = std::move(pagos);
        v = ventas.guardar(v);
        // The UPDATE puts the sale at the chosen local time, whatever date guardar stored. Buenos
        // Aires is at UTC-3, so 12:05 local is written as 15:05 UTC.
        const InstanteUtc fecha = a_utc(FechaHoraLocal{local_days{2026y / March / 6}} + hours{hora} + minutes{minuto});
        ctx->preparar("UPDATE ventas SET fecha = ? WHERE id = ?").vincular_todos(formatear_instante(fecha), *v.id).ejecutar();
        ctx->commit();
        // Read again so that the returned sale carries the date just written.
        return *ventas.obtener_por_id(*v.id);
    }

    // Records that a promotion was used in a sale. It does not touch the sale, so the same amount
    // has to be in the discount passed to vender().
    void aplicar(const Venta& v, const Promocion& p, const char* monto, bool excluida = false) {
        PromocionAplicacion a;
        a.venta_id = *v.id;
        a.promocion_id = *p.id;
        a.nombre_promocion = p.nombre;
        a.monto_descuento = Decimal(monto);
        a.usuario_id = *admin.id;
        a.excluida = excluida;
        aplicaciones.registrar(a);
        ctx->commit();
    }

    // An audit record of a removed line, `desplazamiento` after the register's opening.
    void eliminado(const std::string& detalle_json, microseconds desplazamiento) {
        // Every record points at the same product, cafe, whatever its JSON says. A name such as
        // Torta in the report can therefore come from the JSON alone.
        const auto registro = auditoria.registrar(*admin.id, "eliminar_item_venta", "producto", *cafe.id);
        // Detail and time are written by SQL over the new record. The time counts from the opening
        // at 11:00 local, so `caja` must be set: 1h gives 12:00 and -1h gives 10:00.
        ctx->preparar("UPDATE auditoria SET detalle_json = ?, fecha = ? WHERE id = ?")
            .vincular_todos(detalle_json, formatear_instante(*caja->fecha_apertura() + desplazamiento), *registro.id)
            .ejecutar();
        ctx->commit();
    }

    CajaController& controlador() {
        // The controller fills the screen while it is being built, so a test makes its changes to
        // the database before this call. It is kept in `c`, and the returned reference holds until
        // another call replaces it.
        c = std::make_unique<CajaController>(
            vista,
            DependenciasCaja{.caja_service = caja_service,
                             .arqueo_service = arqueo_service,
                             .venta_repo = ventas,
                             .forma_pago_repo = formas_pago,
                             .impresora = impresora,
                             .usuario_repo = usuarios,
                             .auditoria_repo = &auditoria,
                             .config = config,
                             .reloj = &base.reloj(),
                             .venta_service = &venta_service,
                             .facturacion_service = &facturacion,
                             .cliente_repo = &clientes,
                             .rubro_repo = &rubros,
                             .promocion_aplicacion_repo = &aplicaciones,
                             .promocion_repo = &promociones,
                             .zona = &zona},
            admin, 3);
        return *c;
    }

    // The reports table after choosing `informe` in the reports dialog.
    std::vector<Fila> informe(const QString& id) {
        QComboBox* tipos = vista.informe_tipos();
        tipos->setCurrentIndex(tipos->findData(id));
        // Emitted by hand, so the table is requested even when the id was already selected and
        // setCurrentIndex changes nothing.
        emit vista.solicitar_informe_cierre(id);
        std::vector<Fila> filas;
        QTableWidget* t = vista.informe_tabla();
        for (int f = 0; f < t->rowCount(); ++f)
            filas.push_back({t->item(f, 0)->text().toStdString(), t->item(f, 1)->text().toStdString(),
                             t->item(f, 2)->text().toStdString()});
        return filas;
    }

    // Turns each row into one string, such as "12:30 FCA Nº 2 $ 400,00", with " anulada" added to
    // a flagged one, so that a whole table is compared in one check.
    static std::vector<std::string> textos(const std::vector<FilaDetalleMedioPago>& filas) {
        std::vector<std::string> r;
        for (const auto& f : filas)
            r.push_back((f.hora + " " + f.venta_texto + " " + QString::fromStdString(f.monto.to_string()) +
                         (f.anulada ? " anulada" : ""))
                            .toStdString());
        return r;
    }

    std::vector<MensajesGuionados::Mostrado>& mostrados() { return m.guion.mostrados; }

    // Members are built from top to bottom and some use those above them, as impresora uses config
    // and cola, and venta_service uses stock_service.
    MensajesGuionadosInstalados m;
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    pruebas::CarpetaTemporal carpeta;
    pruebas::ImpresoraArchivo cola{carpeta.ruta(), {"Ticket"}};
    EscposImpresora impresora{config, cola};
    SqlRubroRepository rubros{*ctx};
    SqlPromocionRepository promociones{*ctx};
    SqlPromocionAplicacionRepository aplicaciones{*ctx};
    SqlFacturaRepository facturas{*ctx};
    SqlStockMovimientoRepository movimientos_stock{*ctx};
    ZonaHorariaLocal zona;
    ArcaDeshabilitada arca;
    StockService stock_service{productos, movimientos_stock, autorizador, uow};
    VentaService venta_service{dependencias_venta(stock_service, *config)};
    FacturacionService facturacion{{.factura_repo = facturas,
                                    .arca_client = arca,
                                    .impresora = impresora,
                                    .unit_of_work = uow,
                                    .cliente_repo = clientes,
                                    .forma_pago_repo = formas_pago,
                                    .usuario_repo = usuarios,
                                    .autorizador = autorizador}};
    // Declared before `c` so that it outlives the controller, which works on this view: members
    // are destroyed in reverse order.
    CajaView vista;
    std::unique_ptr<CajaController> c;
    // The register as returned at the opening. Tests that need its current movements read them
    // from the service or from the controller.
    std::optional<Caja> caja;
    Producto cafe, torta, vela, menu;
    Cliente inscripto, con_dni;
    Venta v1, v2, v3, v4, v5, v6;
    int creados = 0;
};

TEST_F(InformesCierreTest, CadaInformeDeLaCajaAbierta) {
    controlador();
    // The VAT amounts as the sales' own breakdown splits them.
    Dinero iva_105, iva_21;
    // v6 is left out because the report ignores annulled sales. The products use two rates, 21 and
    // 10.5, so whatever is not 21 is added to iva_105.
    for (const Venta* v : {&v1, &v2, &v3, &v4, &v5})
        for (const auto& l : v->desglose_impuestos()) {
            Dinero& iva = l.alicuota == Decimal(21) ? iva_21 : iva_105;
            iva = iva + l.iva;
        }

    // The rows must match exactly and in order. The family and product reports take off the line
    // discount of sale 1 but not the general discounts: 2.800 + 5.000 + 1.000 + 1.200 = 10.000,
    // and 10.000 - (100 + 150 + 90) = 9.660, the total of the sales. Coffee has 2 + 1 + 2 = 5
    // units, for 1.800 + 1.000 + 0.
    const struct {
        const char* id;
        // The VAT report does spread the general discounts over the lines, in proportion. At 10.5
        // %, sale 2 gives 500 - 100 x 500 / 800 = 437,50 and sale 3 gives 500 - 150 x 500 / 1.500
        // = 450, together 887,50. The rest of the 9.660 is the 8.772,50 at 21 %. The counts are of
        // lines, not of sales: two at 10.5 % and six at 21 %, the coffee included in the menu
        // among them.
        std::vector<Fila> filas;
    } casos[] = {
        {"financiero",
         {{"Ventas", "5", "$ 9.660,00"},
          {"Efectivo", "", "$ 7.610,00"},
          {"Tarjeta", "", "$ 700,00"},
          {"Transferencia", "", "$ 1.350,00"}}},
        {"familia",
         {{"Bebidas", "5.000", "$ 2.800,00"},
          {"Menús", "1.000", "$ 5.000,00"},
          {"Pastelería", "2.000", "$ 1.000,00"},
          {"Sin familia", "4.000", "$ 1.200,00"}}},
        {"producto",
         {{"Café", "5.000", "$ 2.800,00"},
          {"Vela", "4.000", "$ 1.200,00"},
          {"Torta", "2.000", "$ 1.000,00"},
          {"Menú ejecutivo", "1.000", "$ 5.000,00"}}},
        {"alicuota",
         {{"Ventas IVA 10.5%", "2", "$ 887,50"},
          {"IVA 10.5%", "2", iva_105.to_string()},
          {"Ventas IVA 21%", "6", "$ 8.772,50"},
          {"IVA 21%", "6", iva_21.to_string()}}},
        {"eliminadas",
         {{"Anulados", "1", "$ 1.000,00"},
          {"   · Café", "1.000", "$ 1.000,00"},
          {"Devoluciones (notas de crédito)", "0", "$ 0,00"},
          {"Líneas eliminadas", "3", "$ 2.000,00"},
          {"   · Café (Mostrador)", "1.000", "$ 1.000,00"},
          {"   · Producto (Mesa 7)", "2", "$ 500,00"},
          {"   · Torta", "1", "$ 500,00"}}},
        // Manual: the 10 % line (2 units, 200) and the discount of no promotion (3 units, 90).
        // Automatic: one promotion's lines (1 unit, 100) and two stacked promotions (2 units, 150).
        {"descuentos",
         {{"Descuentos manuales", "5.000", "$ 290,00"},
          {"Descuentos automáticos", "3.000", "$ 250,00"},
          {"Total descuentos", "8.000", "$ 540,00"}}},
        {"menus",
         {{"Café (ref. $ 1.000,00 c/u)", "2", "$ 2.000,00"},
          {"TOTAL DE REFERENCIA (informativo, no suma a caja)", "", "$ 2.000,00"},
          {"Importe facturado por consumos incluidos", "", "$ 0,00"},
          {"Ingreso por menús (ya incluido en ventas)", "1", "$ 5.000,00"}}},
    };
    // One controller and one table serve all the ids, so this also checks that a report replaces
    // the rows of the one before it.
    for (const auto& caso : casos) EXPECT_EQ(informe(caso.id), caso.filas) << caso.id;
    EXPECT_EQ(vista.informe_tipos()->count(), 7);
    EXPECT_EQ(vista.informe_tipos()->itemText(3), "Ventas por Alícuota de IVA");
    // The last total is the closing receipt's total discount.
    EXPECT_EQ(total_descuentos_de_ventas(ventas.listar_por_caja(*caja->id())), Dinero("540"));
}

TEST_F(InformesCierreTest, SinCajaLosInformesMuestranSusFilasDeCierreEnCeroYNoSeImprime) {
    base.reloj().fijar(sys_days{2026y / March / 6} + 17h);
    // 8.610 is the opening 1.000 plus the 7.610 in cash of the confirmed sales.
    caja_service.cerrar_caja(*caja, Dinero("8610"), admin);  // within tolerance: "cerrada"
    // The movements are deleted and the sales detached before the registers go, so that neither
    // still refers to a register when `cajas` is emptied.
    ctx->preparar("DELETE FROM movimientos_caja").ejecutar();
    ctx->commit();
    // No register at all: a fresh view whose register list is empty.
    ctx->preparar("UPDATE ventas SET caja_id = NULL").ejecutar();
    ctx->preparar("DELETE FROM cajas").ejecutar();
    ctx->commit();
    // The sales and the audit records are still stored at this point. The zeros below show that
    // none of them is counted without a register.
    controlador();
    ASSERT_FALSE(vista.caja_informe_actual());
    // Reports with fixed rows show them at zero, while those with a row per group are empty. The
    // financial one keeps "Ventas" and drops the payment methods.
    const struct {
        const char* id;
        std::vector<Fila> filas;
    } casos[] = {
        {"financiero", {{"Ventas", "0", "$ 0,00"}}},
        {"familia", {}},
        {"producto", {}},
        {"alicuota", {}},
        {"eliminadas",
         {{"Anulados", "0", "$ 0,00"},
          {"Devoluciones (notas de crédito)", "0", "$ 0,00"},
          {"Líneas eliminadas", "0", "$ 0,00"}}},
        {"descuentos",
         {{"Descuentos manuales", "0", "$ 0,00"},
          {"Descuentos automáticos", "0", "$ 0,00"},
          {"Total descuentos", "0", "$ 0,00"}}},
        {"menus",
         {{"TOTAL DE REFERENCIA (informativo, no suma a caja)", "", "$ 0,00"},
          {"Importe facturado por consumos incluidos", "", "$ 0,00"},
          {"Ingreso por menús (ya incluido en ventas)", "0", "$ 0,00"}}},
    };
    for (const auto& caso : casos) EXPECT_EQ(informe(caso.id), caso.filas) << caso.id;
    // Clicked while the menu report is on the screen; with no register behind it, no job may reach
    // the queue.
    vista.boton_imprimir_informe()->click();
    EXPECT_EQ(cola.cantidad_trabajos(), 0u);
    // Called directly, with no register and two repositories: an id that is none of the reports
    // comes back as its own title.
    EXPECT_EQ(filas_informe_cierre("otro", std::nullopt, {.venta_repo = ventas, .forma_pago_repo = formas_pago}).titulo,
              "otro");
}

TEST_F(InformesCierreTest, UnaCajaDelHistorialMuestraSusVentasYSeImprimeConSuTituloYFilas) {
    // The first register is open from 11:00 to 14:00 local and the second opens at 15:00, so their
    // windows do not overlap.
    base.reloj().fijar(sys_days{2026y / March / 6} + 17h);
    Caja cerrada = caja_service.cerrar_caja(*caja, caja->calcular_monto_esperado(), admin);
    ASSERT_EQ(cerrada.estado(), EstadoCaja::CERRADA);
    base.reloj().fijar(sys_days{2026y / March / 6} + 18h);
    caja_service.abrir_caja(Dinero("0"), admin);
    controlador();
    ASSERT_EQ(vista.informe_cajas()->count(), 2);
    EXPECT_EQ(informe("financiero"), (std::vector<Fila>{{"Ventas", "0", "$ 0,00"}}));  // the new register

    vista.informe_cajas()->setCurrentIndex(1);  // the closed register of the history
    EXPECT_EQ(c->caja_de_informes()->id(), caja->id());
    EXPECT_EQ(informe("financiero")[0], (Fila{"Ventas", "5", "$ 9.660,00"}));
    // Row 3 comes after "Anulados", its one detail row and "Devoluciones". The lines were removed
    // an hour after the opening, inside the window of the closed register.
    EXPECT_EQ(informe("eliminadas")[3], (Fila{"Líneas eliminadas", "3", "$ 2.000,00"}));  // its own window

    // Prints the report chosen last, "eliminadas", for the closed register. A count of 1 also
    // shows that closing and opening through the service printed nothing.
    vista.boton_imprimir_informe()->click();
    ASSERT_EQ(cola.cantidad_trabajos(), 1u);
    std::vector<std::string> lineas;
    for (const auto& r : pruebas::decodificar_escpos(cola.ultimo_trabajo()).renglones)
        if (r.tipo == pruebas::TipoRenglon::TEXTO) lineas.push_back(r.texto);
    const auto contiene = [&](const std::string& parte) {
        return std::any_of(lineas.begin(), lineas.end(), [&](const std::string& l) { return l.find(parte) != std::string::npos; });
    };
    EXPECT_TRUE(contiene("VENTAS ELIMINADAS")) << ::testing::PrintToString(lineas);
    // Cut for its column, with "..." where the page lacks "…".
    EXPECT_TRUE(contiene("· Producto (Me...$ 500,00")) << ::testing::PrintToString(lineas);
    // On paper the quantity goes in front of the name, as "3x".
    EXPECT_TRUE(contiene("3x  Líneas eliminadas $ 2.000,00")) << ::testing::PrintToString(lineas);
    EXPECT_TRUE(contiene("Nombre de admin")) << ::testing::PrintToString(lineas);
}

TEST_F(InformesCierreTest, ElDesgloseDejaLasAnuladasFueraDelTotalYAnularDesdeElRefrescaPantallaYDesglose) {
    controlador();
    EXPECT_EQ(vista.etiqueta("venta_total")->text(), "$ 9.660,00");

    // Two card payments of one sale: two rows, the tile's amount.
    auto [tarjetas, total_tarjetas] = c->filas_y_total_medio_pago("tarjetas");
    // Both payments carry the time of their sale and keep the order in which vender() got them.
    EXPECT_EQ(textos(tarjetas), (std::vector<std::string>{"12:30 FCA Nº 2 $ 400,00", "12:30 FCA Nº 2 $ 300,00"}));
    EXPECT_EQ(total_tarjetas, Dinero("700"));

    std::vector<std::string> al_abrir, al_refrescar;
    QString total_al_refrescar;
    // The hook runs in place of the dialog's own loop. The click on the tile opens the breakdown,
    // the signal emitted here opens the sale's detail in the second hook, and the annulment
    // happens there, with the breakdown still open below it.
    c->ejecutar_detalle_medio_pago = [&](DetalleMedioPagoDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Efectivo");
        for (int f = 0; f < d.tabla()->rowCount(); ++f) al_abrir.push_back(d.tabla()->item(f, 1)->text().toStdString());
        EXPECT_EQ(d.total()->text(), "Total: $ 7.610,00");
        // The signal is handled before emit returns, so the table read next already shows the
        // annulled sale, in the same dialog.
        emit d.solicitar_detalle_venta(*v1.id);
        for (int f = 0; f < d.tabla()->rowCount(); ++f)
            al_refrescar.push_back(d.tabla()->item(f, 1)->text().toStdString());
        total_al_refrescar = d.total()->text();
    };
    c->ejecutar_detalle_venta = [&](DetalleVentaDialog& d) {
        EXPECT_EQ(d.windowTitle().contains("PSP Nº 1"), true) << d.windowTitle().toStdString();
        ASSERT_TRUE(d.boton_anular());
        // The click asks for the reason, annuls the sale and accepts the dialog before it returns.
        d.boton_anular()->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    };
    // Queued before the click that starts the chain, since the prompt comes up inside it.
    m.guion.responder_motivo("  se cobró dos veces ", true);
    vista.boton_ver_detalle("efectivo")->click();

    EXPECT_EQ(c->detalle_medio_pago_abierto(), nullptr);  // forgotten once closed
    // Three sales and the annulled one, flagged; sorted by time, latest first.
    EXPECT_EQ(al_abrir, (std::vector<std::string>{"PSP Nº 4", "PSP Nº 6 (anulada)", "PSP Nº 1", "PSP Nº 5"}));
    EXPECT_EQ(std::count(al_refrescar.begin(), al_refrescar.end(), "PSP Nº 1 (anulada)"), 1);
    // Sale 1 stays as a row, but its 1.800 leaves the totals: 7.610 - 1.800 = 5.810 in cash and
    // 9.660 - 1.800 = 7.860 for all the sales.
    EXPECT_EQ(total_al_refrescar, "Total: $ 5.810,00");
    EXPECT_EQ(vista.etiqueta("venta_total")->text(), "$ 7.860,00");
    EXPECT_EQ(c->filas_y_total_medio_pago("efectivo").second, Dinero("5810"));

    ASSERT_GE(mostrados().size(), 2u);
    EXPECT_EQ(mostrados()[0].tipo, Tipo::MOTIVO);
    EXPECT_EQ(mostrados()[0].titulo, "Anular venta");
    EXPECT_EQ(mostrados()[0].texto, "Motivo de anulación de la venta PSP Nº 1:");
    EXPECT_EQ(mostrados()[1].titulo, "Venta anulada");
    EXPECT_EQ(mostrados()[1].texto, "Venta PSP Nº 1 anulada.");
    // Read from the service to check what was stored: the refund is the last movement, an expense
    // of 1.800. The controller's own register must have as many movements, or the screen would go
    // on working with an outdated one.
    const Caja abierta = *caja_service.obtener_caja_abierta();
    EXPECT_EQ(abierta.movimientos().back().tipo, TipoMovimientoCaja::EGRESO);
    EXPECT_EQ(abierta.movimientos().back().monto, Dinero("1800"));
    EXPECT_EQ(c->caja()->movimientos().size(), abierta.movimientos().size());
    EXPECT_EQ(ventas.obtener_por_id(*v1.id)->estado, EstadoVenta::ANULADA);
}

// Sale 3 is a FACTURA_B for which the fixture stores no invoice. The ticket annulment refuses it
// for being fiscal, and the reprint refuses it for having no authorised receipt.
TEST_F(InformesCierreTest, UnaVentaFiscalNiSeAnulaNiSeReimprimeSinComprobanteYUnaVentaQueNoExisteAvisa) {
    controlador();
    int abiertos = 0;
    c->ejecutar_detalle_venta = [&](DetalleVentaDialog& d) {
        ++abiertos;
        EXPECT_TRUE(d.windowTitle().contains("FCB Nº 3")) << d.windowTitle().toStdString();
        // The reason is asked for first and the refusal comes after it, so a reason given does not
        // mean that the dialog is accepted.
        d.boton_anular()->click();
        EXPECT_NE(d.result(), QDialog::Accepted);  // the detail stays open
        d.boton_reimprimir()->click();
    };
    c->ejecutar_detalle_medio_pago = [&](DetalleMedioPagoDialog& d) {
        // The first id opens the detail. No sale has the id 999, so the second gives a message and
        // opens nothing, which leaves `abiertos` at 1.
        emit d.solicitar_detalle_venta(*v3.id);
        emit d.solicitar_detalle_venta(999);
    };
    m.guion.responder_motivo("error", true);
    vista.boton_ver_detalle("transferencias")->click();

    EXPECT_EQ(abiertos, 1);
    // The prompt for the reason is message 0; the refusal, the reprint notice and the sale not
    // found follow it.
    ASSERT_EQ(mostrados().size(), 4u);
    EXPECT_EQ(mostrados()[1].titulo, "No se pudo anular la venta");
    EXPECT_EQ(mostrados()[1].texto,
              "La venta fiscal requiere una Nota de Crédito. No se puede anular mediante el circuito comercial de tickets.");
    EXPECT_EQ(mostrados()[2].titulo, "Sin permiso");
    EXPECT_EQ(mostrados()[2].texto, "No hay un comprobante fiscal autorizado para reimprimir.");
    EXPECT_EQ(mostrados()[3].titulo, "No encontrada");
    EXPECT_EQ(mostrados()[3].texto, "La venta 999 no existe");
    // Neither attempt leaves a trace: nothing was printed and the stored sale is still confirmed.
    EXPECT_EQ(cola.cantidad_trabajos(), 0u);
    EXPECT_EQ(ventas.obtener_por_id(*v3.id)->estado, EstadoVenta::CONFIRMADA);
}

}  // namespace
}  // namespace varnel
