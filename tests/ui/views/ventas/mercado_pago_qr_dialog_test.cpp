/*
 * Drives the QR payment dialog against a scripted fake provider and checks what it asks, shows and
 * returns. Building a dialog sends the order at once; after that the tests call sondear() or
 * vencer() by hand, or press the closing controls, so that just the last test depends on real
 * timers. Each test sets seccion and the scripted answers before constructing the dialog, because
 * both are consumed from the constructor on. The fake's request log, shared by the dialogs of one
 * test, proves how many calls went out.
 */
#include "ui/views/ventas/mercado_pago_qr_dialog.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <regex>

#include "infrastructure/mercado_pago/mercado_pago_deshabilitado.h"
#include "ui/views/ventas/cobro_mercado_pago_fixture.h"

namespace varnel {
namespace {

using pruebas::MercadoPagoFalso;
using Ruta = MercadoPagoFalso::Ruta;

class MercadoPagoQrDialogTest : public pruebas::CobroMercadoPagoTest {
protected:
    // Status queries logged since the last olvidar_peticiones(); order requests are left out,
    // while pedidos() is used where those count too.
    size_t consultas() const { return proveedor.peticiones_a(Ruta::ESTADO).size(); }
    // Clicks the dialog's own Cancel button, so the signal wiring is exercised as well as the slot
    // behind it.
    void cancelar(MercadoPagoQrDialog& d) { d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); }
};

TEST_F(MercadoPagoQrDialogTest, CreaLaOrdenAlConstruirseYEsperaElPago) {
    // The path is set but no such file exists, and the dialog must then show the same message as
    // for a missing setting.
    seccion.qr_imagen_path = (carpeta / "no_existe.png").string();
    MercadoPagoQrDialog d(Dinero(1500), servicio());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Cobrar con Mercado Pago"));
    EXPECT_GE(d.minimumWidth(), 360);
    EXPECT_GE(d.minimumHeight(), 420);
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("MontoTotal"))->text(), QStringLiteral("$ 1.500,00"));
    EXPECT_EQ(d.etiqueta_estado()->objectName(), QStringLiteral("Etiqueta"));
    EXPECT_EQ(d.etiqueta_estado()->text(), QStringLiteral("Esperando pago…"));
    EXPECT_GE(d.area_imagen()->minimumHeight(), 240);
    EXPECT_EQ(d.area_imagen()->text(),
              QStringLiteral("No se configuró la imagen del QR de Mercado Pago (mercado_pago.qr_imagen_path en config.yaml)."));
    const auto botones = d.findChild<QDialogButtonBox*>()->buttons();
    ASSERT_EQ(botones.size(), 1);

    // Interval 0 polls every 500 ms, the lower bound.
    EXPECT_TRUE(d.temporizador_sondeo().isActive());
    EXPECT_EQ(d.temporizador_sondeo().interval(), 500);
    EXPECT_TRUE(d.temporizador_vencimiento().isActive());
    EXPECT_TRUE(d.temporizador_vencimiento().isSingleShot());
    // 300000 ms is 300 s, the expiry in force when the test leaves vencimiento_segundos alone.
    EXPECT_EQ(d.temporizador_vencimiento().interval(), 300000);

    const auto ordenes = proveedor.peticiones_a(Ruta::ORDEN);
    ASSERT_EQ(ordenes.size(), 1u);
    EXPECT_NE(ordenes[0].cuerpo.find(R"("description":"Cobro $ 1.500,00")"), std::string::npos);
    // Pattern of a random UUID: the third group starts with version 4 and the fourth with variant
    // 8, 9, a or b.
    const std::regex uuid(R"("external_reference":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")");
    EXPECT_TRUE(std::regex_search(ordenes[0].cuerpo, uuid)) << ordenes[0].cuerpo;
    // Building the dialog sends the order and nothing else; the first status query waits for a
    // timer tick.
    EXPECT_EQ(consultas(), 0u);
    d.done(QDialog::Rejected);
}

TEST_F(MercadoPagoQrDialogTest, ElIntervaloYLaImagenDelQr) {
    QImage imagen(200, 200, QImage::Format_RGB32);
    imagen.fill(Qt::black);
    const auto ruta = carpeta / "qr.png";
    // The file has to exist before the dialog is built, since the pixmap is checked right after
    // construction with no event loop in between.
    ASSERT_TRUE(imagen.save(QString::fromStdString(ruta.string())));
    seccion.qr_imagen_path = ruta.string();
    seccion.intervalo_polling_segundos = 3;
    seccion.vencimiento_segundos = 60;
    MercadoPagoQrDialog d(Dinero(10), servicio());
    // Seconds become milliseconds: 3 gives 3000, which is above the 500 ms floor, and 60 gives
    // 60000.
    EXPECT_EQ(d.temporizador_sondeo().interval(), 3000);
    EXPECT_EQ(d.temporizador_vencimiento().interval(), 60000);
    EXPECT_FALSE(d.area_imagen()->pixmap().isNull());
    d.done(QDialog::Rejected);
}

