/*
 * Drives the payment-method dialog mostly through simulated keys and clicks, so that focus, typing
 * limits and button handling take part in the result. Small helpers type into a field, add a plan
 * row and move the type list. The tests then compare three views of the same state: the widgets,
 * the answer from datos(), and the log of scripted messages kept by the fixture. The last test
 * exercises the decimal spin box by itself, without the dialog or the fixture.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "support/mensajes_guionados.h"
#include "ui/views/configuracion/forma_pago_form_dialog.h"
#include "ui/widgets/spin_decimal.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;
using Plan = std::vector<std::pair<int, Decimal>>;

// Ctrl+A selects what the field already holds, so the typed text replaces it. Without it the keys
// would be inserted into the current value, such as the "1.0000" the coefficient starts with.
void escribir(QWidget* campo, const QString& texto) {
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(campo, texto);
}

// Adds a plan row through the count and coefficient fields.
void agregar(FormaPagoFormDialog& form, const QString& cantidad, const QString& coeficiente) {
    escribir(form.cantidad_input(), cantidad);
    escribir(form.coeficiente_input(), coeficiente);
    QTest::mouseClick(form.boton_agregar(), Qt::LeftButton);
}

// Moves the type list by keys from its current entry to `indice`.
void elegir_tipo(FormaPagoFormDialog& form, int indice) {
    while (form.tipo_combo()->currentIndex() < indice) QTest::keyClick(form.tipo_combo(), Qt::Key_Down);
    while (form.tipo_combo()->currentIndex() > indice) QTest::keyClick(form.tipo_combo(), Qt::Key_Up);
}

// GoogleTest builds a new fixture for each test, so the message log holds just the messages of the
// running test. As a member, it also outlives the dialogs, which are locals of the test bodies.
class FormaPagoFormDialogTest : public ::testing::Test {
protected:
    MensajesGuionadosInstalados m;
};

TEST_F(FormaPagoFormDialogTest, NuevaConPlanQueSobreviveAlCambioDeTipo) {
    FormaPagoFormDialog form(std::nullopt);
    // isVisible() is true only when the parents are shown too, so without this call the instalment
    // section would count as hidden even for "Crédito".
    form.show();
    EXPECT_EQ(form.windowTitle(), "Nueva forma de pago");
    EXPECT_GE(form.minimumWidth(), 640);
    // focusWidget() names the child that would take the keys, whether or not the window is active
    // on the test platform.
    EXPECT_EQ(form.focusWidget(), form.nombre_input());
    QStringList tipos;
    for (int i = 0; i < form.tipo_combo()->count(); ++i) tipos << form.tipo_combo()->itemText(i);
    EXPECT_EQ(tipos, (QStringList{"Efectivo", "Débito", "Crédito"}));
    EXPECT_EQ(form.tipo_combo()->currentText(), "Efectivo");
    EXPECT_FALSE(form.seccion_cuotas()->isVisible());
    EXPECT_EQ(form.cantidad_input()->minimum(), 1);
    EXPECT_EQ(form.cantidad_input()->maximum(), 60);
    EXPECT_EQ(form.coeficiente_input()->valor().to_string(), "1.0000");
    EXPECT_TRUE(form.boton_ok()->isDefault());

    // The spaces around the name are deliberate: datos() must answer "Visa" without them.
    QTest::keyClicks(form.nombre_input(), "  Visa ");
    elegir_tipo(form, 2);
    EXPECT_TRUE(form.seccion_cuotas()->isVisible());
    agregar(form, "12", "1,6");
    agregar(form, "3", "1.17");
    // Repeats the count 12 with another coefficient. The count alone decides that it is a
    // duplicate: a warning appears, no row is added, and row 0 keeps 1.6000.
    agregar(form, "12", "2");
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Cuota repetida");
    EXPECT_EQ(m.guion.mostrados[0].texto, "Ya hay una cuota configurada a 12.");
    ASSERT_EQ(form.tabla_cuotas()->rowCount(), 2);
    EXPECT_EQ(form.tabla_cuotas()->item(0, 1)->text(), "1.6000");
    // Row 1 holds 3, after the 12, so the table follows the order of entry and does not sort by
    // count.
    EXPECT_EQ(form.tabla_cuotas()->item(1, 0)->text(), "3");

    // Away from "Crédito" the rows stay but are not answered; back, they are (in the order added).
    elegir_tipo(form, 1);
    EXPECT_FALSE(form.seccion_cuotas()->isVisible());
    EXPECT_EQ(form.tabla_cuotas()->rowCount(), 2);
    EXPECT_TRUE(form.datos().cuotas.empty());
    EXPECT_EQ(form.datos().tipo_aplicacion, TipoAplicacionPago::DEBITO);
    elegir_tipo(form, 2);
    QTest::mouseClick(form.boton_ok(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const DatosFormaPago d = form.datos();
    EXPECT_EQ(d.nombre, "Visa");
    EXPECT_EQ(d.tipo_aplicacion, TipoAplicacionPago::CREDITO);
    // Comparing whole vectors checks the order as well as the pairs. The row refused earlier, 12
    // with coefficient 2, must not appear.
    EXPECT_EQ(d.cuotas, (Plan{{12, Decimal("1.6")}, {3, Decimal("1.17")}}));
}

TEST_F(FormaPagoFormDialogTest, EdicionCargaElPlanYQuitaLaFilaElegida) {
    FormaPago visa{.id = 7, .nombre = "Visa", .tipo = "credito", .tipo_aplicacion = TipoAplicacionPago::CREDITO};
    visa.cuotas = {{.cantidad_cuotas = 3, .coeficiente = Decimal("1.17")}, {.cantidad_cuotas = 6, .coeficiente = Decimal("1.3")}};
    FormaPagoFormDialog form(visa);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Editar forma de pago");
    EXPECT_EQ(form.nombre_input()->text(), "Visa");
    EXPECT_EQ(form.tipo_combo()->currentText(), "Crédito");
    EXPECT_TRUE(form.seccion_cuotas()->isVisible());
    ASSERT_EQ(form.tabla_cuotas()->rowCount(), 2);
    EXPECT_EQ(form.tabla_cuotas()->item(0, 1)->text(), "1.1700");

    QTest::mouseClick(form.boton_quitar(), Qt::LeftButton);  // no selection: nothing
    EXPECT_EQ(form.tabla_cuotas()->rowCount(), 2);
    // Removal acts on the selected row. Dropping row 0 takes away the 3-instalment entry and
    // leaves the pair of 6 and 1.3 as the full answer.
    form.tabla_cuotas()->selectRow(0);
    QTest::mouseClick(form.boton_quitar(), Qt::LeftButton);
    EXPECT_EQ(form.datos().cuotas, (Plan{{6, Decimal("1.3")}}));
    EXPECT_TRUE(m.guion.mostrados.empty());
}

TEST_F(FormaPagoFormDialogTest, UnNombreEnBlancoNoCierra) {
    FormaPagoFormDialog form(std::nullopt);
    form.show();
    QTest::keyClicks(form.nombre_input(), "   ");
    // Return in the name field has to set off the same check as pressing OK.
    QTest::keyClick(form.nombre_input(), Qt::Key_Return);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Datos incompletos");
    EXPECT_EQ(m.guion.mostrados[0].texto, "El nombre es obligatorio");
    EXPECT_TRUE(form.isVisible());
    // A QDialog's result starts as Rejected, so this shows that it was not accepted. That the
    // dialog stayed open is proved by the visibility check above.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(form.nombre_input()->text(), "   ");
}

TEST(SpinDecimal, LeeComaYRespetaRangoDecimalesYPaso) {
    // The arguments are minimum, maximum, number of decimals, step and starting value. One press
    // of Up therefore takes 1.0000 to 1.0100.
    SpinDecimal spin(Decimal("0.0001"), Decimal("99.9999"), 4, Decimal("0.01"), Decimal(1));
    spin.show();
    EXPECT_EQ(spin.valor().to_string(), "1.0000");
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.valor().to_string(), "1.0100");
    struct Caso {
        const char* tecleado;
        const char* valor;
    };
    const Caso casos[] = {
        {"1,25", "1.2500"},
        {"2.123456", "2.1234"},  // the fifth decimal is refused as typed
        {"150", "15.0000"},      // past the maximum: the last digit is refused
        {"0", "0.0001"},         // below the minimum: raised when editing ends
        {"abc", "1.0100"},       // nothing acceptable typed: the value stays
    };
    for (const Caso& c : casos) {
        // Starts each case from 1.01, so no case inherits the previous result. The "abc" case
        // relies on it, since the value it expects is this one.
        spin.establecer_valor(Decimal("1.01"));
        escribir(&spin, c.tecleado);
        // Return ends the editing, which is when a value under the minimum is raised: "0" becomes
        // 0.0001.
        QTest::keyClick(&spin, Qt::Key_Return);
        EXPECT_EQ(spin.valor().to_string(), c.valor) << c.tecleado;
    }
    // A value set from code is clamped, unlike typed digits, which are refused: 120 becomes
    // 99.9999. Another step up would give 100.0099, so the value stays at the maximum.
    spin.establecer_valor(Decimal("120"));
    EXPECT_EQ(spin.valor().to_string(), "99.9999");
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.valor().to_string(), "99.9999");
}

}  // namespace
}  // namespace varnel
