/*
 * Drives the sales list controller through its view, as a user would, and checks the rows,
 * messages, stored state and agency calls that result. The fixture builds the services on one data
 * base context and freezes the clock. Helpers store sales and then click or emit signals on the
 * view. Modal dialogs are replaced by hooks that run while the dialog object is alive, and message
 * boxes are answered from a script and recorded in order. Script answers must therefore be queued
 * before the action that asks for them. The tests cover filtering, missing permission, annulment,
 * conversion to invoice, pending invoices, fiscal notes and the read-only detail.
 */
#include "ui/controllers/ventas/ventas_controller.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QLineEdit>
#include <QTimeZone>

#include "infrastructure/arca/arca_wsfev1_client.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/repositories/sql_factura_repository.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "infrastructure/security/proteccion_datos.h"
#include "services/cuentas_corrientes_fixture.h"
#include "support/arca_falsa.h"
#include "support/datos_catalogo.h"
#include "support/impresora_grabadora.h"
#include "support/mensajes_guionados.h"
#include "support/reloj_controlable.h"
#include "support/wsfe_falso.h"
#include "ui/views/clientes/seleccionar_cliente_dialog.h"
#include "ui/views/facturacion/ajuste_fiscal_dialog.h"
#include "ui/views/ventas/detalle_venta_dialog.h"
#include "ui/views/ventas/ventas_view.h"

namespace varnel {
namespace {

using namespace std::chrono;
using Tipo = MensajesGuionados::Tipo;

// The sales list on a real data base with the real sale, report and invoicing services, the
// agency a fake server on 127.0.0.1; sales are collected on 2026-03-06 at noon local time.
class VentasControllerTest : public pruebas::CuentasCorrientesTest {
protected:
    // Runs after all members are built, in an order that matters: the zone is fixed before any
    // sale is dated, the fake service is installed before the server starts, and its address is
    // read only once the server is running. The clock is set before the register is opened.
    VentasControllerTest() {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        sembrar_cliente_predeterminado_por_defecto(*ctx);
        wsfe.instalar(arca);
        arca.iniciar();
        auto seccion = pruebas::facturacion_de_prueba(arca, ca, carpeta.ruta());
        seccion.wsfe_wsdl_url = wsfe.wsdl(arca);
        auto facturacion = std::make_shared<const FacturacionConfig>(seccion);
        auto entorno = pruebas::entorno_de_prueba(ca, std::make_shared<pruebas::RelojControlable>());
        // The key file lives in the temporary folder, so the machine scope leaves nothing in a
        // shared place and each test starts with its own key.
        entorno.proteccion = ProteccionDatos(AlcanceProteccion::MAQUINA, carpeta / "maquina.key");
        // The tax number given here and the one in the issuer callback are the same; keep them
        // equal when changing either.
        wsfe_client = std::make_shared<ArcaWsfeV1Client>(
            facturacion, "20-12345678-9", std::make_shared<ArcaWsaaClient>(facturacion, entorno),
            std::make_shared<RegistroFiscal>(base.factory()), [] {
                EmpresaConfig e;
                e.razon_social = "Almacén Sur SA";
                e.cuit = "20-12345678-9";
                return e;
            });
        facturacion_service = std::make_unique<FacturacionService>(
            DependenciasFacturacionService{.factura_repo = facturas,
                                           .arca_client = *wsfe_client,
                                           .impresora = impresora,
                                           .unit_of_work = uow,
                                           .cliente_repo = clientes,
                                           .forma_pago_repo = formas_pago,
                                           .usuario_repo = usuarios,
                                           .autorizador = autorizador});
        // The clock takes UTC: 15:00 UTC is 12:00 in Buenos Aires (UTC-3), which is the
        // "06/03/2026 12:00" the list shows. A time before 03:00 UTC would put the sales on the
        // previous local day, outside the dates set below.
        base.reloj().fijar(sys_days{2026y / March / 6} + 15h);
        caja = caja_service.abrir_caja(Dinero("1000"), admin);
        yerba = pruebas::producto_nuevo("Y1", "Yerba");
        // One unit costs 1210.00 with tax included: 1000.00 net plus 210.00 at 21 %. The totals
        // and note balances in the tests are multiples of this amount or equal to it.
        yerba.precio_venta = Dinero("1210.00");
        yerba.alicuota_iva = Decimal(21);
        yerba = productos.guardar(yerba);
        ctx->commit();
        Cliente ri;
        ri.razon_social = "Distribuidora Norte SRL";
        ri.condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO;
        ri.tipo_doc = "CUIT";
        ri.nro_doc = "30711111114";
        // The stored customer is kept, not the local one, because the sales and invoices made
        // later need its id.
        inscripto = clientes.guardar(ri);
        ctx->commit();
        // Both ends of the range are the frozen day, so a search finds what vender() stores
        // without each test setting dates.
        vista.desde()->setDate(QDate(2026, 3, 6));
        vista.hasta()->setDate(QDate(2026, 3, 6));
    }
    // The zone set by the constructor is not a member and would outlive the fixture, so it is
    // reset here with a default-constructed zone.
    ~VentasControllerTest() override { fijar_zona_local(QTimeZone()); }

