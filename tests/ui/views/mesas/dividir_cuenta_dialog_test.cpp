/*
 * Tests the dialog that takes one partial payment of a table's bill, either an equal share or a
 * free amount. The tests set the widgets, press the charge button and read resultado(), which
 * stays empty until a payment is accepted.
 */
#include "ui/views/mesas/dividir_cuenta_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace varnel {
namespace {

std::vector<FormaPago> formas() {
    return {FormaPago{.id = 1, .nombre = "Efectivo", .tipo = "efectivo"}, FormaPago{.id = 2, .nombre = "Tarjeta", .tipo = "tarjeta"}};
}

TEST(DividirCuentaDialog, PartesIgualesYMontoLibre) {
    DividirCuentaDialog d(Dinero("100"), Dinero("100"), formas());
    // Total and balance are equal, so this label is not created and the pointer is null.
    EXPECT_FALSE(d.etiqueta_ya_pagado()) << "nothing paid yet";
    EXPECT_TRUE(d.opcion_partes()->isChecked());
    EXPECT_FALSE(d.campo_monto()->isEnabled());
    // Starts at two parts: 100 / 2 = 50,00. Three parts give 33,33.
    EXPECT_EQ(d.etiqueta_parte()->text(), "→  $ 50,00 por parte");
    d.campo_partes()->setValue(3);
    EXPECT_EQ(d.etiqueta_parte()->text(), "→  $ 33,33 por parte");
    EXPECT_EQ(d.campo_partes()->minimum(), 2);
    EXPECT_EQ(d.campo_partes()->maximum(), 50);
    // 66.67 / 2 = 33.335, and the half cent rounds up to 33.34.
    EXPECT_EQ(DividirCuentaDialog::parte(Dinero("66.67"), 2), Dinero("33.34"));

    d.opcion_monto()->setChecked(true);
    EXPECT_TRUE(d.campo_monto()->isEnabled());
    EXPECT_FALSE(d.campo_partes()->isEnabled());
    EXPECT_EQ(d.campo_monto()->placeholderText(), "0,00");
    // An empty field or 0 keeps the dialog open without a word.
    for (const char* texto : {"", "0", "0,00"}) {
        d.campo_monto()->setText(texto);
        d.boton_cobrar()->click();
        EXPECT_FALSE(d.resultado()) << texto;
    }
    // A comma with one decimal is accepted and becomes 12.50.
    d.campo_monto()->setText("12,5");
    d.combo_forma()->setCurrentIndex(1);
    d.boton_cobrar()->click();
    ASSERT_TRUE(d.resultado());
    const auto [pago, nombre, recibo] = *d.resultado();
    EXPECT_EQ(pago.forma_pago_id, 2);
    EXPECT_EQ(pago.monto, Dinero("12.50"));
    EXPECT_EQ(nombre, "Tarjeta");
    EXPECT_TRUE(recibo);
}

TEST(DividirCuentaDialog, SinFormasDePagoNoAcepta) {
    // A total of 90 with 40 outstanding means 50 already paid. The empty list leaves no payment
    // method to choose, so charging must not close the dialog.
    DividirCuentaDialog d(Dinero("90"), Dinero("40"), {});
    ASSERT_TRUE(d.etiqueta_ya_pagado());
    EXPECT_EQ(d.etiqueta_ya_pagado()->text(), "$ 50,00");
    EXPECT_EQ(d.etiqueta_saldo()->text(), "$ 40,00");
    d.boton_cobrar()->click();
    EXPECT_FALSE(d.resultado());
    EXPECT_NE(d.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace varnel
