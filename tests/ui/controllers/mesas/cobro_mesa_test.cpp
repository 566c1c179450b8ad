/*
 * Charges, splits, closes, reopens and annuls restaurant tables through the controller, then
 * checks the boxes shown, the view, the recorded prints and the stored rows. A test calls abrir(),
 * loads an order with cargar(), sets a dialog hook and queues the answers to the coming questions
 * before it triggers the action. The hooks receive the real dialog, fill it in and return whether
 * it was accepted, and the controller carries on from there. Recorders keep what they gathered, so
 * tests clear them or compare with an earlier count. A café costs 250.00, so "2*café" makes
 * 500.00.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "ui/controllers/mesas/mesas_controller_fixture.h"
#include "ui/views/mesas/dividir_cuenta_dialog.h"

namespace varnel {
namespace {

using pruebas::MesasControllerTest;

// Charging a table on the salon screen with the real table, sale and invoicing services: the
// payment dialogs are driven through the controller's hooks, boxes and inputs are scripted.
class CobroMesaTest : public MesasControllerTest {
protected:
    // Every test starts with the register open, because charging needs one; the case about a
    // closed register closes it itself.
    CobroMesaTest() {
        torta = producto("T1", "Torta", "100.00");
        abrir_caja();
    }

    // Opens the table in the editor and loads the products typed ("2*café").
    void cargar(int mesa, std::initializer_list<const char*> busquedas) {
        // Emits the view's own signals, so the order is loaded through the controller's handlers
        // and the table stays open in the editor. The tests call abrir() before this.
        emit vista.mesa_abierta(mesa);
        for (const char* b : busquedas) emit vista.buscar_producto(QString::fromUtf8(b));
    }
    // The payment dialog answers one line of the method and amount.
    void cobro_con(const QString& forma, const QString& monto, std::function<void()> durante = {}) {
        // The hook copies its arguments because it runs later, when the controller opens the
        // dialog. An untouched montos_cobro therefore means that no dialog was opened.
        controlador->ejecutar_cobro = [this, forma, monto, durante](CobroDialog& d) {
            // Recorded before paying: this is the amount the controller asks for, which after a
            // partial payment is the balance and not the whole total.
            montos_cobro.push_back(d.total_actual());
            pagar(d, forma, monto);
            // Runs with the payment already typed but the dialog not yet accepted, so a test can
            // change the register or the order in between. An empty function is skipped, since
            // calling one would throw.
            if (durante) durante();
            return true;
        };
    }
    // This helper and the next two hand con() a pointer to one section of the configuration and a
    // lambda that changes a single field of it.
    void facturar(bool si) { con(&AppConfig::facturacion, [si](FacturacionConfig& f) { f.habilitada = si; }); }
    void modo_impresion(const char* modo) { con(&AppConfig::ticket, [modo](TicketConfig& t) { t.modo_impresion = modo; }); }
    void ver_vuelto(bool si) { con(&AppConfig::apariencia, [si](AparienciaConfig& a) { a.ver_ventana_vuelto = si; }); }
    // The highest id is the latest sale, which matters when a table has had several. The table
    // must have at least one sale, because front() needs a row.
    std::string id_ultima_venta(int mesa) const {
        return filas("SELECT id FROM ventas WHERE mesa_numero = " + std::to_string(mesa) + " ORDER BY id DESC LIMIT 1")
            .front();
    }
    // Builds the expected warning in the "title|text" form of cajas(). The text carries the id of
    // the sale, so this can only be called once the sale is stored.
    std::string revisar(int mesa, const std::string& error) const {
        return "Mesa cobrada: revisar comprobante|La venta " + id_ultima_venta(mesa) +
               " ya fue cobrada. No vuelvas a cobrarla. No se pudo completar la emisión o impresión del comprobante: " +
               error;
    }

    Producto torta;
    // Grows by one for each payment dialog opened; a test that loops over cases has to clear it.
    std::vector<Dinero> montos_cobro;
    std::vector<std::string> vueltos;  // "titulo|vuelto|total"
};

// F12 charges the whole table: the sale is confirmed and the table freed in every case, the
// voucher follows the printing mode, and a voucher the agency could not authorise leaves the
// sale charged with the warning not to charge it again.
TEST_F(CobroMesaTest, CobroCompletoYComprobante) {
    // One charge of 500.00 with its settings, the answers queued for it and what it must leave
    // behind. pedidos_arca counts requests, whether or not they were authorised.
    struct Caso {
        const char* nombre;
        bool facturar;
        bool arca_falla;
        const char* modo;
        const char* forma;
        std::vector<bool> respuestas;
        std::vector<std::string> cajas;  // "{revisar}" stands for the voucher warning
        std::size_t tickets;
        int pedidos_arca;
    };
    // The cash rows expect no closing box, while the card rows end with "Cobro registrado.". The
    // third row shows that the invoice is requested even when nothing is printed, and the fourth
    // that a failed authorisation prints no ticket although the mode is "siempre".
    const std::vector<Caso> casos = {
        {"ticket siempre, efectivo", false, false, "siempre", "Efectivo", {}, {}, 1, 0},
        {"preguntar y no, tarjeta", false, false, "preguntar", "Tarjeta", {false},
         {"Imprimir ticket|¿Querés imprimir el ticket de la mesa?", "Mesa cobrada|Cobro registrado."}, 0, 0},
        {"factura sin imprimir", true, false, "no_imprimir", "Efectivo", {}, {}, 0, 1},
        {"factura que ARCA no autoriza", true, true, "siempre", "Tarjeta", {}, {"{revisar}", "Mesa cobrada|Cobro registrado."},
         0, 1},
    };
    abrir();
    // Each case uses the next table, so ultima_venta() and the checks on a freed table cannot pick
    // up the sale of the case before.
    int mesa = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        facturar(c.facturar);
        modo_impresion(c.modo);
        arca.falla = c.arca_falla;
        // The invoicing double, the ticket printer and the script are shared by all the cases, so
        // their records are emptied before each one.
        arca.pedidos = 0;
        ticketera.tickets.clear();
        guion.mostrados.clear();
        for (bool r : c.respuestas) guion.responder_pregunta(r);
        // The count of announced charges runs on through the loop, so each case checks that it
        // rose by exactly one.
        const int antes = cobradas;

        cargar(mesa, {"2*café"});
        cobro_con(QString::fromUtf8(c.forma), "500");
        controlador->confirmar_cobro();

        std::vector<std::string> esperadas;
        // The marker is replaced only now, after the charge, because the warning names the id of
        // the sale just made.
        for (const std::string& t : c.cajas) esperadas.push_back(t == "{revisar}" ? revisar(mesa, "ARCA no respondió") : t);
        EXPECT_EQ(cajas(), esperadas);
        EXPECT_EQ(ultima_venta(mesa), "confirmada 500.00");
        EXPECT_FALSE(servicio.obtener(mesa));
        EXPECT_TRUE(vista.esta_en_salon());
        EXPECT_FALSE(controlador->mesa_actual());
        EXPECT_EQ(cobradas, antes + 1);
        EXPECT_EQ(ticketera.tickets.size(), c.tickets);
        EXPECT_EQ(arca.pedidos, c.pedidos_arca);
        EXPECT_FALSE(controlador->promos().contains(mesa));
        ++mesa;
    }
    // No answer may be left over: the "preguntar" case must really have asked its question.
    EXPECT_TRUE(guion.guion_agotado());
    // Two cases asked for an invoice and one of them failed, so a single authorised invoice is
    // stored.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM facturas WHERE estado LIKE 'autorizada%'"), std::vector<std::string>{"1"});
}

// A failure after the charge committed, from the button's signal, stays inside the flow: it is
// shown as the voucher warning, the map is rebuilt and the charge is announced.
TEST_F(CobroMesaTest, UnaFallaTrasElCobroNoEscapaDelBucleDeEventos) {
    ver_vuelto(true);
    modo_impresion("siempre");
    abrir();
    // Paying 600 for an order of 500 leaves change to show, which brings the flow to this hook.
    // Its exception stands for any failure that comes after the sale has been committed.
    controlador->mostrar_vuelto_mesa = [](const QString&, const Dinero&, const std::optional<Dinero>&) {
        throw std::runtime_error("pantalla rota");
    };
    cargar(4, {"2*café"});
    cobro_con("Efectivo", "600");
    vista.show();
    // A real click sends the charge through Qt's signal delivery, where an escaping exception must
    // not travel; calling confirmar_cobro() directly would not cover that path.
    QTest::mouseClick(vista.pagina_comanda()->boton_cobrar(), Qt::LeftButton);

    // The text of the exception ends up as the last part of the warning.
    EXPECT_EQ(cajas(), std::vector<std::string>{revisar(4, "pantalla rota")});
    EXPECT_EQ(ultima_venta(4), "confirmada 500.00");
    // A single movement of 500.00 is stored, the price of the sale, and not the 600 handed over.
    EXPECT_EQ(filas("SELECT printf('%.2f', monto) FROM movimientos_caja WHERE venta_id IS NOT NULL"),
              std::vector<std::string>{"500.00"});
    EXPECT_TRUE(vista.esta_en_salon());
    EXPECT_EQ(cobradas, 1);
    EXPECT_TRUE(ticketera.tickets.empty()) << "the voucher step was not reached";
}

// Refused charges show their box and leave the table and every stored record as they were;
// without an announced register no dialog opens.
TEST_F(CobroMesaTest, CobrosRechazadosDejanLaMesaComoEstaba) {
    // The limit of 100 lies below the order of 500.00, so charging it to the client's account has
    // to be refused.
    const Cliente limitado = escritorio.clientes.guardar(Cliente{.razon_social = "Bar Sur", .limite_credito = Decimal(100)});
    ctx->commit();
    struct Caso {
        const char* nombre;
        bool anunciar_caja;
        QString forma;
        std::function<void()> durante;  // while the dialog is open
        std::string caja;
    };
    abrir();
    // Declared before the cases because their lambdas capture it by reference. A lambda that
    // changes the data itself takes the snapshot again, so the final comparison sees only what the
    // refused charge did.
    std::string antes;
    const std::vector<Caso> casos = {
        {"sin caja anunciada", false, "Efectivo", {}, "Sin caja abierta|Abrí la caja (módulo Caja) para poder cobrar la mesa."},
        {"caja cerrada durante el diálogo", true, "Efectivo",
         [&] {
             // The register is closed with exactly the amount it expects, while the controller
             // still holds the one announced to it before the dialog opened.
             Caja abierta = *escritorio.caja.obtener_caja_abierta();
             escritorio.caja.cerrar_caja(abierta, abierta.calcular_monto_esperado(), admin);
             antes = registros();
         },
         "Sin caja abierta|No hay una caja abierta para cobrar la mesa"},
        {"un teléfono suma un ítem", true, "Efectivo",
         [&] {
             // The extra item goes in through a second service stack, as from another device. The
             // payment of 500 typed for the old total is then too small.
             pila().service.agregar_item(1, medialuna, Decimal(1), admin);
             antes = registros();
         },
         "No se pudo cobrar|La suma de los pagos es menor al total de la venta"},
        {"supera el límite de crédito", true, "Cuenta Corriente", {},
         "No se pudo cobrar|La venta supera el límite de crédito de Bar Sur (límite $ 100,00, quedaría en $ 500,00)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // An earlier case closes the register, so it is opened again where needed.
        if (!escritorio.caja.obtener_caja_abierta()) abrir_caja();
        // In the first case the register is open in the service but not announced to the
        // controller, which shows that the controller goes by what it was told.
        controlador->set_caja(c.anunciar_caja ? caja : std::nullopt);
        // A refused charge leaves the order on table 1. Without annulling it, the next case would
        // add its two cafés to the old ones and the total would no longer be 500.00.
        if (servicio.obtener(1)) servicio.anular_comanda(1, "9999", admin);
        cargar(1, {"2*café"});
        if (c.forma == "Cuenta Corriente") servicio.set_cliente(1, limitado.id);
        guion.mostrados.clear();
        montos_cobro.clear();
        cobro_con(c.forma, "500", c.durante);
        // Taken after the order is loaded and just before the charge, so loading does not count as
        // a change.
        antes = registros();
        controlador->confirmar_cobro();
        EXPECT_EQ(cajas(), std::vector<std::string>{c.caja});
        // With an announced register the refusal comes after the dialog, so one amount is
        // recorded; without it none is.
        EXPECT_EQ(montos_cobro.size(), c.anunciar_caja ? 1u : 0u);
        EXPECT_EQ(registros(), antes);
        EXPECT_EQ(controlador->mesa_actual(), 1);
        EXPECT_EQ(cobradas, 0);
    }
    controlador->set_caja(std::nullopt);
    guion.mostrados.clear();
    // Splitting the bill makes the same check as the full charge, and no split hook is set because
    // no dialog should open.
    controlador->dividir_cuenta();
    EXPECT_EQ(cajas(), std::vector<std::string>{"Sin caja abierta|Abrí la caja (módulo Caja) para poder cobrar la mesa."});
}

// A split bill of 100: the proposals of equal parts follow what remains, the last part is
// taken as a free cash amount above the balance, which settles the table with change, one
// voucher for every payment and a receipt only for the partial payment that asked for one.
TEST_F(CobroMesaTest, PropuestasDeLaDivisionDeLaCuenta) {
    ver_vuelto(true);
    modo_impresion("siempre");
    abrir();
    controlador->mostrar_vuelto_mesa = [this](const QString& titulo, const Dinero& vuelto, const std::optional<Dinero>& total) {
        vueltos.push_back(titulo.toStdString() + "|" + vuelto.to_string() + "|" + (total ? total->to_string() : "-"));
    };
    // One opening of the split dialog: what it must show on arrival and what is entered in it.
    struct Paso {
        int partes;          // 0: free amount
        const char* monto;   // typed for a free amount
        const char* forma;
        bool recibo;
        const char* propuesta;  // the part text at 2 parts, then at `partes`
        const char* ya_pagado;  // "" when hidden
        const char* saldo;
    };
    // The balance shrinks step by step: 100.00 / 3 gives 33.33 and leaves 66.67; 66.67 / 2 is
    // 33.335, rounded to 33.34, and leaves 33.33. The last proposal is 33.33 / 2 = 16.665, shown
    // as 16.67, but 50 is typed instead.
    const std::vector<Paso> pasos = {
        {3, "", "Efectivo", true, "→  $ 33,33 por parte", "", "$ 100,00"},
        {2, "", "Tarjeta", false, "→  $ 33,34 por parte", "$ 33,33", "$ 66,67"},
        {0, "50", "Efectivo", true, "→  $ 16,67 por parte", "$ 66,67", "$ 33,33"},
    };
    std::size_t paso = 0;
    controlador->ejecutar_dividir = [&](DividirCuentaDialog& d) {
        // at() throws if the dialog opens a fourth time, so a flow that failed to stop at a zero
        // balance would not go unnoticed.
        const Paso& p = pasos.at(paso++);
        EXPECT_EQ(d.windowTitle(), "Dividir la cuenta");
        EXPECT_EQ(d.etiqueta_saldo()->text(), p.saldo);
        // The label does not exist until something has been paid. A null QString compares equal to
        // "", which is what the first step expects.
        EXPECT_EQ(d.etiqueta_ya_pagado() ? d.etiqueta_ya_pagado()->text() : QString(), p.ya_pagado);
        EXPECT_EQ(d.campo_partes()->value(), 2);
        if (p.partes > 0) {
            d.campo_partes()->setValue(p.partes);
            EXPECT_EQ(d.etiqueta_parte()->text(), p.propuesta);
        } else {
            EXPECT_EQ(d.etiqueta_parte()->text(), p.propuesta);
            d.opcion_monto()->setChecked(true);
            d.campo_monto()->setText(p.monto);
        }
        d.combo_forma()->setCurrentIndex(d.combo_forma()->findText(p.forma));
        d.casilla_recibo()->setChecked(p.recibo);
        d.boton_cobrar()->click();
        // The button runs the dialog's own checks, so an entry it refuses would not be reported as
        // accepted.
        return d.result() == QDialog::Accepted;
    };
    cargar(2, {"torta"});
    // One yes after each of the two partial payments opens the dialog again; the third payment
    // settles the bill and asks nothing.
    guion.responder_pregunta(true);
    guion.responder_pregunta(true);
    controlador->dividir_cuenta();

    EXPECT_EQ(paso, 3u);
    EXPECT_EQ(cajas(), (std::vector<std::string>{"Pago parcial registrado|Saldo pendiente: $ 66,67.\n¿Cargar otro pago ahora?",
                                                 "Pago parcial registrado|Saldo pendiente: $ 33,33.\n¿Cargar otro pago ahora?"}));
    // The last step also ticks the receipt, but it settles the table and so is no partial payment.
    ASSERT_EQ(ticketera.pagos_parciales.size(), 1u);
    EXPECT_EQ(ticketera.pagos_parciales[0].mesa_numero, 2);
    EXPECT_EQ(ticketera.pagos_parciales[0].monto, Dinero("33.33"));
    EXPECT_EQ(ticketera.pagos_parciales[0].saldo_pendiente, Dinero("66.67"));
    EXPECT_EQ(ticketera.pagos_parciales[0].forma_pago_nombre, "Efectivo");
    // Change is 50.00 - 33.33 = 16.67. The "-" shows that the hook was given no total.
    EXPECT_EQ(vueltos, std::vector<std::string>{"Mesa cobrada|$ 16,67|-"});
    ASSERT_EQ(ticketera.tickets.size(), 1u);
    EXPECT_EQ(ticketera.tickets[0].venta.pagos.size(), 3u);
    EXPECT_EQ(ultima_venta(2), "confirmada 100.00");
    // The last payment is stored as the 33.33 still owed and not as the 50 received, so the three
    // rows add up to 100.00.
    EXPECT_EQ(filas("SELECT printf('%.2f', monto) FROM venta_pagos ORDER BY id"),
              (std::vector<std::string>{"33.33", "33.34", "33.33"}));
    EXPECT_TRUE(vista.esta_en_salon());
    EXPECT_EQ(cobradas, 1);
}

// A cash-only promotion counts while the table is loaded; a card part of the split brings the
// total back up with a notice, and the full charge of the balance includes the earlier payment
// in one sale, without the promotion.
TEST_F(CobroMesaTest, PromocionDeEfectivoRecalculadaEnLaDivision) {
    const Promocion contado = promocion("Contado", 10, {forma("Efectivo")});
    modo_impresion("no_imprimir");
    abrir();
    cargar(3, {"2*café"});
    // No payment form is known yet, and the 10 % is already taken off: 500.00 - 50.00 = 450.00.
    EXPECT_EQ(servicio.obtener(3)->calcular_total(), Dinero("450.00"));
    EXPECT_EQ(vista.pagina_comanda()->etiqueta_promocion_aplicada()->text(), "Promo Contado -$ 50,00");

    // A card payment of 200 breaks the cash condition, so the total returns to 500.00 and 300.00
    // stays due, not 250.00.
    controlador->ejecutar_dividir = [](DividirCuentaDialog& d) {
        d.opcion_monto()->setChecked(true);
        d.campo_monto()->setText("200");
        d.combo_forma()->setCurrentIndex(d.combo_forma()->findText("Tarjeta"));
        d.casilla_recibo()->setChecked(false);
        d.boton_cobrar()->click();
        return d.result() == QDialog::Accepted;
    };
    // Answering no to another payment ends the split and leaves the table partly paid.
    guion.responder_pregunta(false);
    controlador->dividir_cuenta();
    EXPECT_EQ(cajas(), (std::vector<std::string>{
                           "Promoción recalculada|La promoción depende de la forma de pago y no todos los pagos la cumplen. "
                           "Nuevo total de la mesa: $ 500,00.",
                           "Pago parcial registrado|Saldo pendiente: $ 300,00.\n¿Cargar otro pago ahora?"}));
    EXPECT_EQ(vista.pagina_comanda()->aviso_bloqueo()->text(), "Cuenta en pago — saldo pendiente $ 300,00");
    EXPECT_EQ(vista.pagina_comanda()->boton_cobrar()->text(), "Cobrar saldo (F12)");

    guion.mostrados.clear();
    cobro_con("Efectivo", "300");
    controlador->confirmar_cobro();
    // The full charge asks only for the balance, 500.00 - 200.00.
    EXPECT_EQ(montos_cobro, std::vector<Dinero>{Dinero("300.00")});
    EXPECT_EQ(cajas(), std::vector<std::string>{});
    EXPECT_EQ(ultima_venta(3), "confirmada 500.00");
    EXPECT_EQ(filas("SELECT printf('%.2f', monto) FROM venta_pagos ORDER BY id"),
              (std::vector<std::string>{"200.00", "300.00"}));
    EXPECT_EQ(filas("SELECT COUNT(*) FROM venta_promociones"), std::vector<std::string>{"0"});
    (void)contado;
}

// Closing, reopening and annulling through the scripted boxes and code inputs.
TEST_F(CobroMesaTest, CerrarReabrirYAnular) {
    // The table is opened beforehand with Ana as its waiter; cargar() then goes on with that same
    // order, which is why the summary carries her name.
    servicio.abrir_o_traer(2, admin, ana.id);
    abrir();
    cargar(2, {"café"});
    EXPECT_TRUE(impresas().empty()) << "automatic kitchen printing is off";

    guion.responder_pregunta(true);
    controlador->cerrar_mesa();
    // Closing sends the items still pending to the kitchen before the account can be settled.
    EXPECT_EQ(impresas(), std::vector<std::string>{"pedido: Café 1"});
    ASSERT_EQ(ticketera.resumenes_mesa.size(), 1u);
    EXPECT_EQ(ticketera.resumenes_mesa[0].mesa_numero, 2);
    EXPECT_EQ(ticketera.resumenes_mesa[0].mozo_nombre, "Ana");
    EXPECT_EQ(ticketera.resumenes_mesa[0].venta.estado, EstadoVenta::A_PAGAR);
    EXPECT_EQ(servicio.obtener(2)->estado, EstadoVenta::A_PAGAR);
    EXPECT_EQ(vista.pagina_comanda()->aviso_bloqueo()->text(), "Mesa cerrada — lista para cobrar");
    EXPECT_FALSE(vista.pagina_comanda()->boton_reabrir()->isHidden());
    EXPECT_EQ(cajas(), std::vector<std::string>{
                           "Cerrar mesa|Se va a imprimir el resumen de la cuenta y la mesa pasará a «A pagar» — no se van a "
                           "poder cargar más ítems hasta que se cobre o se reabra con el código de supervisor.\n\n"
                           "¿Confirmás el cierre?"});

    guion.mostrados.clear();
    guion.responder_pregunta(true);
    // The confirmation comes first here too; only then does the service refuse, because the table
    // is already closed.
    controlador->cerrar_mesa();
    controlador->anular_mesa();  // F9 on a closed table does nothing
    // A null text plays a cancelled input: the code is asked for, but no error box follows, unlike
    // with the wrong code after it.
    guion.responder_texto(QString());
    emit vista.solicitar_reabrir_mesa();
    guion.responder_texto(QString("1234"));
    emit vista.solicitar_reabrir_mesa();
    EXPECT_EQ(sonidos.errores, 1);
    EXPECT_EQ(servicio.obtener(2)->estado, EstadoVenta::A_PAGAR);
    guion.responder_texto(QString("9999"));
    emit vista.solicitar_reabrir_mesa();
    EXPECT_EQ(servicio.obtener(2)->estado, EstadoVenta::BORRADOR);
    EXPECT_FALSE(vista.pagina_comanda()->bloqueada());
    std::vector<std::string> esperadas = {"Cerrar mesa|", "No se pudo cerrar la mesa|La mesa ya está cerrada o en pago",
                                          "Reabrir mesa|Código de supervisor:", "Reabrir mesa|Código de supervisor:",
                                          "Código inválido|Código de supervisor incorrecto",
                                          "Reabrir mesa|Código de supervisor:"};
    std::vector<std::string> vistas = cajas();
    ASSERT_EQ(vistas.size(), esperadas.size());
    // Cuts the long confirmation, already checked in full above, down to its title and the bar.
    vistas[0] = vistas[0].substr(0, vistas[0].find('|') + 1);
    EXPECT_EQ(vistas, esperadas);

    // With a partial payment the annulment is refused before any code is asked.
    controlador->ejecutar_dividir = [](DividirCuentaDialog& d) {
        // The dialog is accepted with its defaults; half of 250.00 is 125.00, so the bill is left
        // partly paid.
        d.boton_cobrar()->click();
        return d.result() == QDialog::Accepted;
    };
    guion.responder_pregunta(false);
    controlador->dividir_cuenta();
    guion.mostrados.clear();
    controlador->anular_mesa();
    EXPECT_EQ(cajas(), std::vector<std::string>{
                           "No se puede anular|La mesa tiene pagos parciales — cobrala o gestioná la devolución primero."});

    // An order without lines has nothing to annul, charge, split or close.
    controlador->recargar();
    emit vista.mesa_abierta(5);
    guion.mostrados.clear();
    controlador->anular_mesa();
    controlador->confirmar_cobro();
    controlador->dividir_cuenta();
    controlador->cerrar_mesa();
    EXPECT_EQ(cajas(), (std::vector<std::string>{
                           "Nada para anular|La comanda está vacía — usá «Volver al salón» para cerrarla.",
                           "Comanda vacía|Cargá al menos un producto antes de cobrar.",
                           "Comanda vacía|Cargá al menos un producto antes de dividir.",
                           "Comanda vacía|Cargá al menos un producto antes de cerrar la mesa."}));

    // Annulling a loaded table with the supervisor code frees it and moves no stock or cash.
    controlador->recargar();
    cargar(3, {"2*café"});
    guion.mostrados.clear();
    guion.responder_texto(QString("9999"));
    controlador->anular_mesa();
    EXPECT_EQ(cajas(), (std::vector<std::string>{"Anular mesa|Código de supervisor:", "Mesa anulada|La comanda quedó anulada."}));
    // The annulled sale stays stored with its total.
    EXPECT_EQ(ultima_venta(3), "anulada 500.00");
    EXPECT_TRUE(vista.esta_en_salon());
    // This count and the next cover all sales, so they also show that the partial payment pending
    // on table 2 has written no cash movement tied to its sale.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM stock_movimientos"), std::vector<std::string>{"0"});
    EXPECT_EQ(filas("SELECT COUNT(*) FROM movimientos_caja WHERE venta_id IS NOT NULL"), std::vector<std::string>{"0"});
    EXPECT_TRUE(guion.guion_agotado());
    // The supervisor code must not be repeated in a box. The list was cleared before this
    // annulment, so only its boxes are looked at.
    for (const auto& m : guion.mostrados) EXPECT_FALSE(m.texto.contains("9999"));
}

}  // namespace
}  // namespace varnel