    // Builds a controller on the fixture's single view. Two controllers alive at once share that
    // view, so the list one of them filled is still there for the other. The note and document
    // hooks are left as the controller sets them; tests that need others assign them afterwards.
    std::unique_ptr<VentasController> controlador(const Usuario& u) {
        auto c = std::make_unique<VentasController>(
            vista,
            DependenciasVentasController{.reporte_service = reporte_service,
                                         .venta_service = venta_service,
                                         .facturacion_service = *facturacion_service,
                                         .caja_service = caja_service,
                                         .cliente_service = cliente_service,
                                         .venta_repo = ventas,
                                         .cliente_repo = clientes,
                                         .forma_pago_repo = formas_pago,
                                         .factura_repo = facturas,
                                         .mozo_repo = &mozos,
                                         .config = config,
                                         .reloj = &base.reloj()},
            u);
        // Stands in for the dialog's modal loop. durante_detalle is looked up at each opening, so
        // a test can change it after the controller has been built; when it is empty the detail
        // simply opens and closes.
        c->ejecutar_detalle = [this](DetalleVentaDialog& d) {
            detalles.push_back(d.windowTitle());
            if (durante_detalle) durante_detalle(d);
        };
        // Picks the row whose text starts with elegir_cliente and presses OK, reporting acceptance
        // as the real dialog would. If several rows match, the last one wins; if none does, the
        // current row is left as it was.
        c->ejecutar_selector_cliente = [this](SeleccionarClienteDialog& d) {
            for (int i = 0; i < d.lista()->count(); ++i)
                if (d.lista()->item(i)->text().startsWith(elegir_cliente)) d.lista()->setCurrentRow(i);
            QTest::mouseClick(d.boton_ok(), Qt::LeftButton);
            return d.result() == QDialog::Accepted;
        };
        return c;
    }

    // A sale of one yerba collected in cash at the open register, stored and committed.
    Venta vender(TipoComprobante tipo, const std::optional<Cliente>& cliente = std::nullopt,
                 std::optional<int64_t> mozo = std::nullopt) {
        // The 2 is the point of sale, which appears as the "00002-" prefix of the numbers in the
        // list.
        Venta v = venta_service.iniciar_venta(admin, *caja, 2, cliente, tipo);
        venta_service.agregar_item(v, yerba, Decimal("1.000"), admin);
        Venta guardada = venta_service.cobrar_efectivo(v, *caja, admin, Dinero("1210.00")).venta;
        if (mozo) {
            // The waiter is written straight to the stored row after collection, so the sale
            // itself goes through the same steps with or without one.
            ctx->preparar("UPDATE ventas SET mozo_id = ? WHERE id = ?").vincular_todos(*mozo, *guardada.id).ejecutar();
            ctx->commit();
        }
        // Read back from the data base so that the returned sale carries its final number and the
        // waiter set above.
        return *ventas.obtener_por_id(*guardada.id);
    }
    // Inserts a waiter directly in the table. The code hash is a dummy, so such a waiter is good
    // for listing and filtering but not for checking a code.
    int64_t mozo(const std::string& nombre, bool activo) {
        ctx->preparar("INSERT INTO mozos (nombre, codigo_hash, activo) VALUES (?, 'x', ?)")
            .vincular_todos(nombre, activo ? 1 : 0)
            .ejecutar();
        const int64_t id = ctx->ultimo_id();
        ctx->commit();
        return id;
    }
    // The identifier as the sale had it when it was read. After a conversion it still gives the
    // old ticket's identifier, which is what the messages are expected to quote.
    static QString ident(const Venta& v) { return identificador_comprobante(v.tipo_comprobante, v.punto_venta, v.numero); }

    // Joins the six columns (date, type, number, customer, status, total) of each row with " | ",
    // so a whole list can be compared in one expectation, order included.
    QStringList filas() const {
        QStringList r;
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) {
            QStringList celdas;
            for (int c = 0; c < 6; ++c) celdas << vista.tabla()->item(f, c)->text();
            r << celdas.join(" | ");
        }
        return r;
    }
    // The sale id is kept as user data of the first column's cell. Returns -1 when the sale is not
    // listed.
    int fila_de_id(int64_t id) const {
        for (int f = 0; f < vista.tabla()->rowCount(); ++f)
            if (vista.tabla()->item(f, 0)->data(Qt::UserRole).toLongLong() == id) return f;
        return -1;
    }
    // The signal is emitted on column 3 while the id sits in column 0, so the row is what
    // identifies the sale. A failed assertion here leaves only this helper, not the calling test.
    void doble_clic(int64_t id) {
        const int f = fila_de_id(id);
        ASSERT_GE(f, 0);
        emit vista.tabla()->cellDoubleClicked(f, 3);
    }
    // Right-clicks the sale's row and triggers the entry `entrada`.
    void menu(int64_t id, const QString& entrada) {
        // Replaces the menu's modal run and must be set before the request below is emitted. An
        // entry whose text does not match exactly triggers nothing, so the failure shows up later
        // as missing messages.
        vista.ejecutar_menu = [entrada](QMenu& m, const QPoint&) {
            for (QAction* a : m.actions())
                if (a->text() == entrada) a->trigger();
        };
        const int f = fila_de_id(id);
        ASSERT_GE(f, 0);
        // The position is the centre of the customer cell in viewport coordinates, the system in
        // which the table reports context menu requests.
        emit vista.tabla()->customContextMenuRequested(vista.tabla()->visualItemRect(vista.tabla()->item(f, 3)).center());
    }
    // Reads through a second context, so it sees only what was committed. The result looks like
    // "confirmada/ticket/<date>"; tests compare prefixes by length, 10 for "confirmada", 7 for
    // "anulada" and 17 for "confirmada/ticket".
    std::string estado(int64_t venta_id) const {
        auto otro = base.contexto();
        auto s = otro->preparar("SELECT estado || '/' || tipo_comprobante || '/' || fecha FROM ventas WHERE id = ?");
        s.vincular(1, venta_id);
        s.siguiente();
        return s.texto(0);
    }
    std::vector<QString> titulos() const {
        std::vector<QString> r;
        for (const auto& m : m_.guion.mostrados) r.push_back(m.titulo);
        return r;
    }

