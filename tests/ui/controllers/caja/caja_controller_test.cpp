/*
 * These tests work the cash register controller through its view and keyboard shortcuts, then
 * check the panel shown, the messages, the printed receipts and the stored rows. Services and
 * repositories come from the inherited fixture; the printer records what it is given, and message
 * boxes are answered from a script. Most of the flow is the life of a register: it is opened, its
 * notes are counted, it is closed or left pending approval, and the next one opens by itself. A
 * test normally prepares the database first and builds the controller afterwards, because the
 * controller shows the state it finds when it is created. Snapshots from confirmado(), taken
 * before and after an action, show that a refusal left nothing behind.
 */
#include "ui/controllers/caja/caja_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "services/caja_fixture.h"
#include "support/datos_catalogo.h"
#include "support/impresora_grabadora.h"
#include "support/mensajes_guionados.h"
#include "ui/views/caja/movimiento_caja_dialog.h"
#include "ui/widgets/campo_monto.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

// Seeded note ids.
constexpr int64_t B20000 = 1, B10000 = 2, B2000 = 3, B1000 = 4, B500 = 5;

class CajaControllerTest : public pruebas::CajaTest {
protected:
    CajaControllerTest() {
        // Maps a payment type to its seeded id, so that tests can name "efectivo" instead of
        // relying on numbers. If two methods shared a type, the later one would win.
        for (const auto& f : formas_pago.listar()) forma[f.tipo] = *f.id;
    }

    // Builds the controller on the fixture's single view and keeps it in c, so tests may ignore
    // the returned reference. A second call would destroy the first controller and leave that
    // reference dangling.
    CajaController& controlador(const Usuario& usuario) {
        c = std::make_unique<CajaController>(vista,
                                             DependenciasCaja{.caja_service = caja_service,
                                                              .arqueo_service = arqueo_service,
                                                              .venta_repo = ventas,
                                                              .forma_pago_repo = formas_pago,
                                                              .impresora = impresora,
                                                              .usuario_repo = usuarios,
                                                              .auditoria_repo = &auditoria,
                                                              .config = config,
                                                              .reloj = &base.reloj()},
                                             usuario, 3);
        // Replaces the modal difference question with a recorder. It reads aceptar_diferencia when
        // it is called, so a test can change the answer between two closes, whereas
        // diferencia_real is read only here and must be set before controlador runs.
        if (!diferencia_real) c->confirmar_diferencia = [this](const QString& texto, const QString& informativo) {
            preguntas_diferencia << texto + " / " + informativo;
            return aceptar_diferencia;
        };
        return *c;
    }

    // Types a quantity into a row's field as a cashier does: focus, digits, Tab.
    void teclear(int64_t denominacion, const char* cantidad) {
        QSpinBox* campo = vista.campo_cantidad(denominacion);
        campo->setFocus();
        // Selecting the current value makes the typed digits replace it instead of being added to
        // it.
        campo->selectAll();
        QTest::keyClicks(campo, cantidad);
        QTest::keyClick(campo, Qt::Key_Tab);
    }

    Producto producto(const char* precio) {
        // The counter gives each product a different code, so several sales in one test do not
        // collide.
        Producto p = pruebas::producto_nuevo("P" + std::to_string(++productos_creados), "Producto");
        p.precio_venta = Dinero(precio);
        p = productos.guardar(p);
        ctx->commit();
        return p;
    }

    // Saves a confirmed sale straight through the repository. No cash movement is registered, so
    // the sale shows up in the sales summary but does not raise the amount the count is compared
    // with. The payments are stored as given and are not checked here against the price.
    void vender(const Caja& caja, const char* precio, std::vector<Pago> pagos) {
        Venta v{.punto_venta = 1, .usuario_id = *admin.id, .caja_id = caja.id()};
        v.estado = EstadoVenta::CONFIRMADA;
        v.items = {VentaDetalle{.producto = producto(precio),
                                .cantidad = Decimal(1),
                                .precio_unitario = Dinero(precio),
                                .alicuota_iva = Decimal(21)}};
        v.pagos = std::move(pagos);
        ventas.guardar(v);
        ctx->commit();
    }

    Pago pago(const std::string& tipo, const char* monto) {
        // at() throws for a type that was not seeded, so a misspelt name stops the test instead of
        // producing a payment with id 0.
        return Pago{.forma_pago_id = forma.at(tipo), .monto = Dinero(monto)};
    }

    QString texto(const char* etiqueta) const { return vista.etiqueta(etiqueta)->text(); }
    // A cell without an item reads as an empty string, so a missing cell fails the comparison
    // instead of crashing the test.
    QString celda(QTableWidget* t, int f, int col) const { return t->item(f, col) ? t->item(f, col)->text() : QString(); }

    std::vector<MensajesGuionados::Mostrado>& mostrados() { return m.guion.mostrados; }

