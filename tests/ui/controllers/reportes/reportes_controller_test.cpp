/*
 * Runs the reports controller and its view against the services and repositories of the fixture,
 * and checks what a user would get: table rows, totals lines, messages, printed tickets and the
 * exported CSV. A test first records its sales, then builds the controller, which fills the sales
 * tab at once; the other tabs are filled after switching to them and calling `recargar`. The view
 * outlives the controllers, so one test can attach a second controller with another user. Dialogs
 * do not block: callbacks receive them and click their buttons, while message boxes and file
 * pickers take answers that must be queued before the click that needs them.
 */
#include "ui/controllers/reportes/reportes_controller.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "infrastructure/arca/arca_deshabilitada.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/repositories/sql_factura_repository.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "services/cuentas_corrientes_fixture.h"
#include "support/carpeta_temporal.h"
#include "support/datos_catalogo.h"
#include "support/impresora_grabadora.h"
#include "support/mensajes_guionados.h"
#include "ui/views/reportes/reportes_view.h"
#include "ui/views/reportes/resumen_caja_dialog.h"
#include "ui/views/ventas/detalle_venta_dialog.h"

namespace varnel {
namespace {

using namespace std::chrono;
using Tipo = MensajesGuionados::Tipo;

// The reports page on a real data base with the real services; the clock stands on 2026-03-06 at
// noon local time, with a register open.
class ReportesControllerTest : public pruebas::CuentasCorrientesTest {
protected:
    ReportesControllerTest() {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        // 15:00 UTC is 12:00 in Buenos Aires (UTC-3), which is why the first rows read "06/03/2026
        // 12:00".
        base.reloj().fijar(sys_days{2026y / March / 6} + 15h);
        caja = caja_service.abrir_caja(Dinero("1000"), admin);
        ctx->commit();
        // The ranges of tabs 0 and 2 must contain the day of the fixed clock or the sales would
        // fall outside them. Tab 1 is not set here, so a test that uses it sets its own dates.
        for (QDateEdit* d : {vista.desde(0), vista.hasta(0), vista.desde(2), vista.hasta(2)}) d->setDate(QDate(2026, 3, 6));
        vista.resize(1200, 700);
        // Sizing and showing the view lays out its widgets, so that the simulated mouse clicks
        // land on real button areas.
        vista.show();
    }
    // The zone is set through a free function and would outlive the fixture; passing an invalid
    // QTimeZone drops the fixed one before the next test.
    ~ReportesControllerTest() override { fijar_zona_local(QTimeZone()); }

    // Builds a controller for the given user on the shared view. The callbacks are assigned after
    // construction, which works because the first generation opens no dialog. The caller must hold
    // the result: the view's signals have an effect just while the controller lives.
    std::unique_ptr<ReportesController> controlador(const Usuario& u) {
        auto c = std::make_unique<ReportesController>(vista, reporte_service, clientes, ventas, formas_pago,
                                                      caja_service, venta_service, facturacion_service, arqueo_service,
                                                      impresora, usuarios, u, &auditoria, &mozos);
        // Takes the place of running the dialog: the title is noted first, then the test's hook,
        // if set, presses buttons. The controller carries on when this returns.
        c->ejecutar_detalle = [this](DetalleVentaDialog& d) {
            detalles.push_back(d.windowTitle());
            if (durante_detalle) durante_detalle(d);
        };
        // Opening a register summary here also presses reprint, so one opened summary leaves one
        // entry in `impresora.cierres`.
        c->ejecutar_resumen_caja = [this](ResumenCajaDialog& d) {
            resumenes.push_back(d.titulo()->text() + " | " + d.diferencia()->text());
            QTest::mouseClick(d.boton_reimprimir(), Qt::LeftButton);
        };
        return c;
    }

    Producto producto(const std::string& codigo, const char* precio) {
        Producto p = pruebas::producto_nuevo(codigo, "Producto " + codigo);
        p.precio_venta = Dinero(precio);
        p.alicuota_iva = Decimal(21);
        // The saved copy replaces the local one because the sale needs the id given by the
        // repository.
        p = productos.guardar(p);
        ctx->commit();
        return p;
    }