    // Declaration order is construction order and matters from here on: guion refers into m_, the
    // authority needs the folder, the fake agency needs the authority, and the services take the
    // repositories declared before them.
    MensajesGuionadosInstalados m_;
    MensajesGuionados& guion = m_.guion;
    pruebas::CarpetaTemporal carpeta;
    pruebas::AutoridadPrueba ca{carpeta.ruta()};
    pruebas::ArcaFalsa arca{ca};
    pruebas::WsfeFalso wsfe;
    std::shared_ptr<ArcaWsfeV1Client> wsfe_client;
    pruebas::ImpresoraGrabadora impresora;
    SqlFacturaRepository facturas{*ctx};
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    SqlMozoRepository mozos{*ctx, hasher};
    SqlStockMovimientoRepository movimientos_stock{*ctx};
    StockService stock_service{productos, movimientos_stock, autorizador, uow};
    AppConfig config;
    VentaService venta_service{dependencias_venta(stock_service, config)};
    ReporteService reporte_service{dependencias_reporte(facturas)};
    ClienteService cliente_service{clientes, uow, nullptr, autorizador};
    // Held by pointer because it needs wsfe_client, which exists only once the constructor body
    // has started the server. Declared after the client, it is destroyed before it.
    std::unique_ptr<FacturacionService> facturacion_service;
    std::optional<Caja> caja;
    Producto yerba;
    Cliente inscripto;
    VentasView vista;
    QStringList detalles;
    // Runs inside each opening of the detail, with the dialog still alive. It stays set until
    // replaced, so a lambda capturing locals of a loop must be assigned again in each pass.
    std::function<void(DetalleVentaDialog&)> durante_detalle;
    // Prefix of the customer the selector hook chooses; the default matches the registered
    // customer stored by the constructor.
    QString elegir_cliente = QStringLiteral("Distribuidora");
};

// Four sales cover the cases of the status column: a ticket with a waiter, an annulled ticket, an
// invoice with its CAE and one without. The filters are then narrowed one after another, each
// acting together with those already set.
TEST_F(VentasControllerTest, ListaFilasResumenYPanelYFiltraPorTipoEstadoYMozo) {
    const int64_t ana = mozo("Ana", true);
    // An inactive waiter must still be offered as a filter: the combo's four entries are the
    // unfiltered one, "Sin mozo", Ana and Luis.
    mozo("Luis", false);
    const Venta ticket = vender(TipoComprobante::TICKET, std::nullopt, ana);
    const Venta anulada = vender(TipoComprobante::TICKET);
    venta_service.anular_venta(anulada, "Error", admin, caja);
    const Venta autorizada = vender(TipoComprobante::FACTURA_A, inscripto);
    const auto factura = facturacion_service->emitir_comprobante(autorizada, inscripto, false);
    ASSERT_TRUE(factura);
    const Venta pendiente = vender(TipoComprobante::FACTURA_A, inscripto);
    auto c = controlador(admin);
    EXPECT_EQ(vista.tabla()->rowCount(), 0);  // nothing is searched when built
    EXPECT_EQ(vista.combo_mozo()->count(), 4);

    c->recargar();
    const QString fecha = "06/03/2026 12:00";
    const QString cf = "Consumidor Final";
    // All four sales share the same minute, and the last one made comes first. The authorised
    // invoice is listed under its fiscal number, while the one without CAE keeps the number of the
    // sale.
    EXPECT_EQ(filas(), (QStringList{
                           fecha + " | FCA | 00002-" + QStringLiteral("%1").arg(pendiente.numero, 8, 10, QChar('0')) +
                               " | Distribuidora Norte SRL | Confirmada · sin CAE | $ 1.210,00",
                           fecha + " | FCA | 00002-" + QStringLiteral("%1").arg(factura->numero, 8, 10, QChar('0')) +
                               " | Distribuidora Norte SRL | Confirmada | $ 1.210,00",
                           fecha + " | PSP | " + numero_comprobante(2, anulada.numero) + " | " + cf +
                               " | Anulada | $ 1.210,00",
                           fecha + " | PSP | " + numero_comprobante(2, ticket.numero) + " | " + cf +
                               " | Confirmada | $ 1.210,00",
                       }));
    // The total counts the annulled sale too, and says so: the panel counts confirmed sales only.
    EXPECT_EQ(vista.resumen()->text(), "4 ventas     Total: $ 4.840,00 (incluye 1 anulada: $ 1.210,00)");
    // Confirmed sales only, against an empty previous day.
    EXPECT_EQ(vista.tarjeta("dia", "cantidad").valor->text(), "3");
    // Three confirmed sales of 1.210,00 make 3.630,00, while the summary's 4.840,00 is four times
    // that amount because it includes the annulled one.
    EXPECT_EQ(vista.tarjeta("dia", "monto").valor->text(), "$ 3.630,00");
    EXPECT_EQ(vista.tarjeta("dia", "monto").comparacion->text(), "Día anterior: $ 0,00");
    // A previous day of 0,00 gives nothing to compare against, so the badge stays hidden.
    EXPECT_TRUE(vista.tarjeta("dia", "monto").insignia->isHidden());
    EXPECT_EQ(vista.tarjeta("semana", "promedio").comparacion->text(), "Semana anterior: $ 0,00");

    vista.combo_tipo()->setCurrentIndex(1);  // "Ticket": a filter change searches at once
    EXPECT_EQ(vista.tabla()->rowCount(), 2);
    vista.combo_estado()->setCurrentIndex(2);  // "Anulada"
    // The type filter is still on "Ticket": of its two rows only the annulled one passes both
    // filters, which makes the total and the annulled part equal.
    ASSERT_EQ(vista.tabla()->rowCount(), 1);
    EXPECT_EQ(vista.resumen()->text(), "1 venta     Total: $ 1.210,00 (incluye 1 anulada: $ 1.210,00)");
    // Only the status filter is lifted; the type stays on "Ticket" for the two waiter searches
    // that follow.
    vista.combo_estado()->setCurrentIndex(0);
    vista.combo_mozo()->setCurrentIndex(vista.combo_mozo()->findText("Ana"));
    EXPECT_EQ(filas().size(), 1);
    EXPECT_EQ(vista.tabla()->item(0, 0)->data(Qt::UserRole).toLongLong(), *ticket.id);
    vista.combo_mozo()->setCurrentIndex(1);  // "Sin mozo"
    // The two invoices have no waiter either, but the type filter keeps them out, which leaves the
    // annulled ticket as the first row.
    EXPECT_EQ(vista.tabla()->item(0, 0)->data(Qt::UserRole).toLongLong(), *anulada.id);

    vista.desde()->setDate(QDate(2026, 3, 7));
    vista.hasta()->setDate(QDate(2026, 3, 7));
    EXPECT_EQ(vista.tabla()->rowCount(), 1);  // a date waits for "Buscar"
    QTest::mouseClick(vista.boton_buscar(), Qt::LeftButton);
    EXPECT_EQ(vista.tabla()->rowCount(), 0);
    EXPECT_EQ(vista.resumen()->text(), "0 ventas     Total: $ 0,00");
    EXPECT_TRUE(guion.mostrados.empty());
}

// The administrator's controller fills the list first, so that a refused search has something to
// preserve. The second controller's reload must leave rows and summary untouched and show exactly
// one message.
TEST_F(VentasControllerTest, SinPermisoAvisaYDejaLaListaComoEstaba) {
    vender(TipoComprobante::TICKET);
    auto c = controlador(admin);
    c->recargar();
    // A new role with no permissions attached to it, so the refusal comes from the authorisation
    // check and not from an unknown user.
    ctx->preparar("INSERT INTO roles (nombre) VALUES ('Sin permisos')").ejecutar();
    ctx->commit();
    auto sin_permiso = controlador(usuario("nadie", "Sin permisos"));
    sin_permiso->recargar();
    EXPECT_EQ(vista.tabla()->rowCount(), 1);
    EXPECT_EQ(vista.resumen()->text(), "1 venta     Total: $ 1.210,00");
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "Sin permiso");
    EXPECT_FALSE(guion.mostrados[0].texto.isEmpty());
}

