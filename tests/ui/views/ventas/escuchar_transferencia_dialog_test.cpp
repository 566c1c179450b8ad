/*
 * These tests cover the dialog that waits for a bank transfer by polling the payments search of a
 * fake provider. Replies are scripted per route; each call to sondear asks once, and a matching
 * payment stops both timers and brings up a confirm button. Most tests call sondear and vencer by
 * hand to stay deterministic, while the last two let the real timers run. Settings in seccion have
 * to be changed before servicio() is called, because the client and service are built from a copy
 * taken at that moment.
 */
#include "ui/views/ventas/escuchar_transferencia_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <set>

#include "infrastructure/mercado_pago/mercado_pago_deshabilitado.h"
#include "ui/views/ventas/cobro_mercado_pago_fixture.h"
#include "ui/widgets/spinner.h"

namespace varnel {
namespace {

using pruebas::MercadoPagoFalso;
using Ruta = MercadoPagoFalso::Ruta;

// Builds one approved transfer as the provider would return it. The id and amount are inserted
// without quotes and so become JSON numbers; the payer is a raw JSON fragment, null by default.
std::string transferencia(const std::string& id, const std::string& monto, const std::string& pagador = "null") {
    return R"({"id":)" + id + R"(,"status":"approved","payment_type_id":"bank_transfer","transaction_amount":)" +
           monto + R"(,"payer":)" + pagador + "}";
}

// Looks for a label with exactly this text, for texts that the dialog offers no accessor to.
bool hay_texto(const QDialog& d, const QString& texto) {
    for (const auto* l : d.findChildren<QLabel*>()) {
        if (l->text() == texto) return true;
    }
    return false;
}

class EscucharTransferenciaDialogTest : public pruebas::CobroMercadoPagoTest {
protected:
    // Counts only payment searches, whereas pedidos() counts every request the provider received.
    size_t busquedas() const { return proveedor.peticiones_a(Ruta::PAGOS).size(); }
};

TEST_F(EscucharTransferenciaDialogTest, SeArmaSinPedirNadaYEmpiezaAEscuchar) {
    seccion.alias_cvu = "negocio.mp";
    // The clock is fixed at 13:00 UTC and given to the dialog, which makes the start of the search
    // window exact: 12:55:00.
    reloj->fijar(InstanteUtc{std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}} + std::chrono::hours(13));
    EscucharTransferenciaDialog d(Dinero(1000), servicio(), nullptr, {}, reloj);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Cobrar por transferencia (Mercado Pago)"));
    EXPECT_GE(d.minimumWidth(), 560);
    EXPECT_GE(d.minimumHeight(), 560);
    EXPECT_EQ(d.layout()->contentsMargins(), QMargins(32, 28, 32, 28));
    EXPECT_EQ(d.layout()->spacing(), 18);
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("MontoTotal"))->text(), QStringLiteral("$ 1.000,00"));
    EXPECT_TRUE(hay_texto(d, QStringLiteral("Transferí al alias / CVU")));
    EXPECT_TRUE(hay_texto(d, QStringLiteral("negocio.mp")));
    EXPECT_EQ(d.etiqueta_estado()->text(), QStringLiteral("Esperando transferencia…"));
    EXPECT_TRUE(d.detalle()->isHidden());
    EXPECT_TRUE(d.spinner()->activo());
    // The configured interval of 0 seconds is raised to the 500 ms minimum, while the expiry of
    // 300 seconds becomes 300000 ms.
    EXPECT_EQ(d.temporizador_sondeo().interval(), 500);
    EXPECT_TRUE(d.temporizador_sondeo().isActive());
    EXPECT_EQ(d.temporizador_vencimiento().interval(), 300000);
    EXPECT_TRUE(d.temporizador_vencimiento().isActive());
    EXPECT_EQ(d.boton_confirmar(), nullptr);
    // Building the dialog starts the timers but sends nothing; the first request comes with the
    // first poll.
    EXPECT_EQ(pedidos(), 0u);

    // Transfers count from five minutes before the opening.
    d.sondear();
    const auto p = proveedor.peticiones_a(Ruta::PAGOS);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].parametros.find("begin_date")->second, "2024-03-15T12:55:00.000+00:00");
    d.reject();
}

TEST_F(EscucharTransferenciaDialogTest, SinAliasLoAvisaYBuscaIgual) {
    // An interval above the minimum is used as configured: 3 seconds become 3000 ms.
    seccion.intervalo_polling_segundos = 3;
    EscucharTransferenciaDialog d(Dinero(1000), servicio());
    EXPECT_TRUE(hay_texto(d, QStringLiteral("No se configuró un alias/CVU para mostrar.")));
    EXPECT_EQ(d.temporizador_sondeo().interval(), 3000);
    d.sondear();
    EXPECT_EQ(busquedas(), 1u);
    d.reject();
}

