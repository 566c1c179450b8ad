/*
 * Drives a money field with synthetic focus events and key clicks and checks how its text switches
 * between two forms. With focus the text is the plain decimal, such as 1234.56; without focus it
 * is the formatted amount, such as $ 1.234,56. The decimal value is read separately, so several
 * cases compare text and value at the same step.
 */
#include "ui/widgets/campo_monto.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace varnel {
namespace {

// sendEvent runs the focus handler before it returns, so the tests need neither a shown widget nor
// an active window.
void enfocar(QWidget& w) {
    QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&w, &e);
}
void desenfocar(QWidget& w) {
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&w, &e);
}

TEST(CampoMonto, VacioAlCrearseSinValor) {
    CampoMonto c;
    EXPECT_EQ(c.text(), "");
    EXPECT_TRUE(c.esta_vacio());
    EXPECT_EQ(c.valor(), Decimal(0));
    EXPECT_EQ(c.property("monto").toString(), "true");
}

TEST(CampoMonto, TipearSalirYVolverAEntrar) {
    CampoMonto c;
    enfocar(c);
    QTest::keyClicks(&c, "1234.56");
    EXPECT_EQ(c.valor(), Decimal("1234.56"));
    desenfocar(c);
    EXPECT_EQ(c.text(), "$ 1.234,56");
    enfocar(c);
    EXPECT_EQ(c.text(), "1234.56");
    EXPECT_EQ(c.selectedText(), "1234.56");
    c.selectAll();
    QTest::keyClick(&c, Qt::Key_Backspace);
    EXPECT_TRUE(c.esta_vacio());
    desenfocar(c);
    EXPECT_EQ(c.text(), "");
    EXPECT_TRUE(c.esta_vacio());
}

TEST(CampoMonto, UnTextoIncompletoConservaElMontoAnterior) {
    CampoMonto c(Decimal("5"));
    enfocar(c);
    c.selectAll();
    // A lone "." is not a number, so the value stays at 5; the next key makes the text ".5", which
    // reads as 0.5.
    QTest::keyClicks(&c, ".");
    EXPECT_EQ(c.valor(), Decimal("5"));
    QTest::keyClicks(&c, "5");
    EXPECT_EQ(c.valor(), Decimal("0.5"));
}

TEST(CampoMonto, FormateaConDosDecimalesYEmpateAlPar) {
    struct Caso {
        const char* monto;
        const char* texto;
    };
    // Ties go to the even digit: 0.125 lies halfway between 0.12 and 0.13 and gives 0,12, while
    // 0.135 gives 0,14.
    const Caso casos[] = {
        {"1234.56", "$ 1.234,56"}, {"0", "$ 0,00"},           {"1234.5", "$ 1.234,50"},
        {"0.125", "$ 0,12"},       {"0.135", "$ 0,14"},       {"1234567.891", "$ 1.234.567,89"},
        {"99999999", "$ 99.999.999,00"},
    };
    for (const auto& k : casos) {
        CampoMonto c(Decimal(k.monto));
        EXPECT_EQ(c.text().toStdString(), k.texto) << k.monto;
        // Rounding affects only the formatted text: on focus 0.125 comes back in full.
        enfocar(c);
        EXPECT_EQ(c.text().toStdString(), Decimal(k.monto).to_string());
    }
}

TEST(CampoMonto, EstablecerValorMuestraElMontoONada) {
    CampoMonto c;
    c.establecer_valor(Decimal("21670.00"));
    EXPECT_EQ(c.text(), "$ 21.670,00");
    EXPECT_EQ(c.valor(), Decimal("21670"));
    c.establecer_valor(std::nullopt);
    EXPECT_EQ(c.text(), "");
    EXPECT_TRUE(c.esta_vacio());
}

}  // namespace
}  // namespace varnel