// Runs the annulment twice, with the register open and then closed, because the warning and the
// cash movement depend on it. Each pass first answers No, to show that nothing changes, and then
// Yes with a reason.
TEST_F(VentasControllerTest, AnularUnTicketPreguntaSegunLaCajaPideMotivoYBuscaOtraVez) {
    const struct {
        bool caja_abierta;
        const char* parrafo;
    } casos[] = {
        {true, "se registra un egreso por el monto cobrado en la caja abierta actual."},
        {false, "el importe cobrado NO se descuenta solo de ninguna caja"},
    };
    auto c = controlador(admin);
    for (const auto& caso : casos) {
        guion.mostrados.clear();
        const Venta v = vender(TipoComprobante::TICKET);
        // The register is closed only after the sale, since vender() collects at it. The
        // controller is not handed the fixture's register, so it has to find out through the
        // service whether one is open.
        if (!caso.caja_abierta) {
            ctx->preparar("UPDATE cajas SET estado = 'cerrada'").ejecutar();
            ctx->commit();
        }
        c->recargar();
        bool aceptado = false;
        durante_detalle = [&](DetalleVentaDialog& d) {
            EXPECT_FALSE(d.muestra_fiscal());
            QTest::mouseClick(d.boton_anular(), Qt::LeftButton);
            // The click returns once the scripted question and reason have been answered, so the
            // result can be read straight after it: accepted after an annulment, not after a No.
            aceptado = d.result() == QDialog::Accepted;
        };
        guion.responder_pregunta(false);  // No stops
        doble_clic(*v.id);
        EXPECT_EQ(estado(*v.id).substr(0, 10), "confirmada");
        guion.responder_pregunta(true);
        guion.responder_motivo("Error de carga", true);
        doble_clic(*v.id);

        // One message from the refused attempt, then question, reason and confirmation from the
        // second: 1 + 3 = 4. That is why the checks below start at index 1.
        ASSERT_EQ(guion.mostrados.size(), 4u);
        EXPECT_EQ(guion.mostrados[1].titulo, "Anular comprobante");
        EXPECT_TRUE(guion.mostrados[1].texto.startsWith("Vas a anular el comprobante " + ident(v) + ".\n\n"));
        EXPECT_TRUE(guion.mostrados[1].texto.contains(caso.parrafo)) << guion.mostrados[1].texto.toStdString();
        EXPECT_TRUE(guion.mostrados[1].texto.endsWith("\n\nEsta acción no se puede deshacer. ¿Continuar?"));
        EXPECT_EQ(guion.mostrados[2].tipo, Tipo::MOTIVO);
        EXPECT_EQ(guion.mostrados[2].texto, "Motivo de anulación de " + ident(v) + ":");
        EXPECT_EQ(guion.mostrados[3].titulo, "Comprobante anulado");
        EXPECT_EQ(guion.mostrados[3].texto, ident(v) + " anulado.");
        EXPECT_TRUE(aceptado);
        EXPECT_EQ(estado(*v.id).substr(0, 7), "anulada");
        EXPECT_EQ(ventas.obtener_por_id(*v.id)->motivo_anulacion, "Error de carga");
        // There is no reload between the annulment and this check, so the new status proves that
        // the controller searched again by itself.
        EXPECT_TRUE(vista.tabla()->item(fila_de_id(*v.id), 4)->text() == "Anulada");
    }
    // Counted over both passes: only the one with the open register records an outgoing movement.
    EXPECT_EQ(contar("SELECT count(*) FROM movimientos_caja WHERE tipo = 'egreso'"), 1);
}