    MensajesGuionadosInstalados m;
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    pruebas::ImpresoraGrabadora impresora;
    CajaView vista;
    // Declared after the view, config and printer it is built with, so it is destroyed before
    // them.
    std::unique_ptr<CajaController> c;
    std::map<std::string, int64_t> forma;
    QStringList preguntas_diferencia;
    bool aceptar_diferencia = true;
    bool diferencia_real = false;
    int productos_creados = 0;
};

TEST_F(CajaControllerTest, F9ConMontoEnBlancoAbreConCeroYLosAtajosSoloActuanEnSuPanel) {
    auto& ctl = controlador(admin);
    // The spy is attached after construction, so it counts only changes made by the actions below,
    // not the initial load.
    QSignalSpy cambios(&ctl, &CajaController::caja_cambiada);
    EXPECT_EQ(vista.panel()->currentWidget(), vista.panel_cerrada());
    EXPECT_EQ(vista.subtitulo()->text(), "La caja está cerrada");

    ctl.atajo_cerrar_caja();  // no register: nothing
    vista.monto_inicial_input->setText("1,5");  // past the validator, as a paste could
    ctl.atajo_abrir_caja();
    // Exactly one message also proves that the close shortcut above was silent with no register
    // open.
    ASSERT_EQ(mostrados().size(), 1u);
    EXPECT_EQ(mostrados()[0].titulo, "Monto inválido");
    EXPECT_EQ(mostrados()[0].texto, "'1,5' no es un monto válido");
    EXPECT_FALSE(caja_service.obtener_caja_abierta());

    // A blank field is a valid opening and means zero, unlike the malformed text above.
    vista.monto_inicial_input->clear();
    ctl.atajo_abrir_caja();
    const auto abierta = caja_service.obtener_caja_abierta();
    ASSERT_TRUE(abierta);
    EXPECT_EQ(abierta->monto_inicial(), Dinero(0));
    EXPECT_EQ(vista.panel()->currentWidget(), vista.panel_abierta());
    EXPECT_EQ(texto("monto_inicial"), "$ 0,00");
    // One signal for the successful opening; the rejected "1,5" emitted none.
    ASSERT_EQ(cambios.size(), 1);
    EXPECT_EQ(ctl.caja()->id(), abierta->id());

    vista.monto_inicial_input->setText("500");
    ctl.atajo_abrir_caja();  // a register is shown: nothing
    EXPECT_EQ(caja_service.listar_cajas_recientes().size(), 1u);
    EXPECT_EQ(mostrados().size(), 1u);
}

TEST_F(CajaControllerTest, UnConteoTecleadoFilaPorFilaCierraSinDiferenciaYAbreLaSiguienteConLoContado) {
    // The opening amount equals the notes typed below: 20000 + 1000 + 500 = 21500, so the close
    // has no difference to ask about.
    caja_service.abrir_caja(Dinero("21500"), admin);
    controlador(admin);
    vista.show();
    // Keyboard focus and Tab order only work in a shown, active window, and the focus check below
    // depends on both.
    QApplication::setActiveWindow(&vista);
    teclear(B20000, "1");
    EXPECT_EQ(QApplication::focusWidget(), vista.campo_cantidad(B10000));  // Tab went to the next row
    teclear(B10000, "0");
    teclear(B2000, "0");
    teclear(B1000, "1");
    teclear(B500, "1");
    EXPECT_EQ(texto("total_efectivo"), "$ 21.500,00");
    EXPECT_EQ(texto("diferencia"), "$ 0,00");
    EXPECT_TRUE(vista.etiqueta("banner")->isHidden());

    c->atajo_cerrar_caja();
    EXPECT_TRUE(preguntas_diferencia.isEmpty());
    ASSERT_EQ(mostrados().size(), 1u);
    EXPECT_EQ(mostrados()[0].titulo, "Caja cerrada con éxito");
    EXPECT_EQ(mostrados()[0].texto,
              "La caja se cerró correctamente, sin diferencias en el arqueo.\n\n"
              "Se abrió una caja nueva con saldo inicial $ 21.500,00.");
    const auto cerrada = caja_service.obtener_por_id(1);
    EXPECT_EQ(cerrada->estado(), EstadoCaja::CERRADA);
    EXPECT_EQ(cerrada->monto_final_declarado(), Dinero("21500"));
    // Five rows were typed but three are stored: the zero counts for B10000 and B2000 leave no
    // detail row.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM arqueo_detalle WHERE caja_id = 1"), 3);
    const auto nueva = caja_service.obtener_caja_abierta();
    ASSERT_TRUE(nueva);
    // Without the automatic withdrawal, the counted cash stays in the drawer and becomes the
    // opening amount of the next register.
    EXPECT_EQ(nueva->monto_inicial(), Dinero("21500"));
    EXPECT_EQ(c->caja()->id(), nueva->id());
    // The count is cleared for the new register; otherwise the old notes would be taken as already
    // counted in it.
    EXPECT_TRUE(vista.conteo_arqueo().empty());
    ASSERT_EQ(impresora.orden, (std::vector<std::string>{"cierre"}));
    EXPECT_EQ(impresora.cierres[0].arqueo[0].cantidad, 1);
    EXPECT_FALSE(impresora.cierres[0].retiro_automatico);
}

