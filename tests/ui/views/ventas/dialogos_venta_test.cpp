/*
 * These tests cover four small modal dialogs of the sales screen: general discount, line subtotal,
 * change due and combo description. Each test builds a dialog, sets its fields, clicks a button or
 * sends a key, and then reads the dialog result together with the value it exposes. Refused input
 * must leave the dialog unaccepted and record exactly one notice in the message script. That
 * script is shared within a test, so loops clear its record before each case. Focus checks need
 * the window shown and active first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include "support/mensajes_guionados.h"
#include "ui/views/ventas/combo_descripcion_dialog.h"
#include "ui/views/ventas/descuento_general_dialog.h"
#include "ui/views/ventas/editar_subtotal_dialog.h"
#include "ui/views/ventas/vuelto_dialog.h"
#include "ui/widgets/campo_monto.h"

namespace varnel {
namespace {

class DialogosVentaTest : public ::testing::Test {
protected:
    // Replaces real message boxes during the test, so a refused value leaves a record to inspect
    // in guion.mostrados.
    MensajesGuionadosInstalados m;
};

// A blank field counts as 0 in both modes, and a decimal comma is read like a point: "12,5" gives
// 12.5. The percentage includes its upper limit, so 100 passes and 100.01 does not. Text that is
// not a number gets the same notice as a value out of range.
TEST_F(DialogosVentaTest, DescuentoGeneralLeeElTipoElegidoYRechazaLoInvalido) {
    struct Caso {
        bool monto_fijo;
        const char* texto;
        std::optional<const char*> aceptado;  // the value read, none when refused
        const char* aviso;
    };
    const Caso casos[] = {
        {false, "", "0", ""},
        {false, "100", "100", ""},
        {false, "12,5", "12.5", ""},
        {false, "100.01", std::nullopt, "El descuento debe estar entre 0 y 100"},
        {false, "abc", std::nullopt, "El descuento debe estar entre 0 y 100"},
        {true, " ", "0", ""},
        {true, "1500,50", "1500.50", ""},
        {true, "-3", std::nullopt, "El monto del descuento no es válido"},
        {true, "x", std::nullopt, "El monto del descuento no es válido"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        m.guion.mostrados.clear();
        // A new dialog per case keeps the result of an earlier acceptance from being mistaken for
        // the current one.
        DescuentoGeneralDialog d(Decimal(0));
        // Index 0 is the percentage and index 1 the fixed amount. The type has to be chosen before
        // applying, because it decides which field is read and which notice appears.
        d.combo_tipo()->setCurrentIndex(c.monto_fijo ? 1 : 0);
        QLineEdit* campo = c.monto_fijo ? d.campo_monto() : d.campo_porcentaje();
        campo->setValidator(nullptr);  // what a paste could leave
        campo->setText(QString::fromUtf8(c.texto));
        d.boton_aplicar()->click();
        EXPECT_EQ(d.es_monto_fijo(), c.monto_fijo);
        if (c.aceptado) {
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(c.monto_fijo ? d.monto() : d.porcentaje(), Decimal(*c.aceptado));
            EXPECT_TRUE(m.guion.mostrados.empty());
        } else {
            // A refusal does not close the dialog, so the result only has to differ from Accepted;
            // it need not have been rejected.
            EXPECT_NE(d.result(), QDialog::Accepted);
            ASSERT_EQ(m.guion.mostrados.size(), 1u);
            EXPECT_EQ(m.guion.mostrados[0].titulo, QStringLiteral("Dato inválido"));
            EXPECT_EQ(m.guion.mostrados[0].texto, QString::fromUtf8(c.aviso));
        }
    }
}

// The dialog opens in the mode of the discount in force. The field of the other mode starts at
// "0.00" and its row is hidden.
TEST_F(DialogosVentaTest, DescuentoGeneralEmpiezaPorElDescuentoVigente) {
    DescuentoGeneralDialog pct(Decimal(10));
    EXPECT_EQ(pct.windowTitle(), QStringLiteral("Aplicar descuento"));
    EXPECT_EQ(pct.minimumWidth(), 320);
    EXPECT_EQ(pct.boton_aplicar()->text(), QStringLiteral("Aplicar"));
    EXPECT_FALSE(pct.es_monto_fijo());
    EXPECT_EQ(pct.campo_porcentaje()->text(), QStringLiteral("10.00"));
    EXPECT_EQ(pct.campo_monto()->text(), QStringLiteral("0.00"));
    auto* form = pct.findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isRowVisible(pct.campo_porcentaje()));
    EXPECT_FALSE(form->isRowVisible(pct.campo_monto()));

    // Passing a fixed amount as the third argument selects that mode, and 250.5 is shown with two
    // decimals as "250.50".
    DescuentoGeneralDialog fijo(Decimal(0), nullptr, Decimal("250.5"));
    EXPECT_TRUE(fijo.es_monto_fijo());
    EXPECT_EQ(fijo.combo_tipo()->currentText(), QStringLiteral("Monto fijo ($)"));
    EXPECT_EQ(fijo.campo_monto()->text(), QStringLiteral("250.50"));
    EXPECT_EQ(fijo.campo_porcentaje()->text(), QStringLiteral("0.00"));
    EXPECT_EQ(fijo.campo_monto()->property("monto").toString(), QStringLiteral("true"));
    fijo.show();
    // Keyboard focus is only granted inside an active window, so without this step and the wait
    // after it the hasFocus check below could fail.
    QApplication::setActiveWindow(&fijo);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fijo));
    // Changing the type swaps the visible row, moves the focus to its field and selects the text
    // there, so that typing replaces the old value.
    fijo.combo_tipo()->setCurrentIndex(0);
    form = fijo.findChild<QFormLayout*>();
    EXPECT_TRUE(form->isRowVisible(fijo.campo_porcentaje()));
    EXPECT_FALSE(form->isRowVisible(fijo.campo_monto()));
    EXPECT_TRUE(fijo.campo_porcentaje()->hasFocus());
    EXPECT_EQ(fijo.campo_porcentaje()->selectedText(), QStringLiteral("0.00"));
}

TEST_F(DialogosVentaTest, EditarSubtotalRechazaCeroYVacioSinCerrar) {
    EditarSubtotalDialog d(QStringLiteral("Queso <b>cremoso</b>"), Dinero("1234.56"), Dinero("2469.12"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Fijar subtotal de la línea"));
    EXPECT_EQ(d.minimumWidth(), 320);
    EXPECT_TRUE(d.findChild<QLabel*>(QStringLiteral("DescripcionModulo")) != nullptr);
    // The unit price label has no accessor, so the labels are scanned for the exact formatted
    // text.
    bool precio = false;
    for (auto* l : d.findChildren<QLabel*>()) precio |= l->text() == QStringLiteral("P. unitario: $ 1.234,56");
    EXPECT_TRUE(precio);
    EXPECT_EQ(d.campo_subtotal()->valor(), Decimal("2469.12"));
    for (const char* texto : {"", "0"}) {
        m.guion.mostrados.clear();
        // The empty string stands for a field without a value and is passed as nullopt; "0" is a
        // real value. Both must give the same notice.
        d.campo_subtotal()->establecer_valor(std::string(texto).empty() ? std::nullopt : std::optional<Decimal>(Decimal(texto)));
        d.boton_aplicar()->click();
        EXPECT_NE(d.result(), QDialog::Accepted) << texto;
        ASSERT_EQ(m.guion.mostrados.size(), 1u);
        EXPECT_EQ(m.guion.mostrados[0].texto, QStringLiteral("El subtotal debe ser mayor a cero"));
    }
    // The same dialog is used after two refusals, which shows that a refused attempt leaves it
    // usable and that a valid value then closes it.
    d.campo_subtotal()->establecer_valor(Decimal("1500"));
    d.boton_aplicar()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.subtotal(), Decimal("1500"));
}

// The amount counts up from zero to the change due. The label must end on the exact figure, since
// the cashier hands over what it says.
TEST_F(DialogosVentaTest, VueltoCuentaDesdeCeroConCurvaYTerminaEnElExacto) {
    VueltoDialog d(Dinero("1234.56"), QStringLiteral("Venta confirmada"), Dinero("8765.44"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Venta confirmada"));
    EXPECT_EQ(d.minimumSize(), QSize(560, 340));
    EXPECT_EQ(d.etiqueta_monto()->text(), QStringLiteral("$ 0,00"));
    ASSERT_NE(d.etiqueta_total(), nullptr);
    EXPECT_EQ(d.etiqueta_total()->text(), QStringLiteral("Total de la venta: $ 8.765,44"));
    EXPECT_EQ(d.boton_aceptar()->text(), QStringLiteral("Aceptar (Enter)"));
    EXPECT_TRUE(d.boton_aceptar()->isDefault());
    EXPECT_EQ(d.animacion_aparicion()->duration(), 180);
    EXPECT_EQ(d.animacion_conteo()->duration(), 900);
    EXPECT_EQ(d.animacion_conteo()->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_EQ(d.monto_en(0.0), Dinero::cero());
    // Half the progress gives half the amount, 1234.56 / 2 = 617.28. The function is linear; the
    // easing curve belongs to the animation that supplies the progress.
    EXPECT_EQ(d.monto_en(0.5), Dinero("617.28"));
    EXPECT_EQ(d.monto_en(1.0), Dinero("1234.56"));

    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_TRUE(d.boton_aceptar()->hasFocus());
    EXPECT_EQ(d.animacion_conteo()->state(), QAbstractAnimation::Running);
    // Jumping to the end of the 900 ms avoids waiting in real time and still passes through the
    // handler that updates the label.
    d.animacion_conteo()->setCurrentTime(900);
    EXPECT_EQ(d.etiqueta_monto()->text(), QStringLiteral("$ 1.234,56"));
    QTest::keyClick(d.boton_aceptar(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // With no change to give there is nothing to count, so showing the dialog leaves the animation
    // stopped at zero. The total label exists only when a total is passed, and is null here.
    VueltoDialog cero(Dinero::cero(), QStringLiteral("Mesa cobrada"));
    EXPECT_EQ(cero.etiqueta_total(), nullptr);
    cero.show();
    EXPECT_NE(cero.animacion_conteo()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(cero.etiqueta_monto()->text(), QStringLiteral("$ 0,00"));
    QTest::keyClick(&cero, Qt::Key_Escape);
    EXPECT_EQ(cero.result(), QDialog::Rejected);
}

// Names and descriptions may contain symbols that look like markup. Plain text format makes "<i>"
// appear literally, and the line break in the description is kept.
TEST_F(DialogosVentaTest, DescripcionDeComboComoTextoPlano) {
    ComboDescripcionDialog d(QStringLiteral("Combo <i>familiar</i>"), QStringLiteral("2 pizzas\n1 gaseosa & postre"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Combo <i>familiar</i>"));
    EXPECT_EQ(d.minimumSize(), QSize(520, 320));
    EXPECT_EQ(d.etiqueta_nombre()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(d.etiqueta_nombre()->wordWrap());
    EXPECT_TRUE(d.etiqueta_descripcion()->wordWrap());
    EXPECT_EQ(d.etiqueta_descripcion()->text(), QStringLiteral("2 pizzas\n1 gaseosa & postre"));
    EXPECT_EQ(d.boton_ok()->objectName(), QStringLiteral("BotonPrimario"));
    d.boton_ok()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace varnel