// The conversion is stored before the CAE is requested, so a failing agency leaves an invoice
// without CAE rather than the old ticket. The first pass succeeds and the second fails; the order
// matters because the failure is never switched off.
TEST_F(VentasControllerTest, ConvertirUnTicketEnFacturaConExitoYConLaAgenciaFallando) {
    auto c = controlador(admin);
    for (const bool falla : {false, true}) {
        guion.mostrados.clear();
        const Venta v = vender(TipoComprobante::TICKET);
        c->recargar();
        if (falla) wsfe.fallar(pruebas::WsfeFalso::Falla::ERRORES);
        guion.responder_pregunta(true);
        menu(*v.id, "Convertir a factura...");

        // The customer selector is a hook and records no message, so only the confirmation and the
        // outcome are counted.
        ASSERT_EQ(guion.mostrados.size(), 2u);
        EXPECT_EQ(guion.mostrados[0].titulo, "Convertir a factura");
        EXPECT_EQ(guion.mostrados[0].texto, "Vas a convertir " + ident(v) +
                                                " en Factura A a nombre de Distribuidora Norte SRL\n\nEsto va a pedir el "
                                                "CAE ante ARCA y no se puede deshacer. ¿Continuar?");
        const auto f = facturas.obtener_por_venta_id(*v.id);
        // The sale keeps its id when converted, so the same id finds the row although its type,
        // customer and possibly its number have changed.
        const int fila = fila_de_id(*v.id);
        ASSERT_GE(fila, 0);
        EXPECT_EQ(vista.tabla()->item(fila, 1)->text(), "FCA");
        EXPECT_EQ(vista.tabla()->item(fila, 3)->text(), "Distribuidora Norte SRL");
        if (!falla) {
            ASSERT_TRUE(f);
            EXPECT_EQ(guion.mostrados[1].titulo, "Comprobante emitido");
            EXPECT_EQ(guion.mostrados[1].texto,
                      ident(v) + " se convirtió en Factura A a nombre de Distribuidora Norte SRL.");
            EXPECT_EQ(vista.tabla()->item(fila, 2)->text(), numero_comprobante(2, f->numero));
            EXPECT_EQ(vista.tabla()->item(fila, 4)->text(), "Confirmada");
        } else {
            EXPECT_FALSE(f);
            EXPECT_EQ(guion.mostrados[1].titulo, "Convertida: revisar comprobante");
            EXPECT_TRUE(guion.mostrados[1].texto.startsWith(
                ident(v) + " ya se convirtió en Factura A, pero no se pudo completar la emisión ante ARCA ni la "
                           "impresión: "));
            EXPECT_EQ(vista.tabla()->item(fila, 4)->text(), "Confirmada · sin CAE");
        }
    }
    // Only the successful pass printed; the failed one stopped before printing.
    EXPECT_EQ(impresora.tickets.size(), 1u);

    // The detail of the authorised one loads its fiscal summary, and reprints.
    const int64_t id = vista.tabla()->item(vista.tabla()->rowCount() - 1, 0)->data(Qt::UserRole).toLongLong();
    // The newest sale is listed first, so the last row is the one from the first, successful pass.
    ASSERT_TRUE(facturas.obtener_por_venta_id(id));
    durante_detalle = [&](DetalleVentaDialog& d) {
        ASSERT_TRUE(d.muestra_fiscal());
        EXPECT_TRUE(d.estado_fiscal()->text().startsWith("<b>Factura autorizada</b>")) << d.estado_fiscal()->text().toStdString();
        EXPECT_TRUE(d.boton_nota_debito()->isEnabled());
        QTest::mouseClick(d.boton_reimprimir(), Qt::LeftButton);
    };
    guion.mostrados.clear();
    doble_clic(id);
    // One ticket from the conversion plus one from the reprint.
    EXPECT_EQ(impresora.tickets.size(), 2u);
    EXPECT_TRUE(guion.mostrados.empty());
}