TEST_F(CajaControllerTest, LaPreguntaDeDiferenciaCorregirNoGuardaNadaYAceptarDejaElCierrePendiente) {
    caja_service.abrir_caja(Dinero("1000"), admin);
    controlador(admin);
    // One 500 note against an opening of 1000 leaves the count 500 short.
    vista.campo_cantidad(B500)->setValue(1);
    const std::string antes = confirmado();

    aceptar_diferencia = false;
    vista.boton_cerrar()->click();
    ASSERT_EQ(preguntas_diferencia.size(), 1);
    EXPECT_EQ(preguntas_diferencia[0], "Vas a cerrar la caja con una diferencia en contra de $ 500,00. / "
                                       "¿Confirmás el cierre o preferís corregir el conteo?");
    // Choosing to correct must leave the stored data as it was and the typed count on screen, so
    // the cashier can go on from there.
    EXPECT_EQ(confirmado(), antes);
    EXPECT_EQ(vista.conteo_arqueo(), (ConteoArqueo{{B500, 1}}));
    EXPECT_TRUE(mostrados().empty());
    EXPECT_TRUE(impresora.orden.empty());

    // Now 20000 is counted against 1000, a surplus of 19000. Even with the question accepted, a
    // difference of this size goes to approval instead of closing the register.
    vista.campo_cantidad(B500)->setValue(0);
    vista.campo_cantidad(B20000)->setValue(1);
    aceptar_diferencia = true;
    vista.boton_cerrar()->click();
    ASSERT_EQ(preguntas_diferencia.size(), 2);
    EXPECT_TRUE(preguntas_diferencia[1].startsWith("Vas a cerrar la caja con una diferencia a favor de $ 19.000,00."));
    ASSERT_EQ(mostrados().size(), 1u);
    EXPECT_EQ(mostrados()[0].titulo, "Diferencia detectada");
    EXPECT_EQ(mostrados()[0].texto, "El cierre quedó pendiente de aprobación. Diferencia: $ 19.000,00");
    EXPECT_EQ(vista.panel()->currentWidget(), vista.panel_pendiente());
    EXPECT_FALSE(vista.boton_cerrar()->isEnabled());
    EXPECT_EQ(texto("pendiente"), "Declarado: $ 20.000,00   |   Sistema: $ 1.000,00   |   Diferencia: $ 19.000,00");
    EXPECT_EQ(c->caja()->estado(), EstadoCaja::PENDIENTE_APROBACION);
    EXPECT_FALSE(caja_service.obtener_caja_abierta());  // nothing opened before the approval
    EXPECT_EQ(vista.conteo_arqueo(), (ConteoArqueo{{B20000, 1}}));  // the count stays
    // Only the 20000 note is stored; the row set back to zero is not.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM arqueo_detalle"), 1);
    // The receipt comes out when the count is declared, although the close is still waiting for
    // approval.
    EXPECT_EQ(impresora.orden, (std::vector<std::string>{"cierre"}));

    // F12 on the pending panel runs the close again, which the service refuses.
    c->atajo_cerrar_caja();
    EXPECT_EQ(mostrados().back().titulo, "No se pudo cerrar la caja");
    EXPECT_EQ(mostrados().back().texto, "La caja ya está cerrada");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM arqueo_detalle"), 1);
}

TEST_F(CajaControllerTest, LaPreguntaDeDiferenciaEsUnAvisoConCorregirYAceptar) {
    caja_service.abrir_caja(Dinero("1000"), admin);
    // Has to be set before controlador, which otherwise installs the recorder and no message box
    // would appear.
    diferencia_real = true;
    controlador(admin);
    QString titulo, informativo;
    QStringList botones;
    // Queued before the click because the click blocks inside the modal box; the timer then fires
    // in the box's own event loop. The ASSERT inside returns only from the lambda, not from the
    // test.
    QTimer::singleShot(0, [&] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(caja, nullptr);
        titulo = caja->windowTitle();
        informativo = caja->informativeText();
        for (auto* b : caja->buttons()) botones << b->text();
        EXPECT_EQ(caja->defaultButton()->text(), "Aceptar");
        QTest::keyClick(caja, Qt::Key_Escape);
    });
    vista.boton_cerrar()->click();
    EXPECT_EQ(titulo, "Diferencia en el arqueo");
    EXPECT_EQ(informativo, "¿Confirmás el cierre o preferís corregir el conteo?");
    // Button order depends on the platform's layout, so the texts are sorted before they are
    // compared.
    botones.sort();
    EXPECT_EQ(botones, (QStringList{"Aceptar", "Corregir"}));
    EXPECT_EQ(caja_service.obtener_caja_abierta()->estado(), EstadoCaja::ABIERTA);  // Esc is "Corregir"
}

