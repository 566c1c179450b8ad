/*
 * Exercises the collection dialog from opening to receipt, over the real collection and account
 * services. Sales on account create the debt; ticking them proposes an amount, Enter or the add
 * button turns that amount into a payment line, and confirming registers the lines, prints and
 * closes. The summary is worked out from the lines and the ticks together, so the tests read it
 * after changing either. A recording printer and scripted messages show what went out, and a
 * refusal must leave both the dialog and the database as they were.
 */
#include "ui/views/clientes/cobranza_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

#include "infrastructure/fecha/fecha.h"
#include "services/cuentas_corrientes_fixture.h"
#include "support/impresora_grabadora.h"
#include "support/mensajes_guionados.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

class CobranzaDialogTest : public pruebas::CuentasCorrientesTest {
protected:
    // The local zone is shared by the whole process and decides the dates in the table, so the
    // destructor sets it back for the tests that follow.
    CobranzaDialogTest() { fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires")); }
    ~CobranzaDialogTest() override { fijar_zona_local(QTimeZone()); }

    // Without a register argument the dialog has no open one, which is enough for card or transfer
    // payments but not for cash. Without a user it acts for the cashier.
    std::unique_ptr<CobranzaDialog> dialogo(const Cliente& c, std::optional<Caja> caja = std::nullopt,
                                            const Usuario* u = nullptr) {
        auto d = std::make_unique<CobranzaDialog>(c, cobranza_service, cuenta_service, forma_pago_service,
                                                  std::move(caja), u ? *u : cajero, impresora);
        d->show();
        return d;
    }
    // Flips the box instead of setting it, so a second call on the same row unticks it. The dialog
    // learns of it through the table item, as with a real click.
    static void tildar(CobranzaDialog& d, int fila) {
        QTableWidget* t = d.tabla_pendientes();
        QTableWidgetItem* item = t->item(fila, 0);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    // A name that is not offered gives index -1, which leaves the combo without a selection.
    static void elegir(CobranzaDialog& d, const QString& forma) {
        d.forma_combo()->setCurrentIndex(d.forma_combo()->findText(forma));
    }
    // Types the amount and presses Enter in the amount field.
    static void escribir_y_enter(CobranzaDialog& d, const QString& forma, const QString& monto) {
        elegir(d, forma);
        // Cleared first, because an amount proposed by ticking would otherwise stay in front of
        // the typed digits.
        d.monto_input()->clear();
        QTest::keyClicks(d.monto_input(), monto);
        QTest::keyClick(d.monto_input(), Qt::Key_Return);
    }
    // Joins method, amount and reference with spaces, so a line without a reference ends in a
    // trailing space that the expected texts must keep.
    static QStringList pagos(const CobranzaDialog& d) {
        QStringList r;
        for (int f = 0; f < d.tabla_pagos()->rowCount(); ++f)
            r << d.tabla_pagos()->item(f, 0)->text() + " " + d.tabla_pagos()->item(f, 1)->text() + " " +
                     d.tabla_pagos()->item(f, 2)->text();
        return r;
    }

    MensajesGuionadosInstalados m;
    pruebas::ImpresoraGrabadora impresora;
};

TEST_F(CobranzaDialogTest, TildarPoneElMontoEnLaSumaDeLosSaldosYElResumenCuentaLosTildados) {
    const Cliente ana = cliente("Ana");
    venta(ana, {{a_cuenta, "300.00"}}, 1);
    venta(ana, {{a_cuenta, "200.00"}}, 2);
    auto d = dialogo(ana);

    EXPECT_EQ(d->windowTitle(), "Registrar cobranza — Ana");
    EXPECT_EQ(d->etiqueta_saldo()->text(), "Saldo actual: $ 500,00");
    ASSERT_EQ(d->tabla_pendientes()->rowCount(), 2);
    EXPECT_EQ(d->tabla_pendientes()->item(0, 1)->text(), "01/03/2024");
    EXPECT_EQ(d->tabla_pendientes()->item(0, 5)->text(), "$ 300,00");
    EXPECT_TRUE(d->monto_input()->text().isEmpty());  // filling is no ticking
    EXPECT_FALSE(d->boton_confirmar()->isEnabled());
    EXPECT_TRUE(d->etiqueta_resumen()->text().isEmpty());

    // The proposed amount follows the ticks: 300, then 300 + 200 = 500. Enter turns it into a line
    // with the method already selected, which is cash.
    tildar(*d, 0);
    EXPECT_EQ(d->monto_input()->text(), "300.00");
    tildar(*d, 1);
    EXPECT_EQ(d->monto_input()->text(), "500.00");
    QTest::keyClick(d->monto_input(), Qt::Key_Return);
    EXPECT_EQ(pagos(*d), QStringList{"Efectivo $ 500,00 "});
    EXPECT_EQ(d->etiqueta_total()->text(), "$ 500,00");
    EXPECT_EQ(d->etiqueta_resumen()->text(), "Se aplicará a 2 de los 2 comprobante(s) tildado(s).");
    // The line of 500 now faces only the ticked 200, so 300 is left over as credit.
    tildar(*d, 0);
    EXPECT_EQ(d->etiqueta_resumen()->text(),
              "Se aplicará a 1 de los 1 comprobante(s) tildado(s). Excedente → crédito a favor: $ 300,00");
    // With the last tick gone the proposal is emptied, but the 500 line remains. No ticks means
    // the payment is spread over all that is pending, 300 + 200, and nothing is left over.
    tildar(*d, 1);
    EXPECT_TRUE(d->monto_input()->text().isEmpty());
    EXPECT_EQ(pagos(*d).size(), 1);  // lines stay
    EXPECT_EQ(d->etiqueta_resumen()->text(), "Se aplicará a 2 comprobante(s) pendiente(s) (el más antiguo primero).");
}

TEST_F(CobranzaDialogTest, SoloUnMontoMayorACeroAgregaUnaLineaYLaComaEsElPuntoDecimal) {
    const Cliente ana = cliente("Ana");
    auto d = dialogo(ana);
    const QStringList ofrecidas = [&] {
        QStringList r;
        for (int i = 0; i < d->forma_combo()->count(); ++i) r << d->forma_combo()->itemText(i);
        return r;
    }();
    // The current account is not offered as a way to pay its own debt.
    EXPECT_FALSE(ofrecidas.contains("Cuenta Corriente"));
    EXPECT_TRUE(ofrecidas.contains("Efectivo"));

    // Each bad amount is tried through both ways of adding a line, Enter and the button, since
    // either could let it through.
    for (const QString& malo : {QStringLiteral("0"), QStringLiteral("abc"), QStringLiteral("")}) {
        escribir_y_enter(*d, "Tarjeta", malo);
        d->boton_agregar()->click();
    }
    d->monto_input()->setText(QStringLiteral("-5"));  // the validator keeps "-" from being typed
    QTest::keyClick(d->monto_input(), Qt::Key_Return);
    d->boton_agregar()->click();
    EXPECT_TRUE(d->lineas().empty());

    escribir_y_enter(*d, "Tarjeta", "12,5");
    EXPECT_EQ(pagos(*d), QStringList{"Tarjeta $ 12,50 "});
    // After a line is added the amount empties and keeps the focus, so the next payment can be
    // typed straight away.
    EXPECT_TRUE(d->monto_input()->text().isEmpty());
    EXPECT_EQ(d->focusWidget(), d->monto_input());

    elegir(*d, "Transferencia");
    QTest::keyClicks(d->monto_input(), "100");
    QTest::keyClicks(d->referencia_input(), "  op 55  ");
    // Enter in the reference field adds the line too. The reference is trimmed to op 55, and a
    // line without one holds no value instead of an empty string.
    QTest::keyClick(d->referencia_input(), Qt::Key_Return);
    EXPECT_EQ(pagos(*d), (QStringList{"Tarjeta $ 12,50 ", "Transferencia $ 100,00 op 55"}));
    EXPECT_EQ(d->lineas()[1].referencia, "op 55");
    EXPECT_FALSE(d->lineas()[0].referencia);
    EXPECT_EQ(d->etiqueta_total()->text(), "$ 112,50");
    EXPECT_TRUE(d->boton_confirmar()->isEnabled());
    // This customer owes nothing, so the whole 12.50 + 100 = 112.50 becomes credit. Collecting
    // without debt is allowed and the confirm button is enabled.
    EXPECT_EQ(d->etiqueta_resumen()->text(),
              "Se aplicará a 0 comprobante(s) pendiente(s) (el más antiguo primero). Excedente → crédito a favor: "
              "$ 112,50");

    // Column 3 holds a button for its row. Removing the first line must leave the second one in
    // place and bring the total down to 100.
    auto* quitar = qobject_cast<QPushButton*>(d->tabla_pagos()->cellWidget(0, 3));
    ASSERT_NE(quitar, nullptr);
    EXPECT_EQ(quitar->toolTip(), "Quitar esta línea");
    quitar->click();
    EXPECT_EQ(pagos(*d), QStringList{"Transferencia $ 100,00 op 55"});
    EXPECT_EQ(d->etiqueta_total()->text(), "$ 100,00");
}

TEST_F(CobranzaDialogTest, ConfirmarRegistraImprimeElReciboAvisaYAcepta) {
    const Cliente ana = cliente("Ana");
    const int64_t v = venta(ana, {{a_cuenta, "600.00"}});
    auto d = dialogo(ana);
    // Paid by card, so no open register is needed. Of the 1000, 600 settle the sale and 400 are
    // left over.
    escribir_y_enter(*d, "Tarjeta", "1000");
    EXPECT_EQ(d->etiqueta_resumen()->text(),
              "Se aplicará a 1 comprobante(s) pendiente(s) (el más antiguo primero). Excedente → crédito a favor: "
              "$ 400,00");

    d->boton_confirmar()->click();

    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The receipt is asserted to exist before it is read. Its parts must add up: 600 applied plus
    // 400 left over equals the total of 1000.
    ASSERT_EQ(impresora.cobranzas.size(), 1u);
    const auto& recibo = impresora.cobranzas[0];
    EXPECT_EQ(recibo.cliente_nombre, "Ana");
    EXPECT_EQ(recibo.lineas_pago, (std::vector<LineaPagoRecibo>{{"Tarjeta", Dinero("1000"), std::nullopt}}));
    EXPECT_EQ(recibo.aplicaciones,
              (std::vector<AplicacionRecibo>{{"Nº " + std::to_string(v), Dinero("600")}}));
    EXPECT_EQ(recibo.total, Dinero("1000"));
    EXPECT_EQ(recibo.excedente, Dinero("400"));
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::INFORMACION);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Cobranza registrada");
    // The number in the message is compared with the one on the printed receipt, so both must
    // refer to the same collection.
    EXPECT_EQ(m.guion.mostrados[0].texto,
              QStringLiteral("Cobranza Nº %1 registrada correctamente.").arg(recibo.numero));
    // A negative balance is credit in the customer's favour: 600 - 1000 = -400.
    EXPECT_EQ(cuenta_service.saldo(*ana.id), Dinero("-400.00"));
}

TEST_F(CobranzaDialogTest, UnRechazoDejaElDialogoAbiertoConLineasYTildesYNoImprime) {
    const Cliente ana = cliente("Ana");
    venta(ana, {{a_cuenta, "600.00"}});
    auto d = dialogo(ana);  // no open register
    // The line is paid in cash, the method selected at opening, and that is what makes the missing
    // register a reason to refuse.
    tildar(*d, 0);
    QTest::keyClick(d->monto_input(), Qt::Key_Return);
    // A snapshot of the records before the attempt; an equal one afterwards shows that the refused
    // collection wrote nothing.
    const std::string antes = registros();

    d->boton_confirmar()->click();

    // A result of 0 is also the value of a rejected dialog, so the visibility check is what proves
    // that it is still open.
    EXPECT_EQ(d->result(), 0);
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "No se pudo registrar la cobranza");
    EXPECT_EQ(m.guion.mostrados[0].texto, "Necesitás una caja abierta para registrar la porción en efectivo");
    EXPECT_EQ(pagos(*d), QStringList{"Efectivo $ 600,00 "});
    EXPECT_EQ(d->tabla_pendientes()->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_TRUE(impresora.cobranzas.empty());
    EXPECT_EQ(registros(), antes);
}

TEST_F(CobranzaDialogTest, SinFormasOfrecidasNadaSeAgregaYSinPermisoLaTablaQuedaVacia) {
    const Cliente ana = cliente("Ana");
    venta(ana, {{a_cuenta, "600.00"}});
    // Only the current account stays active, and the dialog does not offer that one, so the combo
    // ends up empty.
    ctx->preparar("UPDATE formas_pago SET activa = 0 WHERE tipo <> 'cuenta_corriente'").ejecutar();
    ctx->commit();
    const Usuario inventario = usuario("inv", "Inventario");
    auto d = dialogo(ana, std::nullopt, &inventario);

    // The dialog opens all the same: the missing permission shows one message and leaves the table
    // empty, although the customer owes 600.
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Sin permiso");
    EXPECT_EQ(m.guion.mostrados[0].texto,
              "Tu usuario no tiene permiso para ver comprobantes pendientes de cuenta corriente de un cliente.");
    EXPECT_EQ(d->tabla_pendientes()->rowCount(), 0);
    EXPECT_EQ(d->forma_combo()->count(), 0);
    // A valid amount is not enough without a payment method, so no line appears and confirming
    // stays disabled.
    QTest::keyClicks(d->monto_input(), "50");
    d->boton_agregar()->click();
    EXPECT_TRUE(d->lineas().empty());
    EXPECT_FALSE(d->boton_confirmar()->isEnabled());
}

}  // namespace
}  // namespace varnel