// Three refusals, each with one message: a sale that is already an invoice, an id that does not
// exist, and a customer who cannot receive an invoice.
TEST_F(VentasControllerTest, ConvertirRechazaLoQueNoSePuedeYElClienteSinFactura) {
    auto c = controlador(admin);
    const Venta factura = vender(TipoComprobante::FACTURA_A, inscripto);
    const Venta ticket = vender(TipoComprobante::TICKET);
    c->recargar();
    // Emitted directly on the view, so the controller's own checks are exercised whatever the menu
    // offers for that row.
    emit vista.solicitar_convertir_a_factura(*factura.id);
    emit vista.solicitar_convertir_a_factura(9999);
    elegir_cliente = "Eventual";
    // No answer is scripted, since an unsuitable customer is refused before the confirmation
    // question is reached.
    menu(*ticket.id, "Convertir a factura...");
    ASSERT_EQ(guion.mostrados.size(), 3u);
    EXPECT_EQ(guion.mostrados[0].titulo, "No se puede convertir");
    EXPECT_EQ(guion.mostrados[0].texto, "Solo se puede convertir a factura un comprobante Ticket ya confirmado.");
    EXPECT_EQ(guion.mostrados[1].titulo, "No encontrada");
    EXPECT_EQ(guion.mostrados[1].texto, "La venta 9999 no existe");
    EXPECT_EQ(guion.mostrados[2].texto,
              "Eventual (No fiscal) no puede recibir ninguna factura electrónica (falta CUIT/DNI, o la condición IVA "
              "no lo permite).");
    EXPECT_EQ(estado(*ticket.id).substr(0, 17), "confirmada/ticket");
}

// Three pending invoices, the second made impossible to issue. The list shows the newest first but
// they are issued oldest first, so a succeeds, b fails and d is never tried.
TEST_F(VentasControllerTest, LasPendientesSeEmitenEnOrdenYSeDetienenEnLaPrimeraFalla) {
    const Venta a = vender(TipoComprobante::FACTURA_A, inscripto);
    const Venta b = vender(TipoComprobante::FACTURA_A, inscripto);
    const Venta d = vender(TipoComprobante::FACTURA_A, inscripto);
    vender(TipoComprobante::TICKET);
    // The second can no longer receive its type: the service refuses it.
    ctx->preparar("UPDATE ventas SET cliente_id = NULL WHERE id = ?").vincular(1, *b.id).ejecutar();
    ctx->commit();
    auto c = controlador(admin);
    c->recargar();
    // Taken before the clock moves, to show later that issuing on another day does not rewrite the
    // sale's date.
    const std::string fecha_b = estado(*b.id);
    base.reloj().fijar(sys_days{2026y / March / 9} + 14h);

    guion.responder_pregunta(true);
    // The entry counts the pending invoices of the whole list, not just the clicked row; the
    // ticket is left out, hence 3.
    menu(*a.id, "Emitir todas las facturas pendientes del listado (3)...");
    ASSERT_EQ(guion.mostrados.size(), 2u);
    EXPECT_EQ(guion.mostrados[0].titulo, "Emitir factura pendiente");
    EXPECT_EQ(guion.mostrados[0].texto,
              "Vas a pedir el CAE ante ARCA para 3 facturas pendientes, con el cliente y los importes con que se cobró "
              "y la fecha de hoy. No se imprime: después podés reimprimirla desde el detalle.\n\n¿Continuar?");
    EXPECT_EQ(guion.mostrados[1].titulo, "Emitir factura pendiente");
    EXPECT_TRUE(guion.mostrados[1].texto.startsWith(
        QStringLiteral("Se emitieron 1 de 3. No se pudo emitir la venta %1: ").arg(*b.id)))
        << guion.mostrados[1].texto.toStdString();
    EXPECT_TRUE(facturas.obtener_por_venta_id(*a.id));
    EXPECT_FALSE(facturas.obtener_por_venta_id(*b.id));
    EXPECT_FALSE(facturas.obtener_por_venta_id(*d.id));
    // A single request reached the agency, the one for a: b was refused by the service before any
    // call, and the run stopped before d.
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 1);
    EXPECT_TRUE(impresora.tickets.empty());
    EXPECT_EQ(estado(*b.id), fecha_b);  // the stored sale keeps its date
    EXPECT_EQ(vista.tabla()->item(fila_de_id(*a.id), 4)->text(), "Confirmada");

    guion.mostrados.clear();
    guion.responder_pregunta(true);
    // The entry for the clicked row alone. It asks with the sale's identifier instead of a count,
    // and works after the interrupted run because d was left untouched.
    menu(*d.id, "Emitir factura pendiente (sin CAE)...");
    ASSERT_EQ(guion.mostrados.size(), 2u);
    EXPECT_TRUE(guion.mostrados[0].texto.startsWith("Vas a pedir el CAE ante ARCA para " + ident(d) + ", con"));
    EXPECT_EQ(guion.mostrados[1].texto, "Se emitieron 1 factura con su CAE.");
    EXPECT_TRUE(facturas.obtener_por_venta_id(*d.id));

    guion.mostrados.clear();
    // The first already has its invoice and the second does not exist; both are dropped before the
    // question, which would otherwise have been recorded.
    emit vista.solicitar_emitir_pendientes({*a.id, 9999});  // nothing left to issue: silent
    EXPECT_TRUE(guion.mostrados.empty());
}