TEST_F(EscucharTransferenciaDialogTest, DetectaConfirmaYYaNoVence) {
    // A tolerance of 2 % on 1000 allows a difference of 20, so the 1020.0 received below lies
    // exactly on the limit and must still be accepted.
    seccion.tolerancia_transferencia_pct = Decimal(2);
    // One reply is consumed per poll, in order: an empty list, a server error, then the match. The
    // first two must leave the dialog waiting.
    proveedor.guionar(Ruta::PAGOS,
                      {MercadoPagoFalso::pagos({}), {500, "caído"},
                       MercadoPagoFalso::pagos({transferencia(
                           "777", "1020.0",
                           R"({"email":"ana@correo.com","identification":{"number":"27111222333"},"first_name":"Ana <i>"})")})});
    EscucharTransferenciaDialog d(Dinero(1000), servicio());
    d.show();
    d.sondear();
    EXPECT_EQ(d.etiqueta_estado()->text(), QStringLiteral("Esperando transferencia…"));
    d.sondear();
    EXPECT_EQ(d.etiqueta_estado()->text(),
              QStringLiteral("No se pudo consultar Mercado Pago: Mercado Pago rechazó la consulta (500): caído — reintentando…"));
    // The status can carry text sent by the provider, so it is shown as plain text. The detail
    // label does use HTML, which is why the payer's name is expected escaped there.
    EXPECT_EQ(d.etiqueta_estado()->textFormat(), Qt::PlainText);
    d.sondear();

    EXPECT_EQ(d.etiqueta_estado()->text(), QStringLiteral("Se detectó una transferencia — confirmá los datos:"));
    EXPECT_FALSE(d.temporizador_sondeo().isActive());
    EXPECT_FALSE(d.temporizador_vencimiento().isActive());
    EXPECT_TRUE(d.spinner()->isHidden());
    EXPECT_FALSE(d.spinner()->activo());
    EXPECT_TRUE(d.detalle()->isVisible());
    EXPECT_TRUE(d.detalle()->text().contains(QStringLiteral("Monto recibido: $ 1.020,00<br>Nombre: Ana &lt;i&gt;<br>"
                                                            "Email: ana@correo.com<br>CUIL/CUIT: 27111222333")))
        << d.detalle()->text().toStdString();
    auto* confirmar = d.boton_confirmar();
    ASSERT_NE(confirmar, nullptr);
    EXPECT_EQ(confirmar->text(), QStringLiteral("Confirmar cobro"));
    EXPECT_EQ(confirmar->objectName(), QStringLiteral("BotonPrimario"));
    EXPECT_GE(confirmar->minimumWidth(), 180);
    EXPECT_TRUE(confirmar->isDefault());
    EXPECT_EQ(d.findChild<QDialogButtonBox*>()->buttonRole(confirmar), QDialogButtonBox::AcceptRole);

    // After the detection nothing expires and nothing more is asked.
    d.vencer();
    d.sondear();
    EXPECT_TRUE(d.isVisible());
    // The count stays at the three polls made before the detection, so the extra call to sondear
    // returned without sending a request.
    EXPECT_EQ(busquedas(), 3u);
    confirmar->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.payment_id(), QStringLiteral("777"));
    EXPECT_EQ(busquedas(), 3u);
}

TEST_F(EscucharTransferenciaDialogTest, LasLineasDeConfirmacionOmitenLoQueFalta) {
    struct Caso {
        TransferenciaRecibida t;
        QStringList lineas;
    };
    // The amount and the name always have a line, the latter with a fallback text when it is
    // missing. The email and the tax number are left out when absent, and the email goes before
    // the number when both exist.
    const Caso casos[] = {
        {{"1", Dinero(1000), {}, {}, {}},
         {QStringLiteral("Monto recibido: $ 1.000,00"), QStringLiteral("Nombre: no informado por Mercado Pago")}},
        {{"1", Dinero("999.5"), {}, "20111222", {}},
         {QStringLiteral("Monto recibido: $ 999,50"), QStringLiteral("Nombre: no informado por Mercado Pago"),
          QStringLiteral("CUIL/CUIT: 20111222")}},
        {{"1", Dinero(5), "a@b.c", {}, "Ana Pérez"},
         {QStringLiteral("Monto recibido: $ 5,00"), QStringLiteral("Nombre: Ana Pérez"), QStringLiteral("Email: a@b.c")}},
    };
    for (const auto& c : casos) EXPECT_EQ(EscucharTransferenciaDialog::lineas_confirmacion(c.t), c.lineas);
}

TEST_F(EscucharTransferenciaDialogTest, UnPagoYaRegistradoNoSeOfreceDeNuevo) {
    // Both payments match the amount, and the one already registered comes first. The dialog must
    // skip it and go on through the list instead of stopping at the first match.
    proveedor.guionar(Ruta::PAGOS,
                      {MercadoPagoFalso::pagos({transferencia("50", "1000"), transferencia("49", "1000")})});
    const std::set<std::string> referencias = {"50"};
    // The predicate answers whether a payment id is already in use. It captures referencias by
    // reference, so the set has to outlive the dialog.
    EscucharTransferenciaDialog d(Dinero(1000), servicio(), nullptr,
                                  [&](const std::string& id) { return referencias.count(id) > 0; });
    d.sondear();
    ASSERT_TRUE(d.detectada());
    EXPECT_EQ(d.detectada()->payment_id, "49");
    d.reject();
    // A detection alone does not count as a charge: after rejecting, the payment id stays empty
    // although 49 had been found.
    EXPECT_EQ(d.payment_id(), QString());
}