    // A sale of one unit collected at the open register with the given payment lines (cash for
    // the whole total without any), `minutos` after noon local time.
    Venta vender(const Producto& p, std::vector<std::pair<int64_t, const char*>> pagos = {}, int minutos = 0,
                 const std::optional<Cliente>& cliente = std::nullopt) {
        // The clock is set from noon, not moved forward: `minutos` 5 gives 12:05, and a later call
        // with 0 goes back to 12:00.
        base.reloj().fijar(sys_days{2026y / March / 6} + 15h + std::chrono::minutes{minutos});
        Venta v = venta_service.iniciar_venta(admin, *caja, 1, cliente, TipoComprobante::TICKET);
        venta_service.agregar_item(v, p, Decimal("1.000"), admin);
        // One unit costs exactly `precio_venta`, so that amount covers the total. The sale is read
        // again by id so that the test sees the stored number and data.
        if (pagos.empty()) return *ventas.obtener_por_id(*venta_service.cobrar_efectivo(v, *caja, admin, p.precio_venta).venta.id);
        std::vector<Pago> lineas;
        // The lines are passed on as given, so a payment method may appear twice; together they
        // have to cover the price of the unit.
        for (auto [forma, monto] : pagos) lineas.push_back(Pago{.forma_pago_id = forma, .monto = Dinero(monto)});
        return *ventas.obtener_por_id(*venta_service.cobrar(v, *caja, admin, lineas).venta.id);
    }

    // Turns the table into one string per row, in the order shown on screen. An empty cell leaves
    // two separators with nothing between them. A cell without an item would be a null pointer
    // here, so the view has to fill the whole grid.
    QStringList filas(int indice) const {
        QStringList r;
        QTableWidget* t = vista.tabla(indice);
        for (int f = 0; f < t->rowCount(); ++f) {
            QStringList celdas;
            for (int c = 0; c < t->columnCount(); ++c) celdas << t->item(f, c)->text();
            r << celdas.join(" | ");
        }
        return r;
    }
    // Titles in the order shown. Questions, text prompts and file pickers are recorded too, not
    // just notices, so a single comparison checks the whole conversation.
    std::vector<QString> titulos() const {
        std::vector<QString> r;
        for (const auto& m : guion.mostrados) r.push_back(m.titulo);
        return r;
    }
    // Binary mode keeps the byte order mark and the "\r\n" endings as they are on disk. A file
    // that cannot be opened gives an empty string.
    static std::string leer(const std::filesystem::path& ruta) {
        std::ifstream entrada(ruta, std::ios::binary);
        return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
    }