// The three ways to a note (credit, debit, annulment) all go through ejecutar_nota, which here
// records the request and issues nothing. The available balance therefore stays at 1210.00 for all
// three.
TEST_F(VentasControllerTest, LasNotasDeUnaFacturaLlevanSuReferenciaYRecarganElResumenAlCerrar) {
    const Venta v = vender(TipoComprobante::FACTURA_A, inscripto);
    const auto f = facturacion_service->emitir_comprobante(v, inscripto, false);
    ASSERT_TRUE(f);
    const Venta sin_cae = vender(TipoComprobante::FACTURA_A, inscripto);
    auto c = controlador(admin);
    std::vector<PedidoNotaFiscal> pedidos;
    c->ejecutar_nota = [&](const PedidoNotaFiscal& p, QWidget* padre) {
        EXPECT_NE(qobject_cast<DetalleVentaDialog*>(padre), nullptr);
        pedidos.push_back(p);
        // The status line is wiped here: closing the note dialog loads the summary again.
        qobject_cast<DetalleVentaDialog*>(padre)->estado_fiscal()->clear();
    };
    c->recargar();
    QString estado_al_final;
    durante_detalle = [&](DetalleVentaDialog& d) {
        QTest::mouseClick(d.boton_nota_credito(), Qt::LeftButton);
        QTest::mouseClick(d.boton_nota_debito(), Qt::LeftButton);
        QTest::mouseClick(d.boton_anular(), Qt::LeftButton);
        // Read after the third note has closed: had the summary not been loaded again, the hook's
        // clear() would have left it empty.
        estado_al_final = d.estado_fiscal()->text();
    };
    doble_clic(*v.id);
    ASSERT_EQ(pedidos.size(), 3u);
    const QString referencia =
        "FCA " + numero_comprobante(2, f->numero) + " · Saldo disponible para NC: $ 1210.00";
    for (const PedidoNotaFiscal& p : pedidos) {
        EXPECT_FALSE(p.clave.empty());
        EXPECT_EQ(p.referencia, referencia);
        EXPECT_TRUE(p.ejecutor);
    }
    EXPECT_EQ(pedidos[0].clase, "credito");
    // An ordinary credit note leaves the amount open, whereas the annulment below fixes it at the
    // full balance.
    EXPECT_EQ(pedidos[0].importe_fijo, std::nullopt);
    EXPECT_EQ(pedidos[1].clase, "debito");
    EXPECT_EQ(pedidos[2].clase, "credito");
    EXPECT_EQ(pedidos[2].importe_fijo, Decimal("1210.00"));
    EXPECT_TRUE(estado_al_final.startsWith("<b>Factura autorizada</b>"));
    // Asking for the annulment does not touch the sale; no credit note was issued.
    EXPECT_EQ(estado(*v.id).substr(0, 10), "confirmada");
    EXPECT_TRUE(guion.mostrados.empty());

    // An invoice without CAE has no summary: its notes are refused with the service's message.
    pedidos.clear();
    durante_detalle = [&](DetalleVentaDialog& d) {
        EXPECT_FALSE(d.estado_fiscal()->text().isEmpty());
        EXPECT_FALSE(d.boton_nota_debito()->isEnabled());
        // The button is disabled and would swallow a click, so the signal is emitted directly to
        // reach the service's refusal.
        emit d.solicitar_nota("debito");
    };
    doble_clic(*sin_cae.id);
    EXPECT_TRUE(pedidos.empty());
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "No se pudo generar la nota");

    // Without a note dialog an invoice offers no note and no annulment.
    c->ejecutar_nota = nullptr;
    bool visto = false;
    durante_detalle = [&](DetalleVentaDialog& d) {
        // Without this flag the test would pass even if the detail never opened and none of the
        // checks in the hook ran.
        visto = true;
        EXPECT_FALSE(d.muestra_fiscal());
        // The button is not created at all in this case, so callers have to expect a null pointer
        // and not a hidden widget.
        EXPECT_EQ(d.boton_anular(), nullptr);
    };
    doble_clic(*v.id);
    EXPECT_TRUE(visto);
}