// There are four ways out without a payment, and all must end in the same state. Only the expiry
// changes the status text; the other three leave the waiting message.
TEST_F(EscucharTransferenciaDialogTest, VencerYCancelarCierranRechazadoYDetienenTodo) {
    struct Caso {
        const char* nombre;
        std::function<void(EscucharTransferenciaDialog&)> cerrar;
        QString texto;
    };
    const std::vector<Caso> casos = {
        {"vence", [](EscucharTransferenciaDialog& d) { d.vencer(); },
         QStringLiteral("No se detectó ninguna transferencia a tiempo.")},
        {"Cancelar",
         [](EscucharTransferenciaDialog& d) {
             d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
         },
         QStringLiteral("Esperando transferencia…")},
        {"Esc", [](EscucharTransferenciaDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
         QStringLiteral("Esperando transferencia…")},
        {"cerrar la ventana", [](EscucharTransferenciaDialog& d) { d.close(); },
         QStringLiteral("Esperando transferencia…")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The service is rebuilt for each case, and the dialog, declared inside the loop, is
        // destroyed before the next call replaces the service it refers to.
        EscucharTransferenciaDialog d(Dinero(1000), servicio());
        d.show();
        c.cerrar(d);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(d.etiqueta_estado()->text(), c.texto);
        EXPECT_FALSE(d.temporizador_sondeo().isActive());
        EXPECT_FALSE(d.temporizador_vencimiento().isActive());
        EXPECT_FALSE(d.spinner()->activo());
        d.sondear();
        // The provider lives for the whole test, so this count accumulates over the cases: zero
        // means that none of them sent a search, not even when polled after closing.
        EXPECT_EQ(busquedas(), 0u);
    }
}

TEST_F(EscucharTransferenciaDialogTest, ConMercadoPagoDeshabilitadoReintentaConElMotivo) {
    MercadoPagoDeshabilitado deshabilitado;
    // This service uses the disabled client in place of the one from servicio(), so the failure
    // comes from the client itself and not from the fake provider.
    MercadoPagoService servicio_off(deshabilitado, std::make_shared<MercadoPagoConfig>(), uuid);
    EscucharTransferenciaDialog d(Dinero(1000), servicio_off);
    d.sondear();
    EXPECT_EQ(d.etiqueta_estado()->text(),
              QStringLiteral("No se pudo consultar Mercado Pago: Mercado Pago está deshabilitado. Guardá su "
                             "configuración para utilizarlo. — reintentando…"));
    // Being disabled is handled like any other failed query: the reason is shown and polling goes
    // on until the user closes the dialog.
    EXPECT_TRUE(d.temporizador_sondeo().isActive());
    d.reject();
}

TEST_F(EscucharTransferenciaDialogTest, ConLosTemporizadoresRealesDetectaYEsperaAlCajero) {
    // The expiry is short but still leaves room for several polls at 500 ms, so the detection
    // should come first.
    seccion.vencimiento_segundos = 2;
    proveedor.guionar(Ruta::PAGOS, {MercadoPagoFalso::pagos({transferencia("88", "1000")})});
    EscucharTransferenciaDialog d(Dinero(1000), servicio());
    d.open();
    // Waiting this way keeps the event loop running, which the timers need. The 10 seconds are
    // only a ceiling; the wait ends as soon as the button exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.boton_confirmar() != nullptr; }, 10000));
    // The count is taken after the detection, because how many polls came before it depends on
    // timing.
    const size_t detectado = pedidos();
    QTest::qWait(2500);  // past the expiry: still open, nothing more asked
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(pedidos(), detectado);
    d.boton_confirmar()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.payment_id(), QStringLiteral("88"));
}

TEST_F(EscucharTransferenciaDialogTest, ConLosTemporizadoresRealesVenceYDespuesNoPideNadaMas) {
    seccion.vencimiento_segundos = 1;
    // No payments are scripted here, so the dialog can only close through its own expiry after one
    // second.
    EscucharTransferenciaDialog d(Dinero(1000), servicio());
    d.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 10000));
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(d.etiqueta_estado()->text(), QStringLiteral("No se detectó ninguna transferencia a tiempo."));
    const size_t cerrado = pedidos();
    // 1200 ms covers two polling intervals of 500 ms, so a timer left running would show up as
    // extra requests.
    QTest::qWait(1200);
    EXPECT_EQ(pedidos(), cerrado);
}

}  // namespace
}  // namespace varnel