TEST_F(CajaControllerTest, LasMesasAbiertasDeOtraConexionPreguntanOBloqueanElCierre) {
    caja_service.abrir_caja(Dinero("0"), admin);
    controlador(admin);
    {
        // The waiters' server writes table orders on its own connection.
        auto otro = base.contexto();
        // These repositories belong to the second connection, so the orders are written outside
        // the fixture's own context and become visible to it through the commit at the end of the
        // block.
        SqlProductoRepository productos_otro(*otro);
        SqlVentaRepository ventas_otro(*otro, productos_otro);
        Producto p = productos_otro.guardar(pruebas::producto_nuevo("M1", "Milanesa"));
        const auto comanda = [&](int mesa, EstadoVenta estado, const char* precio, std::vector<Pago> pagos) {
            // The orders carry no register id, unlike the sales made by vender: they are tied to a
            // table and not yet to any register.
            Venta v{.punto_venta = 1, .usuario_id = *admin.id};
            v.estado = estado;
            v.mesa_numero = mesa;
            v.items = {VentaDetalle{.producto = p, .cantidad = Decimal(1), .precio_unitario = Dinero(precio),
                                    .alicuota_iva = Decimal(21)}};
            v.pagos = std::move(pagos);
            ventas_otro.guardar(v);
        };
        comanda(5, EstadoVenta::PARCIALMENTE_PAGADA, "3000", {pago("efectivo", "1000")});
        comanda(3, EstadoVenta::A_PAGAR, "1500", {});
        otro->commit();
    }
    // The heading adds full order totals, 3000 + 1500 = 4500, not what is still owed. Table 5 has
    // paid 1000 of 3000, hence the missing 2000. Tables are listed by number although 5 was saved
    // before 3.
    const QString resumen =
        "Hay 2 mesas abiertas por $ 4.500,00:\n\n"
        "• Mesa 3 — a pagar — $ 1.500,00\n"
        "• Mesa 5 — en pago, falta $ 2.000,00 — $ 3.000,00\n\n";
    const std::string antes = confirmado();

    c->avisar_mesas_abiertas_al_entrar();  // block off: no warning on entry
    EXPECT_TRUE(mostrados().empty());
    // The scripted answer has to be queued before the shortcut, which asks the question and takes
    // the answer at once.
    m.guion.responder_pregunta(false);
    c->atajo_cerrar_caja();
    ASSERT_EQ(mostrados().size(), 1u);
    EXPECT_EQ(mostrados()[0].tipo, Tipo::PREGUNTA);
    EXPECT_EQ(mostrados()[0].titulo, "Mesas abiertas");
    EXPECT_EQ(mostrados()[0].texto, resumen + "Esos cobros van a caer en la próxima caja. ¿Cerrar igual?");
    EXPECT_EQ(confirmado(), antes);

    // The controller shares this config object, so the switch takes effect on the next action
    // without building a new controller.
    config->mesas->bloquear_cierre_caja_con_mesas_abiertas = true;
    c->avisar_mesas_abiertas_al_entrar();
    ASSERT_EQ(mostrados().size(), 2u);
    EXPECT_EQ(mostrados()[1].tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(mostrados()[1].texto, resumen + "No vas a poder cerrar la caja hasta cobrarlas o anularlas.");
    // With blocking on, closing is refused with a plain message and not a question, so no further
    // answer is queued; the exhausted script at the end confirms it.
    c->atajo_cerrar_caja();
    ASSERT_EQ(mostrados().size(), 3u);
    EXPECT_EQ(mostrados()[2].texto, resumen + "Cobralas o anulalas antes de cerrar la caja.");
    EXPECT_EQ(confirmado(), antes);
    EXPECT_TRUE(preguntas_diferencia.isEmpty());
    EXPECT_TRUE(m.guion.guion_agotado());
}

TEST_F(CajaControllerTest, UnCierrePendienteSeVuelveAMostrarTrasRecargarYSeAprueba) {
    caja_service.abrir_caja(Dinero("1000"), admin);
    controlador(cajero);
    c->atajo_cerrar_caja();  // empty count: 1000 short, beyond the tolerance
    ASSERT_EQ(c->caja()->estado(), EstadoCaja::PENDIENTE_APROBACION);
    EXPECT_TRUE(preguntas_diferencia[0].startsWith("Vas a cerrar la caja con una diferencia en contra de $ 1.000,00."));
    // With no notes counted there are no detail rows, yet the close is still recorded as pending
    // with zero declared.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM arqueo_detalle"), 0);

    // A later reload, or a new window, finds it again.
    c->recargar();
    EXPECT_EQ(vista.panel()->currentWidget(), vista.panel_pendiente());
    // A second view and controller on the same data stand for a new window. It can only know about
    // the pending close from what is stored, not from the first controller's memory.
    CajaView otra_vista;
    CajaController otro(otra_vista,
                        DependenciasCaja{caja_service, arqueo_service, ventas, formas_pago, impresora, usuarios,
                                         &auditoria, config, &base.reloj()},
                        cajero, 3);
    EXPECT_EQ(otra_vista.panel()->currentWidget(), otra_vista.panel_pendiente());
    otro.atajo_abrir_caja();  // a register is shown: F9 opens nothing
    EXPECT_EQ(caja_service.listar_cajas_recientes().size(), 1u);

    // The cashier may not approve; without the supervisor's code it stays pending.
    mostrados().clear();
    vista.boton_aprobar()->click();
    ASSERT_EQ(mostrados().size(), 1u);
    EXPECT_EQ(mostrados()[0].titulo, "No se pudo aprobar el cierre");
    // The refused approval did ask for a supervisor, and for this permission in particular; with
    // none given, the state does not change.
    EXPECT_EQ(pedidos_supervisor, (std::vector<std::string>{"caja.cerrar_con_diferencia"}));
    EXPECT_EQ(caja_service.obtener_por_id(1)->estado(), EstadoCaja::PENDIENTE_APROBACION);

    supervisor_autoriza = true;
    mostrados().clear();
    // Typed while the close is pending, these two 500 notes must not count. The new register opens
    // with the 0 declared at the close, not with 1000.
    vista.campo_cantidad(B500)->setValue(2);
    vista.boton_aprobar()->click();
    ASSERT_EQ(mostrados().size(), 1u);
    EXPECT_EQ(mostrados()[0].titulo, "Cierre aprobado");
    EXPECT_EQ(mostrados()[0].texto, "La caja quedó cerrada. Se abrió una caja nueva con saldo inicial $ 0,00.");
    EXPECT_EQ(caja_service.obtener_por_id(1)->estado(), EstadoCaja::CERRADA);
    const auto nueva = caja_service.obtener_caja_abierta();
    ASSERT_TRUE(nueva);
    EXPECT_EQ(c->caja()->id(), nueva->id());
    EXPECT_EQ(vista.panel()->currentWidget(), vista.panel_abierta());
    EXPECT_TRUE(vista.conteo_arqueo().empty());  // the next register's count starts from zeros
    EXPECT_EQ(impresora.orden, (std::vector<std::string>{"cierre"}));  // nothing printed on approval
}

TEST_F(CajaControllerTest, AprobarMientrasOtraCajaEstaAbiertaNoAbreOtra) {
    caja_service.abrir_caja(Dinero("1000"), admin);
    controlador(admin);
    // The empty count is 1000 short, and the recorder accepts the question by default, so this
    // leaves the register pending.
    c->atajo_cerrar_caja();
    ASSERT_EQ(vista.panel()->currentWidget(), vista.panel_pendiente());
    // Opening is possible here because a pending register no longer counts as the open one.
    const Caja otra = caja_service.abrir_caja(Dinero("300"), admin);  // opened elsewhere meanwhile

    mostrados().clear();
    vista.boton_aprobar()->click();
    ASSERT_EQ(mostrados().size(), 1u);
    EXPECT_EQ(mostrados()[0].titulo, "Cierre aprobado");
    EXPECT_EQ(mostrados()[0].texto, "La caja quedó cerrada.");
    // The approved register and the one opened meanwhile make two; a third would mean that
    // approval had opened another on top. The controller moves to the register it finds open.
    EXPECT_EQ(caja_service.listar_cajas_recientes().size(), 2u);
    EXPECT_EQ(c->caja()->id(), otra.id());
    EXPECT_EQ(texto("monto_inicial"), "$ 300,00");
}

TEST_F(CajaControllerTest, UnaAperturaAutomaticaRechazadaMuestraLaCajaCerradaSinAnunciarOtra) {
    // Takes the permission to open registers away from the cashier's role. The register below is
    // therefore opened by the administrator, and only the automatic reopening fails.
    ctx->preparar("DELETE FROM rol_permisos WHERE rol_id = ? AND permiso_id = (SELECT id FROM permisos WHERE codigo = 'caja.abrir')")
        .vincular(1, cajero.rol_id)
        .ejecutar();
    ctx->commit();
    caja_service.abrir_caja(Dinero("500"), admin);
    controlador(cajero);
    QSignalSpy cambios(c.get(), &CajaController::caja_cambiada);
    vista.campo_cantidad(B500)->setValue(1);
    c->atajo_cerrar_caja();
    // Closing and reopening succeed or fail separately: the close stands and is announced without
    // mentioning a new register, then a second message explains the refused opening.
    ASSERT_EQ(mostrados().size(), 2u);
    EXPECT_EQ(mostrados()[0].titulo, "Caja cerrada con éxito");
    EXPECT_EQ(mostrados()[0].texto, "La caja se cerró correctamente, sin diferencias en el arqueo.");
    EXPECT_EQ(mostrados()[1].titulo, "No se pudo abrir la caja automáticamente");
    EXPECT_EQ(mostrados()[1].texto,
              "Tu usuario no tiene permiso para abrir caja.\n\nAbrila manualmente desde esta pantalla.");
    EXPECT_EQ(vista.panel()->currentWidget(), vista.panel_cerrada());
    EXPECT_FALSE(c->caja());
    // A single signal, carrying an empty value, tells listeners that no register is open; the
    // failed opening adds no signal of its own.
    ASSERT_EQ(cambios.size(), 1);
    EXPECT_FALSE(cambios[0][0].value<std::optional<Caja>>());
    EXPECT_EQ(caja_service.listar_cajas_recientes().size(), 1u);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM arqueo_detalle"), 1);
}

TEST_F(CajaControllerTest, ConRetiroAutomaticoElReciboDelRetiroSaleAntesQueElDelCierre) {
    config->apariencia->retiro_automatico_cierre_caja = true;
    caja_service.abrir_caja(Dinero("1000"), admin);
    controlador(admin);
    // The count matches the opening amount, so the close raises no question and the whole 1000 is
    // withdrawn. That is why the next register starts at 0 instead of carrying the cash over.
    vista.campo_cantidad(B1000)->setValue(1);
    c->atajo_cerrar_caja();
    // Both receipts are recorded in one list, which is what makes their relative order testable.
    ASSERT_EQ(impresora.orden, (std::vector<std::string>{"movimiento", "cierre"}));
    EXPECT_EQ(impresora.movimientos[0].movimiento.monto, Dinero("1000"));
    EXPECT_EQ(impresora.movimientos[0].movimiento.concepto, "Retiro automático de cierre de caja");
    EXPECT_EQ(impresora.movimientos[0].operador_nombre, admin.nombre_completo);
    EXPECT_EQ(impresora.cierres[0].retiro_automatico, Dinero("1000"));
    ASSERT_EQ(mostrados().size(), 1u);
    EXPECT_EQ(mostrados()[0].texto,
              "La caja se cerró correctamente, sin diferencias en el arqueo.\n\n"
              "Se abrió una caja nueva con saldo inicial $ 0,00.");
    EXPECT_EQ(caja_service.obtener_caja_abierta()->monto_inicial(), Dinero(0));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM arqueo_detalle WHERE caja_id = 1"), 1);
}

TEST_F(CajaControllerTest, ElResumenReparteLosPagosPorTipoYUnRefrescoConservaElConteo) {
    const Caja caja = caja_service.abrir_caja(Dinero("1000"), admin);
    // One sale paid half in cash and half by card. It counts as one sale in both tiles, so the
    // tile counts add up to three while the total says two sales. The percentages are shares of
    // the amount: 2000 / 5000 = 40% and 1000 / 5000 = 20%.
    vender(caja, "4000", {pago("efectivo", "2000"), pago("tarjeta", "2000")});
    vender(caja, "1000", {pago("transferencia", "1000")});
    controlador(admin);
    EXPECT_EQ(texto("venta_total"), "$ 5.000,00");
    EXPECT_EQ(texto("cantidad_ventas"), "Cantidad de ventas: 2");
    const auto tile = [&](const char* bucket) {
        // The detail button's parent is the whole tile, so its non-empty labels give the full text
        // the cashier sees.
        QWidget* t = vista.boton_ver_detalle(bucket)->parentWidget();
        QStringList textos;
        for (auto* l : t->findChildren<QLabel*>()) if (!l->text().isEmpty()) textos << l->text();
        return textos.join(" ; ");
    };
    EXPECT_EQ(tile("efectivo"), "Efectivo ; $ 2.000,00 ; 40,00% | 1 ventas");
    EXPECT_EQ(tile("tarjetas"), "Tarjetas ; $ 2.000,00 ; 40,00% | 1 ventas");
    EXPECT_EQ(tile("transferencias"), "Transferencias ; $ 1.000,00 ; 20,00% | 1 ventas");
    EXPECT_EQ(tile("otros"), "QR / Otros ; $ 0,00 ; 0,00% | 0 ventas");
    EXPECT_EQ(c->ventas_por_bucket().at("efectivo").size(), 1u);
    EXPECT_EQ(vista.boton_pildora()->text().left(5), "Hoy, ");

    vista.campo_cantidad(B1000)->setValue(3);
    // Three 1000 notes minus the expected 1000 give +2000. The cash sale above does not enter the
    // sum because vender registers no movement.
    EXPECT_EQ(texto("diferencia"), "+ $ 2.000,00");
    Caja viva = *caja_service.obtener_caja_abierta();
    // This movement does raise the expected cash, to 1500, so the same count of 3000 now leaves
    // +1500.
    caja_service.registrar_movimiento(viva, TipoMovimientoCaja::VENTA, Dinero("500"), "Venta", admin);
    ctx->commit();
    c->recargar();  // after a sale: the typed count stays, the difference follows
    EXPECT_EQ(vista.conteo_arqueo(), (ConteoArqueo{{B1000, 3}}));
    EXPECT_EQ(texto("diferencia"), "+ $ 1.500,00");
    EXPECT_EQ(vista.tabla_movimientos()->rowCount(), 0);  // sales are not listed
}

TEST_F(CajaControllerTest, MovimientoManualYSuAnulacionDesdeLosDialogos) {
    caja_service.abrir_caja(Dinero("1000"), admin);
    controlador(admin);
    std::function<void(MovimientoCajaDialog&)> llenar;
    // Stands in for running the dialog modally. While llenar is empty it returns false, as a
    // cancelled dialog would; once assigned, it fills the fields and presses the real button, so
    // the dialog's own validation still runs.
    c->ejecutar_movimiento = [&](MovimientoCajaDialog& d) {
        if (!llenar) return false;
        llenar(d);
        d.boton_registrar()->click();
        return d.result() == QDialog::Accepted;
    };
    vista.boton_agregar_movimiento()->click();  // cancelled: nothing
    EXPECT_EQ(vista.tabla_movimientos()->rowCount(), 0);

    llenar = [](MovimientoCajaDialog& d) {
        d.tipo_combo()->setCurrentIndex(1);
        d.monto_input()->establecer_valor(Decimal("1500.5"));
        // The surrounding spaces are dropped before storing, as the table cell checked below
        // shows.
        d.motivo_input()->setText("  Pago a proveedor  ");
    };
    vista.boton_agregar_movimiento()->click();
    EXPECT_TRUE(mostrados().empty());
    auto* tabla = vista.tabla_movimientos();
    ASSERT_EQ(tabla->rowCount(), 1);
    EXPECT_EQ(celda(tabla, 0, 1), "↓ Egreso");
    EXPECT_EQ(celda(tabla, 0, 2), "Pago a proveedor");
    EXPECT_EQ(celda(tabla, 0, 3), "$ 1.500,50");
    EXPECT_EQ(texto("total_egresos"), "Total egresos: $ 1.500,50");
    // 1000 - 1500.50 = -500.50: an expense larger than the cash is accepted and shown with a minus
    // sign.
    EXPECT_EQ(texto("total_teorico"), "$ -500,50");
    // Voiding needs a selected row, so the button stays disabled until setCurrentCell below.
    EXPECT_FALSE(vista.boton_anular_movimiento()->isEnabled());

    tabla->setCurrentCell(0, 0);
    m.guion.responder_motivo("  cargado de más ", true);
    vista.boton_anular_movimiento()->click();
    ASSERT_EQ(mostrados().size(), 2u);
    EXPECT_EQ(mostrados()[0].tipo, Tipo::MOTIVO);
    EXPECT_EQ(mostrados()[0].titulo, "Anular movimiento");
    EXPECT_EQ(mostrados()[0].texto, "Motivo de la anulación:");
    EXPECT_EQ(mostrados()[1].titulo, "Movimiento anulado");
    EXPECT_EQ(mostrados()[1].texto, "Se registró el asiento de reversión.");
    // Voiding removes nothing: it adds an opposite entry, listed first, and the expected total
    // returns to 1000 because the two cancel out.
    ASSERT_EQ(tabla->rowCount(), 2);
    EXPECT_EQ(celda(tabla, 0, 1), "↑ Ingreso");
    EXPECT_EQ(texto("total_teorico"), "$ 1.000,00");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM auditoria WHERE accion = 'anular_movimiento_caja'"), 1);

    // Voiding the reversal again is the service's refusal, shown with the action's title.
    tabla->setCurrentCell(1, 0);
    m.guion.responder_motivo("otra vez", true);
    const std::string antes = confirmado();
    vista.boton_anular_movimiento()->click();
    EXPECT_EQ(mostrados().back().titulo, "No se pudo anular el movimiento");
    EXPECT_EQ(confirmado(), antes);
}

TEST_F(CajaControllerTest, UnMovimientoRechazadoSeInformaConElTituloDeLaAccion) {
    caja_service.abrir_caja(Dinero("1000"), admin);
    controlador(cajero);
    // The dialog accepts this data; the refusal comes later, when the movement is registered for a
    // user without the permission.
    c->ejecutar_movimiento = [](MovimientoCajaDialog& d) {
        d.monto_input()->establecer_valor(Decimal("100"));
        d.motivo_input()->setText("Cambio");
        d.boton_registrar()->click();
        return d.result() == QDialog::Accepted;
    };
    const std::string antes = confirmado();
    vista.boton_agregar_movimiento()->click();
    ASSERT_EQ(mostrados().size(), 1u);
    EXPECT_EQ(mostrados()[0].titulo, "No se pudo registrar el movimiento");
    EXPECT_EQ(mostrados()[0].texto, "Tu usuario no tiene permiso para registrar ingresos/egresos manuales de caja.");
    EXPECT_EQ(confirmado(), antes);
}

// Amounts typed into the opening and into a manual movement: past the money column, negative,
// in another form; each refused with its message and nothing stored.
TEST_F(CajaControllerTest, MontosQueLaColumnaNoGuardaONegativosSeRechazanConSuMensaje) {
    controlador(admin);
    const std::string MAXIMO = "El monto supera el máximo de $ 9.999.999.999,99";
    // The title tells where an amount fails. "-5" is read as a number and refused by the opening
    // itself, so it carries that action's title; the others are stopped while the text is being
    // read. 10000000000 is one cent above the maximum.
    const struct {
        const char* texto;
        const char* titulo;
        std::string mensaje;
    } aperturas[] = {
        {"999999999999999.99", "Monto inválido", MAXIMO},
        {"99999999999999999999999999999999999999", "Monto inválido", MAXIMO},
        {"10000000000", "Monto inválido", MAXIMO},
        {"-5", "No se pudo abrir la caja", "El monto inicial no puede ser negativo"},
        {"1e3", "Monto inválido", "'1e3' no es un monto válido"},
    };
    for (const auto& a : aperturas) {
        SCOPED_TRACE(a.texto);
        // Messages build up across rounds, so they are cleared to let each case expect exactly
        // one.
        mostrados().clear();
        vista.monto_inicial_input->setText(a.texto);
        c->atajo_abrir_caja();
        ASSERT_EQ(mostrados().size(), 1u);
        EXPECT_EQ(mostrados()[0].titulo, a.titulo);
        EXPECT_EQ(mostrados()[0].texto.toStdString(), a.mensaje);
        EXPECT_FALSE(caja_service.obtener_caja_abierta());
    }
    // The exact maximum is accepted, which fixes the limit as inclusive.
    vista.monto_inicial_input->setText("9999999999.99");
    c->atajo_abrir_caja();
    ASSERT_TRUE(c->caja());
    EXPECT_EQ(c->caja()->monto_inicial(), Dinero("9999999999.99"));

    mostrados().clear();
    c->ejecutar_movimiento = [](MovimientoCajaDialog& d) {
        // Set by code, the value skips the checks made while typing, so the limit has to hold
        // again when the movement is registered.
        d.monto_input()->establecer_valor(Decimal("99999999999999999999"));  // past the field's validator
        d.motivo_input()->setText("Cambio");
        d.boton_registrar()->click();
        return d.result() == QDialog::Accepted;
    };
    const std::string antes = confirmado();
    vista.boton_agregar_movimiento()->click();
    EXPECT_EQ(confirmado(), antes);
    ASSERT_EQ(mostrados().size(), 1u);
    EXPECT_EQ(mostrados()[0].titulo, "Monto inválido");
    EXPECT_EQ(mostrados()[0].texto.toStdString(), MAXIMO);
}

// After the signed-in user is renamed, the summary and the next closing receipt carry the new name.
TEST_F(CajaControllerTest, ElUsuarioRenombradoFirmaElResumenYElProximoCierre) {
    caja_service.abrir_caja(Dinero("0"), admin);
    controlador(admin);
    // A copy of the same user with only the name changed, handed to the running controller without
    // rebuilding it.
    Usuario renombrado = admin;
    renombrado.nombre_completo = "Marta Ríos";
    c->establecer_usuario(renombrado);
    EXPECT_TRUE(vista.subtitulo()->text().startsWith("Operador: Marta Ríos"));
    // Opened with 0 and nothing counted, the register closes without a difference, so the receipt
    // is printed straight away.
    c->atajo_cerrar_caja();
    ASSERT_EQ(impresora.cierres.size(), 1u);
    EXPECT_EQ(impresora.cierres[0].operador_nombre, "Marta Ríos");
}

TEST_F(CajaControllerTest, ElHistorialListaLasCajasConSuEstadoYDetalle) {
    // Closed through the service before the controller exists, so the history has to come from
    // stored data. The newest register is listed first.
    Caja primera = caja_service.abrir_caja(Dinero("1000"), admin);
    caja_service.cerrar_caja(primera, Dinero("1000"), admin);
    caja_service.abrir_caja(Dinero("1000"), admin);
    controlador(admin);
    QComboBox* cajas = vista.historial_cajas();
    ASSERT_EQ(cajas->count(), 2);
    EXPECT_TRUE(cajas->itemText(0).startsWith("Caja #2 — "));
    EXPECT_TRUE(cajas->itemText(0).endsWith(" — Abierta"));
    EXPECT_TRUE(cajas->itemText(1).endsWith(" — Cerrada"));
    // An open register has no final figures yet, so only the opening amount appears; the closed
    // one below shows all four.
    EXPECT_EQ(vista.historial_resumen()->text(), "Monto inicial: $ 1.000,00");
    cajas->setCurrentIndex(1);
    EXPECT_EQ(vista.historial_resumen()->text(),
              "Monto inicial: $ 1.000,00  |  Monto final declarado: $ 1.000,00  |  Monto final sistema: $ 1.000,00  |  "
              "Diferencia: $ 0,00");
    EXPECT_TRUE(texto("cierre_anterior").startsWith("Cierre anterior: "));

    // Reprinting follows the register selected in the history, number 1, and not the open one,
    // number 2.
    vista.boton_reimprimir()->click();
    ASSERT_EQ(impresora.cierres.size(), 1u);
    EXPECT_EQ(impresora.cierres[0].caja.id(), 1);
}

}  // namespace
}  // namespace varnel