// Unlike the previous test, the hook really issues the note through the request's ejecutor, for
// 100.00 of the 1210.00 invoiced.
TEST_F(VentasControllerTest, UnaNotaEmitidaDesdeElDetalleSeListaYAbreSuDocumento) {
    const Venta v = vender(TipoComprobante::FACTURA_A, inscripto);
    ASSERT_TRUE(facturacion_service->emitir_comprobante(v, inscripto, false));
    auto c = controlador(admin);
    c->ejecutar_nota = [](const PedidoNotaFiscal& p, QWidget*) {
        p.ejecutor(p.clave, "100.00", "Devolución", "6f1c2a34-0000-4000-8000-000000000001");
    };
    std::vector<DocumentoFiscal> documentos;
    c->ejecutar_documento = [&](const DocumentoFiscal& d, QWidget*) { documentos.push_back(d); };
    c->recargar();
    QStringList notas;
    durante_detalle = [&](DetalleVentaDialog& d) {
        // When the click returns the note is issued and the summary loaded again, so the table and
        // the totals can be read in the same opening.
        QTest::mouseClick(d.boton_nota_credito(), Qt::LeftButton);
        for (int f = 0; f < d.tabla_notas()->rowCount(); ++f) notas << d.tabla_notas()->item(f, 0)->text();
        EXPECT_TRUE(d.estado_fiscal()->text().contains("NC autorizadas: $ 100,00")) << d.estado_fiscal()->text().toStdString();
        emit d.tabla_notas()->cellDoubleClicked(0, 0);
    };
    doble_clic(*v.id);
    EXPECT_EQ(notas, QStringList{"NCA 00000001"});
    ASSERT_EQ(documentos.size(), 1u);
    // In the agency's invoicing service, type 3 is credit note A, the "NCA" shown in the table.
    EXPECT_EQ(documentos[0].solicitud.FeCabReq.CbteTipo, 3);
    EXPECT_TRUE(guion.mostrados.empty());
}

// Leaves ejecutar_nota as the controller sets it, so the real note dialog opens. It must come up
// with the whole balance, not editable, and closing it must change nothing.
TEST_F(VentasControllerTest, AnularUnaFacturaAbreLaNotaDeCreditoPorTodoElSaldo) {
    const Venta v = vender(TipoComprobante::FACTURA_A, inscripto);
    const auto f = facturacion_service->emitir_comprobante(v, inscripto, false);
    ASSERT_TRUE(f);
    auto c = controlador(admin);
    c->recargar();
    QString titulo, importe;
    bool solo_lectura = false;
    QWidget* padre = nullptr;
    durante_detalle = [&](DetalleVentaDialog& d) {
        EXPECT_EQ(d.boton_anular()->text(), "Anular factura (NC)");
        // Queued before the click because the click blocks inside the note dialog's own event
        // loop; the timer fires there, reads the fields and closes the dialog. Queued afterwards,
        // it would never get the chance.
        QTimer::singleShot(0, [&] {
            auto* nota = qobject_cast<AjusteFiscalDialog*>(QApplication::activeModalWidget());
            // If another widget is on top, the captured values stay empty and the expectations at
            // the end fail.
            if (!nota) return;
            titulo = nota->windowTitle();
            importe = nota->campo_importe()->text();
            solo_lectura = nota->campo_importe()->isReadOnly();
            padre = nota->parentWidget();
            // Rejecting issues no note and lets the blocked click return.
            nota->reject();
        });
        QTest::mouseClick(d.boton_anular(), Qt::LeftButton);
        EXPECT_EQ(padre, &d);
        EXPECT_TRUE(d.estado_fiscal()->text().startsWith("<b>Factura autorizada</b>"));
    };
    doble_clic(*v.id);
    EXPECT_EQ(titulo, "Anular factura mediante nota de crédito");
    EXPECT_EQ(importe, "1210.00");
    EXPECT_TRUE(solo_lectura);
    EXPECT_EQ(estado(*v.id).substr(0, 10), "confirmada");
    EXPECT_TRUE(guion.mostrados.empty());
}

// Tests the free function that opens a detail without any controller. Its callback takes the place
// of the modal run, as the controller's hook does.
TEST_F(VentasControllerTest, ElDetalleSoloLecturaUsaElNumeroFiscalYNoOfreceReimprimir) {
    const Venta v = vender(TipoComprobante::FACTURA_A, inscripto);
    const auto f = facturacion_service->emitir_comprobante(v, inscripto, false);
    ASSERT_TRUE(f);
    QStringList vistos;
    abrir_detalle_venta_solo_lectura(*v.id, ventas, clientes, facturas, formas_pago, nullptr,
                                     [&](DetalleVentaDialog& d) {
                                         vistos << d.windowTitle();
                                         EXPECT_TRUE(d.boton_reimprimir()->isHidden());
                                         EXPECT_EQ(d.boton_anular(), nullptr);
                                         EXPECT_FALSE(d.muestra_fiscal());
                                     });
    EXPECT_EQ(vistos, QStringList{"FCA " + numero_comprobante(2, f->numero)});
    // For an unknown id the callback must not run: the list of titles stays at one and a message
    // is shown instead.
    abrir_detalle_venta_solo_lectura(9999, ventas, clientes, facturas, formas_pago, nullptr,
                                     [&](DetalleVentaDialog&) { vistos << "abierto"; });
    EXPECT_EQ(vistos.size(), 1);
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "No encontrada");
    EXPECT_EQ(guion.mostrados[0].texto, "La venta 9999 no existe");
}

}  // namespace
}  // namespace varnel