TEST_F(MercadoPagoQrDialogTest, CadaRespuestaDelSondeo) {
    // estados is the script of status answers, used one per poll, and sondeos is the number of
    // polls after which the dialog must have closed.
    struct Caso {
        const char* nombre;
        std::vector<MercadoPagoFalso::Respuesta> estados;
        int sondeos;
        int resultado;
        QString payment_id;
        QString texto;
    };
    const std::vector<Caso> casos = {
        {"aprobado al primer sondeo", {MercadoPagoFalso::aprobado("98765432101")}, 1, QDialog::Accepted,
         "98765432101", "Esperando pago…"},
        {"rechazado", {MercadoPagoFalso::pendiente(), MercadoPagoFalso::rechazado()}, 2, QDialog::Rejected, "",
         "El pago fue rechazado o cancelado."},
        {"error y luego aprobado", {{500, "<b>caído</b>"}, MercadoPagoFalso::aprobado("7")}, 2, QDialog::Accepted, "7",
         "No se pudo consultar el estado: Mercado Pago rechazó la consulta (500): <b>caído</b> — reintentando…"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The server outlives each dialog of the loop, so without this the counts below would add
        // up across cases.
        proveedor.servidor.olvidar_peticiones();
        proveedor.guionar(Ruta::ESTADO, c.estados);
        MercadoPagoQrDialog d(Dinero(1500), servicio());
        d.show();
        for (int i = 0; i < c.sondeos; ++i) {
            // Checked before each poll: a pending answer or a 500 must leave the dialog open for
            // the next one.
            EXPECT_TRUE(d.isVisible());
            d.sondear();
        }
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), c.resultado);
        EXPECT_EQ(d.payment_id(), c.payment_id);
        // Approval closes the dialog without touching the label, so the last case still shows the
        // error from its first poll.
        EXPECT_EQ(d.etiqueta_estado()->text(), c.texto);
        EXPECT_EQ(d.etiqueta_estado()->textFormat(), Qt::PlainText);  // the provider's body is not markup
        EXPECT_FALSE(d.temporizador_sondeo().isActive());
        EXPECT_FALSE(d.temporizador_vencimiento().isActive());
        // A refused payment is final: no last query.
        EXPECT_EQ(consultas(), static_cast<size_t>(c.sondeos));
        // Once closed, a late tick, a late expiry or another reject() must send nothing; the total
        // of all routes is compared, not just status queries.
        const size_t antes = pedidos();
        d.sondear();
        d.vencer();
        d.reject();
        EXPECT_EQ(pedidos(), antes);
    }
}

TEST_F(MercadoPagoQrDialogTest, AlVencerOCancelarHayUnaUltimaConsulta) {
    struct Caso {
        const char* nombre;
        // How the dialog gets closed; ultima is what the provider answers to the query this
        // closing triggers.
        std::function<void(MercadoPagoQrDialog&)> cerrar;
        MercadoPagoFalso::Respuesta ultima;
        int resultado;
        QString payment_id;
    };
    const auto vencer = [](MercadoPagoQrDialog& d) { d.vencer(); };
    const auto boton = [this](MercadoPagoQrDialog& d) { cancelar(d); };
    // QDialog turns both Esc and closing the window into reject(), so these two cases must end
    // like the Cancel button.
    const auto esc = [](MercadoPagoQrDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); };
    const auto cerrar_ventana = [](MercadoPagoQrDialog& d) { d.close(); };
    const std::vector<Caso> casos = {
        {"vence sin pago", vencer, MercadoPagoFalso::pendiente(), QDialog::Rejected, ""},
        {"vence con el pago aprobado a último momento", vencer, MercadoPagoFalso::aprobado("4444"), QDialog::Accepted,
         "4444"},
        {"cancelar sin pago", boton, MercadoPagoFalso::pendiente(), QDialog::Rejected, ""},
        {"cancelar con el pago ya aprobado", boton, MercadoPagoFalso::aprobado("5555"), QDialog::Accepted, "5555"},
        {"Esc", esc, MercadoPagoFalso::pendiente(), QDialog::Rejected, ""},
        {"cerrar la ventana", cerrar_ventana, MercadoPagoFalso::pendiente(), QDialog::Rejected, ""},
        {"la última consulta falla", boton, {503, "no"}, QDialog::Rejected, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        proveedor.servidor.olvidar_peticiones();
        // The first answer feeds the manual sondear() below, the second the closing query. Hence
        // exactly two queries per case; a failing last one (503) counts as no payment.
        proveedor.guionar(Ruta::ESTADO, {MercadoPagoFalso::pendiente(), c.ultima});
        MercadoPagoQrDialog d(Dinero(1500), servicio());
        d.show();
        d.sondear();
        c.cerrar(d);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), c.resultado);
        EXPECT_EQ(d.payment_id(), c.payment_id);
        EXPECT_EQ(consultas(), 2u);
        EXPECT_FALSE(d.temporizador_sondeo().isActive());
        EXPECT_FALSE(d.temporizador_vencimiento().isActive());
    }
    proveedor.servidor.olvidar_peticiones();
    proveedor.guionar(Ruta::ESTADO, {MercadoPagoFalso::pendiente()});
    MercadoPagoQrDialog d(Dinero(1500), servicio());
    // Expiry works on a dialog that was never shown, and its text is checked here apart from the
    // closing cases.
    d.vencer();
    EXPECT_EQ(d.etiqueta_estado()->text(), QStringLiteral("El QR venció sin recibir el pago."));
}