    MensajesGuionadosInstalados m_;
    // A reference into `m_`, which therefore has to be declared first.
    MensajesGuionados& guion = m_.guion;
    pruebas::CarpetaTemporal carpeta;
    pruebas::ImpresoraGrabadora impresora;
    SqlFacturaRepository facturas{*ctx};
    // Low cost parameters keep hashing quick. The members from here on take references to earlier
    // ones, so their order of declaration is also the order they need for construction.
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    SqlMozoRepository mozos{*ctx, hasher};
    SqlStockMovimientoRepository movimientos_stock{*ctx};
    StockService stock_service{productos, movimientos_stock, autorizador, uow};
    AppConfig config;
    VentaService venta_service{dependencias_venta(stock_service, config)};
    ReporteService reporte_service{dependencias_reporte(facturas)};
    ArcaDeshabilitada arca;
    FacturacionService facturacion_service{DependenciasFacturacionService{.factura_repo = facturas,
                                                                          .arca_client = arca,
                                                                          .impresora = impresora,
                                                                          .unit_of_work = uow,
                                                                          .cliente_repo = clientes,
                                                                          .forma_pago_repo = formas_pago,
                                                                          .usuario_repo = usuarios,
                                                                          .autorizador = autorizador}};
    // Filled by the constructor; `vender` dereferences it without checking.
    std::optional<Caja> caja;
    // Declared in the fixture while controllers are locals of the tests, so the view is destroyed
    // after them.
    ReportesView vista;
    QStringList detalles;
    QStringList resumenes;
    // Left empty, the detail dialog is just recorded and closed without pressing anything.
    std::function<void(DetalleVentaDialog&)> durante_detalle;
};

TEST_F(ReportesControllerTest, LaPrimeraGeneracionEsSilenciosaYUnRechazoNoCambiaNada) {
    const Producto p = producto("P1", "1000.50");
    // With a sale stored, an empty table below can be put down to the missing permission and not
    // to a lack of data.
    vender(p);
    {
        const auto c = controlador(cajero);  // without "reportes.ver"
        EXPECT_EQ(vista.tabla(0)->rowCount(), 0);
        EXPECT_TRUE(guion.mostrados.empty());
        // Both the button and the check box start a generation asked for by the user, so both
        // report the refusal, unlike the one made on construction.
        for (QWidget* disparador : {static_cast<QWidget*>(vista.boton_generar(0)),
                                    static_cast<QWidget*>(vista.check_caja_abierta())})
            QTest::mouseClick(disparador, Qt::LeftButton);
        EXPECT_EQ(titulos(), (std::vector<QString>{"Sin permiso", "Sin permiso"}));
        EXPECT_EQ(vista.tabla(0)->rowCount(), 0);
        guion.mostrados.clear();
        // With no rows the export stops before a file is asked for: the notice is the sole
        // message.
        QTest::mouseClick(vista.boton_exportar(0), Qt::LeftButton);
        EXPECT_EQ(titulos(), (std::vector<QString>{"Nada para exportar"}));
    }
    // The controller is already destroyed while the view is not. Changing the box here would reach
    // a dead object if a connection had outlived its controller.
    vista.check_caja_abierta()->setChecked(false);
}

TEST_F(ReportesControllerTest, VentasDelPeriodoConSusCeldasTotalesYFiltros) {
    const Producto p = producto("P1", "1000.50");
    const Venta primera = vender(p);
    // 300.25 + 400 + 300.25 = 1000.50, the exact price. Cash comes twice but the row names it
    // once, as "Efectivo + Tarjeta". The customer's name holds characters that matter in a CSV and
    // must appear untouched on screen.
    const Venta mixta = vender(p, {{efectivo, "300.25"}, {tarjeta, "400"}, {efectivo, "300.25"}}, 5,
                               cliente("=Pérez; Hijos"));
    const auto c = controlador(admin);
    const QString n1 = QString::number(primera.numero), n2 = QString::number(mixta.numero);
    // Newest first: the 12:05 sale goes above the one at 12:00. A sale without a customer reads
    // "Consumidor Final".
    EXPECT_EQ(filas(0), (QStringList{"06/03/2026 12:05 | PSP " + n2 + " | =Pérez; Hijos | Efectivo + Tarjeta | $ 1.000,50",
                                     "06/03/2026 12:00 | PSP " + n1 + " | Consumidor Final | Efectivo | $ 1.000,50"}));
    EXPECT_EQ(vista.resumen(0)->text(), "2 registros     Total: $ 2.001,00");
    // The first cell of the row carries the sale's id, which stays with the row when the table is
    // sorted.
    EXPECT_EQ(vista.tabla(0)->item(0, 0)->data(Qt::UserRole).toLongLong(), *mixta.id);
    EXPECT_EQ(vista.tabla(0)->item(0, 4)->font().pixelSize(), 16);

    // A payment method chosen keeps the sales paid with it, without emitting while filled.
    QComboBox* forma = vista.combo_forma_pago();
    EXPECT_EQ(forma->itemText(0), "Todas las formas de pago");
    // The combo stores ids as text, so the search has to use a string as well.
    forma->setCurrentIndex(forma->findData(QString::number(tarjeta)));
    ASSERT_EQ(vista.tabla(0)->rowCount(), 1);
    // A mixed sale is kept whole: the total is its $ 1.000,50, not the $ 400 paid by card.
    EXPECT_EQ(vista.resumen(0)->text(), "1 registro     Total: $ 1.000,50");
    forma->setCurrentIndex(0);

    // "Solo la caja abierta": whatever the dates; none once it is closed.
    vista.desde(0)->setDate(QDate(2026, 3, 1));
    // A range that ends on March 1 excludes both sales, so the two rows expected below prove that
    // the dates are ignored. Ticking the box generates the report without a click on the button.
    vista.hasta(0)->setDate(QDate(2026, 3, 1));
    vista.check_caja_abierta()->setChecked(true);
    EXPECT_EQ(vista.tabla(0)->rowCount(), 2);
    // With no register open the filter matches nothing; this gives an empty report with a zero
    // total, not an error message.
    caja_service.cerrar_caja(*caja, Dinero("3001"), admin);
    QTest::mouseClick(vista.boton_generar(0), Qt::LeftButton);
    EXPECT_EQ(vista.tabla(0)->rowCount(), 0);
    EXPECT_EQ(vista.resumen(0)->text(), "0 registros     Total: $ 0,00");
    EXPECT_TRUE(guion.mostrados.empty());
}

TEST_F(ReportesControllerTest, OrdenaPorValorYExportaEnElOrdenDelReporte) {
    const Producto caro = producto("P1", "1000");
    // 999 against 1000 tells the two orders apart: compared as text, "$ 999,00" would come after
    // "$ 1.000,00".
    const Producto barato = producto("P2", "999");
    vender(caro);
    vender(barato, {}, 1);
    vender(caro, {}, 2);
    const auto c = controlador(admin);
    // `recargar` works on the current tab, so the tab is chosen first.
    vista.pestanas()->setCurrentIndex(REPORTE_PRODUCTOS);
    vista.desde(1)->setDate(QDate(2026, 3, 6));
    vista.hasta(1)->setDate(QDate(2026, 3, 6));
    c->recargar();
    // Quantities have three decimals after a point, so "2.000" is two units, while in the amounts
    // the point separates thousands: 2 x 1000 = "$ 2.000,00".
    EXPECT_EQ(filas(1), (QStringList{"Producto P1 | 2.000 | $ 2.000,00", "Producto P2 | 1.000 | $ 999,00"}));
    EXPECT_EQ(vista.resumen(1)->text(), "2 registros     Total sin promociones ni descuentos generales: $ 2.999,00");

    vista.tabla(0)->sortByColumn(4, Qt::AscendingOrder);
    QStringList totales;
    for (int f = 0; f < vista.tabla(0)->rowCount(); ++f) totales << vista.tabla(0)->item(f, 4)->text();
    EXPECT_EQ(totales, (QStringList{"$ 999,00", "$ 1.000,00", "$ 1.000,00"}));

    // Puts P2 on top on screen, the reverse of the report, so that the file can show which of the
    // two orders it follows.
    vista.tabla(1)->sortByColumn(2, Qt::AscendingOrder);
    ASSERT_EQ(vista.tabla(1)->item(0, 0)->text(), "Producto P2");
    // The extension in capitals is accepted as it is: the file is read back under this same name,
    // with no ".csv" added.
    guion.responder_archivo(QString::fromStdString((carpeta / "productos.CSV").string()));
    QTest::mouseClick(vista.boton_exportar(1), Qt::LeftButton);
    EXPECT_EQ(titulos(), (std::vector<QString>{"Exportar CSV", "Exportado"}));
    EXPECT_EQ(guion.mostrados.at(0).texto, "CSV (*.csv)");
    // The file starts with the UTF-8 byte order mark, separates fields with semicolons and ends
    // lines with "\r\n". P1 comes first although the screen shows P2 there.
    EXPECT_EQ(leer(carpeta / "productos.CSV"), "\xEF\xBB\xBF"
                                               "Producto;Cantidad;Monto total\r\n"
                                               "Producto P1;2.000;$ 2.000,00\r\n"
                                               "Producto P2;1.000;$ 999,00\r\n");
    EXPECT_EQ(vista.tabla(1)->item(0, 0)->text(), "Producto P2");  // the screen keeps its order
    // Fails if a queued answer was never asked for.
    EXPECT_TRUE(guion.guion_agotado());
}

// A promotion is the sale's discount, not the lines': the sales tab counts it, the best-sellers
// tab does not and its totals line says so.
TEST_F(ReportesControllerTest, ConUnaPromocionLasVentasDescuentanYLosMasVendidosDicenQueNo) {
    const Producto p = producto("P1", "12900");
    // The sale is built by hand because `vender` collects at once and leaves no moment to set the
    // discount.
    Venta v = venta_service.iniciar_venta(admin, *caja, 1, std::nullopt, TipoComprobante::TICKET);
    venta_service.agregar_item(v, p, Decimal("2.000"), admin);
    v.descuento = Dinero("250");  // what the promotion in use leaves on the sale
    // 2 x 12900 = 25800, less 250 gives 25550, paid exactly. The sales tab shows this figure and
    // the best-sellers tab shows 25800.
    venta_service.cobrar_efectivo(v, *caja, admin, Dinero("25550"));
    const auto c = controlador(admin);
    ASSERT_EQ(vista.tabla(0)->rowCount(), 1);
    EXPECT_EQ(vista.tabla(0)->item(0, 4)->text(), "$ 25.550,00");
    EXPECT_EQ(vista.resumen(0)->text(), "1 registro     Total: $ 25.550,00");
    vista.pestanas()->setCurrentIndex(REPORTE_PRODUCTOS);
    vista.desde(1)->setDate(QDate(2026, 3, 6));
    vista.hasta(1)->setDate(QDate(2026, 3, 6));
    c->recargar();
    EXPECT_EQ(filas(1), (QStringList{"Producto P1 | 2.000 | $ 25.800,00"}));
    EXPECT_EQ(vista.resumen(1)->text(), "1 registro     Total sin promociones ni descuentos generales: $ 25.800,00");
}

TEST_F(ReportesControllerTest, ExportarNombreConFormulaEnUnArchivoConExtensionAgregada) {
    vender(producto("P1", "10"), {}, 0, cliente("=HYPERLINK(\"x\")"));
    auto c = controlador(admin);
    // No extension on purpose: ".csv" is appended, and both the file on disk and the final message
    // carry the full name.
    const auto ruta = carpeta / "ventas";
    guion.responder_archivo(QString::fromStdString(ruta.string()));
    QTest::mouseClick(vista.boton_exportar(0), Qt::LeftButton);
    const std::string csv = leer(carpeta / "ventas.csv");
    // Two rules meet in this field. An apostrophe goes before the leading "=" so that a
    // spreadsheet reads text and not a formula; the quotes inside are then doubled and the field
    // is quoted.
    EXPECT_NE(csv.find(";\"'=HYPERLINK(\"\"x\"\")\";Efectivo;$ 10,00\r\n"), std::string::npos) << csv;
    EXPECT_EQ(guion.mostrados.back().texto, "Reporte exportado a " + QString::fromStdString(ruta.string()) + ".csv");

    // A file that cannot be written is reported, and no file is left.
    guion.mostrados.clear();
    // The folder does not exist, so opening the file fails; the export must not create the folder
    // either.
    guion.responder_archivo(QString::fromStdString((carpeta / "no-hay" / "x.csv").string()));
    QTest::mouseClick(vista.boton_exportar(0), Qt::LeftButton);
    EXPECT_EQ(titulos(), (std::vector<QString>{"Exportar CSV", "No se pudo exportar"}));
    EXPECT_FALSE(std::filesystem::exists(carpeta / "no-hay"));

    // Seeing reports without "reportes.exportar": generated, but no file is asked for.
    ctx->ejecutar_script(
        "INSERT INTO roles (nombre) VALUES ('Lector');"
        "INSERT INTO rol_permisos (rol_id, permiso_id) SELECT r.id, p.id FROM roles r, permisos p"
        " WHERE r.nombre = 'Lector' AND p.codigo = 'reportes.ver';");
    ctx->commit();
    // The new controller is built on the same view before the old one is released by the
    // assignment. From then on clicks are answered for the new user, as the single message below
    // shows.
    c = controlador(usuario("lector", "Lector"));
    EXPECT_EQ(vista.tabla(0)->rowCount(), 1);
    guion.mostrados.clear();
    QTest::mouseClick(vista.boton_exportar(0), Qt::LeftButton);
    // No "Exportar CSV" title: the permission is checked before the file picker opens.
    EXPECT_EQ(titulos(), (std::vector<QString>{"Sin permiso"}));
}

TEST_F(ReportesControllerTest, DetalleDeLaVentaConAnulacion) {
    const Venta v = vender(producto("P1", "100"));
    const QString ident = "PSP " + QString::number(v.numero);
    const auto c = controlador(admin);
    durante_detalle = [this](DetalleVentaDialog& d) {
        // The dialog may have no cancel button, so it is checked before the click. A failure here
        // leaves the lambda but not the test.
        ASSERT_NE(d.boton_anular(), nullptr);
        QTest::mouseClick(d.boton_reimprimir(), Qt::LeftButton);
        QTest::mouseClick(d.boton_anular(), Qt::LeftButton);
    };
    // Answers are queued in the order they are asked for: first the confirmation, then the reason.
    guion.responder_pregunta(true);
    guion.responder_motivo("Error de carga", true);
    // The row decides which sale opens; the column clicked does not matter, and other tests use a
    // different one.
    emit vista.tabla(0)->cellDoubleClicked(0, 2);
    ASSERT_EQ(detalles.size(), 1);
    EXPECT_EQ(impresora.tickets.size(), 1u);
    // Confirmation and reason share a title, so it appears twice before the result. Reprinting
    // adds no message.
    EXPECT_EQ(titulos(), (std::vector<QString>{"Anular comprobante", "Anular comprobante", "Comprobante anulado"}));
    EXPECT_TRUE(guion.mostrados.at(0).texto.startsWith("Vas a anular el comprobante " + ident + ".\n\nEl stock se revierte "
                                                       "automáticamente y, si el pago fue en efectivo"));
    EXPECT_EQ(guion.mostrados.at(1).texto, "Motivo de anulación de " + ident + ":");
    EXPECT_EQ(guion.mostrados.at(2).texto, ident + " anulado.");
    EXPECT_EQ(vista.tabla(0)->rowCount(), 0);  // generated again

    guion.mostrados.clear();
    // The id comes with the signal and may match no sale; this ends in a notice.
    emit vista.solicitar_detalle_ticket(9999);
    EXPECT_EQ(titulos(), (std::vector<QString>{"No encontrada"}));
    EXPECT_EQ(guion.mostrados.at(0).texto, "La venta 9999 no existe");
}

TEST_F(ReportesControllerTest, AnularUnaFacturaDesdeElDetalleLaRechazaElServicio) {
    const Venta v = vender(producto("P1", "100"));
    // `vender` makes tickets, so the type is changed directly in the data base, before the
    // controller reads it. The number stays and the prefix turns from PSP into FCB.
    ctx->preparar("UPDATE ventas SET tipo_comprobante = 'factura_b' WHERE id = ?").vincular(1, *v.id).ejecutar();
    ctx->commit();
    const auto c = controlador(admin);
    EXPECT_EQ(vista.tabla(0)->item(0, 1)->text(), "FCB " + QString::number(v.numero));
    durante_detalle = [](DetalleVentaDialog& d) { QTest::mouseClick(d.boton_anular(), Qt::LeftButton); };
    guion.responder_pregunta(true);
    guion.responder_motivo("Error", true);
    emit vista.tabla(0)->cellDoubleClicked(0, 0);
    // The confirmation and the reason are still asked for: the refusal comes afterwards, from the
    // service, and the sale keeps its row.
    EXPECT_EQ(titulos(),
              (std::vector<QString>{"Anular comprobante", "Anular comprobante", "No se pudo anular el comprobante"}));
    EXPECT_EQ(vista.tabla(0)->rowCount(), 1);
}

TEST_F(ReportesControllerTest, CierresConLaCajaAbiertaYSuResumenConReimpresion) {
    vender(producto("P1", "250"));
    const auto c = controlador(admin);
    vista.pestanas()->setCurrentIndex(REPORTE_CAJAS);
    c->recargar();
    // 1000 at opening plus 250 in cash gives $ 1.250,00. Three cells stay blank while the register
    // is open.
    EXPECT_EQ(filas(2), (QStringList{"06/03/2026 12:00 |  | $ 1.000,00 |  | $ 1.250,00 |  | Abierta"}));
    EXPECT_EQ(vista.resumen(2)->text(), "1 registro");
    EXPECT_EQ(vista.tabla(2)->toolTip(), "Doble clic en una fila para ver el resumen de la caja");

    emit vista.tabla(2)->cellDoubleClicked(0, 6);
    // An open register has no difference to show, so the summary gives a dash with the reason
    // instead of a zero.
    EXPECT_EQ(resumenes, (QStringList{"Caja #" + QString::number(*caja->id()) + " — Abierta | — (caja abierta)"}));
    // The one closing printed comes from the reprint click in the `ejecutar_resumen_caja`
    // callback.
    EXPECT_EQ(impresora.cierres.size(), 1u);

    emit vista.solicitar_detalle_caja(9999);
    EXPECT_EQ(titulos(), (std::vector<QString>{"No encontrada"}));
    EXPECT_EQ(guion.mostrados.at(0).texto, "La caja 9999 no existe");
}

}  // namespace
}  // namespace varnel
