/*
 * Checks the dialog that lists the promotions applicable to a sale and lets the cashier use or
 * exclude one. Each test builds it from the candidates plus the promotion now applied, which may
 * be a stack of several. Clicking a row enables the buttons, and pressing one closes the dialog
 * with a result holding the action and the promotion; closing any other way leaves the result
 * empty.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "ui/views/ventas/promociones_venta_dialog.h"

namespace varnel {
namespace {

PromocionCandidata candidata(int64_t id, const char* nombre, const char* descuento) {
    PromocionCandidata c;
    c.promocion.id = id;
    c.promocion.nombre = nombre;
    c.monto_descuento = Dinero(descuento);
    return c;
}

// A table takes mouse events on its viewport, and visualItemRect() is in viewport coordinates. The
// dialog must be shown first so the row has a real position.
void clic_en_fila(QTableWidget* tabla, int fila) {
    QTest::mouseClick(tabla->viewport(), Qt::LeftButton, {}, tabla->visualItemRect(tabla->item(fila, 0)).center());
}

// Each cell must hold an item, even one with empty text, as item() returns null for an unset cell.
QStringList fila(const QTableWidget* tabla, int f) {
    QStringList r;
    for (int c = 0; c < tabla->columnCount(); ++c) r << tabla->item(f, c)->text();
    return r;
}

TEST(PromocionesVentaDialog, SinCandidatasSoloSePuedeCerrar) {
    PromocionesVentaDialog d({}, std::nullopt);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Promociones aplicables");
    EXPECT_EQ(d.minimumSize(), QSize(480, 360));
    EXPECT_EQ(d.tabla()->rowCount(), 0);
    EXPECT_FALSE(d.boton_usar()->isEnabled());
    EXPECT_FALSE(d.boton_excluir()->isEnabled());
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.resultado());
}

TEST(PromocionesVentaDialog, MarcaLasAplicadasDeUnaAcumuladaYPideUsarOExcluir) {
    const std::vector<PromocionCandidata> candidatas{candidata(1, "<i>Happy</i>", "1234.56"),
                                                     candidata(2, "Jubilados", "100"),
                                                     candidata(3, "Efectivo", "50")};
    // The stack copies the first candidate's id and name and adds up 1234.56 + 50 = 1284.56. Its
    // componentes decide the marks, so rows 0 and 2 carry one.
    PromocionCandidata acumulada = candidatas[0];
    acumulada.monto_descuento = Dinero("1284.56");
    acumulada.componentes = {candidatas[0], candidatas[2]};

    for (const char* accion : {"usar", "excluir", "cerrar"}) {
        SCOPED_TRACE(accion);
        PromocionesVentaDialog d(candidatas, acumulada);
        d.show();
        QStringList columnas;
        for (int i = 0; i < 3; ++i) columnas << d.tabla()->horizontalHeaderItem(i)->text();
        EXPECT_EQ(columnas, (QStringList{"Promoción", "Descuento", "Estado"}));
        EXPECT_EQ(d.tabla()->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        EXPECT_EQ(fila(d.tabla(), 0), (QStringList{"<i>Happy</i>", "$ 1.234,56", "🟢 Aplicada automáticamente"}));
        EXPECT_EQ(fila(d.tabla(), 1), (QStringList{"Jubilados", "$ 100,00", ""}));
        EXPECT_EQ(fila(d.tabla(), 2), (QStringList{"Efectivo", "$ 50,00", "🟢 Aplicada automáticamente"}));

        // A promotion already applied can be excluded but not used again.
        for (int f : {0, 2}) {
            clic_en_fila(d.tabla(), f);
            EXPECT_FALSE(d.boton_usar()->isEnabled());
            EXPECT_TRUE(d.boton_excluir()->isEnabled());
        }
        // The last row clicked is the one returned, hence "Jubilados" for both actions.
        clic_en_fila(d.tabla(), 1);
        EXPECT_TRUE(d.boton_usar()->isEnabled());

        // Comparing std::string compares the text; two const char* would compare addresses.
        const std::string a = accion;
        if (a == "usar") QTest::mouseClick(d.boton_usar(), Qt::LeftButton);
        if (a == "excluir") QTest::mouseClick(d.boton_excluir(), Qt::LeftButton);
        if (a == "cerrar") QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
        if (a == "cerrar") {
            EXPECT_EQ(d.result(), QDialog::Rejected);
            EXPECT_FALSE(d.resultado());
            continue;
        }
        EXPECT_EQ(d.result(), QDialog::Accepted);
        ASSERT_TRUE(d.resultado());
        EXPECT_EQ(d.resultado()->accion, QString::fromUtf8(accion));
        EXPECT_EQ(d.resultado()->promocion.nombre, "Jubilados");
    }
}

TEST(PromocionesVentaDialog, LaElegidaAManoLlevaLaMarca) {
    // A single promotion has no componentes and is marked itself, even though the first row
    // discounts more (10 against 5).
    PromocionesVentaDialog d({candidata(1, "A", "10"), candidata(2, "B", "5")}, candidata(2, "B", "5"));
    EXPECT_EQ(d.tabla()->item(0, 2)->text(), "");
    EXPECT_EQ(d.tabla()->item(1, 2)->text(), "🟢 Aplicada automáticamente");
}

}  // namespace
}  // namespace varnel