TEST_F(MercadoPagoQrDialogTest, SiLaOrdenNoSePudoCrearSoloQuedaCancelar) {
    // A 400 is a definite refusal: no order exists, so there is nothing to poll and nothing to ask
    // about on cancelling. The one request counted at the end is the order itself.
    proveedor.guionar(Ruta::ORDEN, {{400, R"({"message":"pos not found"})"}});
    MercadoPagoQrDialog d(Dinero(1500), servicio());
    d.show();
    EXPECT_EQ(d.etiqueta_estado()->text(),
              QStringLiteral(R"(No se pudo iniciar el cobro: Mercado Pago rechazó la orden (400): {"message":"pos not found"})"));
    EXPECT_FALSE(d.orden_creada());
    EXPECT_FALSE(d.temporizador_sondeo().isActive());
    EXPECT_FALSE(d.temporizador_vencimiento().isActive());
    d.sondear();
    cancelar(d);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(consultas(), 0u);
    EXPECT_EQ(pedidos(), 1u);
}

TEST_F(MercadoPagoQrDialogTest, SiLaOrdenQuedoSinRespuestaCancelarPreguntaUnaVez) {
    // Here the answer to the order is lost, so the provider may hold an order the dialog could not
    // confirm. Polling stays off, yet cancelling must ask once, and an approval found that way
    // turns the cancel into an accepted payment.
    proveedor.guionar(Ruta::ORDEN, {MercadoPagoFalso::perdida(std::chrono::seconds(1))});
    proveedor.guionar(Ruta::ESTADO, {MercadoPagoFalso::aprobado("31337")});
    MercadoPagoQrDialog d(Dinero(1500), servicio());
    d.show();
    EXPECT_TRUE(d.etiqueta_estado()->text().startsWith(
        QStringLiteral("No se pudo iniciar el cobro: No se pudo conectar con Mercado Pago: ")));
    EXPECT_FALSE(d.temporizador_sondeo().isActive());
    cancelar(d);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.payment_id(), QStringLiteral("31337"));
    EXPECT_EQ(consultas(), 1u);
}

TEST_F(MercadoPagoQrDialogTest, ConMercadoPagoDeshabilitadoMuestraElMotivo) {
    // Declared before the service and the dialog, so it is destroyed after both.
    MercadoPagoDeshabilitado deshabilitado;
    MercadoPagoService servicio_off(deshabilitado, std::make_shared<MercadoPagoConfig>(), uuid);
    MercadoPagoQrDialog d(Dinero(1500), servicio_off);
    EXPECT_EQ(d.etiqueta_estado()->text(),
              QStringLiteral("No se pudo iniciar el cobro: Mercado Pago está deshabilitado. Guardá su configuración "
                             "para utilizarlo."));
    EXPECT_FALSE(d.temporizador_sondeo().isActive());
    d.reject();
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(MercadoPagoQrDialogTest, ConLosTemporizadoresRealesVenceYDespuesNoPideNadaMas) {
    // With a 1000 ms expiry and a 500 ms poll, at least one poll fits in before the expiry sends
    // its last query.
    seccion.vencimiento_segundos = 1;
    MercadoPagoQrDialog d(Dinero(1500), servicio());
    // open() returns at once, unlike exec(), which leaves the test free to run the event loop with
    // a time limit.
    d.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 10000));
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(d.etiqueta_estado()->text(), QStringLiteral("El QR venció sin recibir el pago."));
    EXPECT_GE(consultas(), 2u);  // at least one poll and the last query
    const size_t cerrado = pedidos();
    // 1200 ms is longer than both timer intervals, so a timer left running would add a request.
    QTest::qWait(1200);
    EXPECT_EQ(pedidos(), cerrado);
}

}  // namespace
}  // namespace varnel
