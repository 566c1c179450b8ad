/*
 * Types into the price dialog of a product and follows how cost, margin and sale price recompute
 * one another, when the OK and apply buttons are enabled, and what the dialog returns. Steps in
 * the long test build on each other: a value left in a field by one step feeds the next, so they
 * cannot be reordered freely.
 */
#include "ui/views/catalogo/editar_precio_producto_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "support/datos_catalogo.h"
#include "support/mensajes_guionados.h"

namespace varnel {
namespace {

Producto con_precios(const char* costo, const char* venta) {
    Producto p = pruebas::producto_nuevo("A7", "Yerba");
    p.precio_costo = Dinero(costo);
    p.precio_venta = Dinero(venta);
    return p;
}

// Erases the field first and then sends real keys, so an empty `texto` leaves it empty. The dialog
// sees every intermediate text, not just the final one.
void escribir(QLineEdit* campo, const QString& texto) {
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Backspace);
    QTest::keyClicks(campo, texto);
}

TEST(EditarPrecioProductoDialog, CamposVinculadosPorcentajeYBotonAceptar) {
    MensajesGuionadosInstalados instalados;
    EditarPrecioProductoDialog d(con_precios("1200.50", "1500"));
    EXPECT_EQ(d.windowTitle(), "Editar precio — A7");
    EXPECT_EQ(d.campo_costo()->text(), "1200.50");
    EXPECT_EQ(d.campo_venta()->text(), "1500.00");
    // 1500 / 1200.50 = 1.24948, a margin of 24.95 once rounded to two decimals.
    EXPECT_EQ(d.campo_margen()->text(), "24.95");
    EXPECT_FALSE(d.boton_ok()->isEnabled());
    EXPECT_TRUE(d.aumentar()->isChecked());
    EXPECT_FALSE(d.boton_aplicar()->isDefault());

    // Cost and margin give the sale price; the sale price gives the margin back.
    struct Caso {
        const char* costo;
        const char* margen;
        const char* venta;
    };
    // The first case falls on a tie: 10.05 × 1.30 = 13.065, which goes to the even 13.06. The last
    // gives 0.5 × 1.125 = 0.5625, shown as 0.56.
    for (const Caso& c : {Caso{"10.05", "30", "13.06"}, Caso{"100", "0", "100.00"}, Caso{"0.5", "12.5", "0.56"}}) {
        escribir(d.campo_costo(), c.costo);
        escribir(d.campo_margen(), c.margen);
        EXPECT_EQ(d.campo_venta()->text(), c.venta) << c.costo << " " << c.margen;
    }
    // The margin is still 12.5 from the last case, so 80 × 1.125 = 90. Then a sale price of 100
    // over a cost of 80 turns it into 25.
    escribir(d.campo_costo(), "80");
    EXPECT_EQ(d.campo_venta()->text(), "90.00");
    escribir(d.campo_venta(), "100");
    EXPECT_EQ(d.campo_margen()->text(), "25.00");
    EXPECT_TRUE(d.boton_ok()->isEnabled());

    // The percent applies to the sale price in the field; then waits for a new entry.
    escribir(d.campo_porcentaje(), "150");
    d.disminuir()->setChecked(true);
    d.boton_aplicar()->click();
    EXPECT_EQ(d.campo_venta()->text(), "0.00");
    EXPECT_FALSE(d.boton_aplicar()->isEnabled());
    escribir(d.campo_venta(), "100");
    escribir(d.campo_porcentaje(), "12.5");
    EXPECT_TRUE(d.boton_aplicar()->isEnabled());
    d.aumentar()->setChecked(true);
    d.boton_aplicar()->click();
    EXPECT_EQ(d.campo_venta()->text(), "112.50");
    EXPECT_EQ(d.campo_margen()->text(), "40.62");  // 40.625 to even

    // Typing the opening values back disables OK again; an empty cost is a cost of 0.
    escribir(d.campo_costo(), "1200.5");
    escribir(d.campo_venta(), "1500");
    EXPECT_FALSE(d.boton_ok()->isEnabled());
    escribir(d.campo_costo(), "");
    EXPECT_TRUE(d.boton_ok()->isEnabled());
    d.boton_ok()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.precio_costo(), Decimal(0));
    EXPECT_EQ(d.precio_venta(), Decimal(1500));
    EXPECT_TRUE(instalados.guion.mostrados.empty());
}

TEST(EditarPrecioProductoDialog, SinPrecioDeVentaLegibleNoAcepta) {
    MensajesGuionadosInstalados instalados;
    // Both an empty field and a lone point read as a price of 0. That differs from the opening 20,
    // so OK is enabled, and it is the press that gets refused.
    for (const char* venta : {"", "."}) {
        EditarPrecioProductoDialog d(con_precios("10", "20"));
        escribir(d.campo_venta(), venta);
        EXPECT_EQ(d.campo_venta()->text(), venta);
        EXPECT_TRUE(d.boton_ok()->isEnabled());
        d.boton_ok()->click();
        EXPECT_NE(d.result(), QDialog::Accepted) << venta;
        EXPECT_EQ(d.precio_venta(), Decimal(0));
    }
    ASSERT_EQ(instalados.guion.mostrados.size(), 2u);
    EXPECT_EQ(instalados.guion.mostrados[1].titulo, "Datos incompletos");
    EXPECT_EQ(instalados.guion.mostrados[1].texto, "El precio de venta es obligatorio");
}

}  // namespace
}  // namespace varnel
