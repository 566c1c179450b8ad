/*
 * Clicks through two combos in which several entries can be ticked at once, and compares the ids
 * they report with the summary in their read-only line. The first keeps its popup open between
 * clicks and has a row 0 that stands for all the others; the second opens a panel with a search
 * box above its options. Ids come back in the order the options were given, not in the order of
 * the clicks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTest>

#include "ui/widgets/combo_check_buscable.h"
#include "ui/widgets/combo_familias.h"

namespace varnel {
namespace {

// The popup must be open, since the click goes to the row's laid-out position. It is sent to the
// viewport because that is where item views receive the mouse.
void clic_en_fila(ComboFamilias& combo, int fila) {
    QAbstractItemView* vista = combo.view();
    const QRect r = vista->visualRect(combo.model()->index(fila, 0));
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, r.center());
}

void clic_en_fila(QListWidget* lista, int fila) {
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(fila)).center());
}

TEST(ComboFamilias, LasFilasSeAlternanSinCerrarYLaDeTodasSigueALasDemas) {
    ComboFamilias combo({{7, "Bebidas"}, {3, "Almacén"}, {9, "Lácteos"}});
    combo.resize(300, 30);
    combo.show();
    EXPECT_EQ(combo.lineEdit()->text(), "Ninguna (sin restricción de familia)");
    EXPECT_TRUE(combo.lineEdit()->isReadOnly());
    EXPECT_EQ(combo.lineEdit()->cursor().shape(), Qt::PointingHandCursor);
    // Three families plus row 0, so the family at position i sits in row i + 1.
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), "Todas las familias");

    QTest::mouseClick(combo.lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(combo.view()->isVisible());
    struct Paso {
        int fila;
        std::vector<int64_t> marcados;
        const char* resumen;
        bool todas;
    };
    // Each step starts from the ticks the previous one left. Ticking row 3 completes the set, so
    // row 0 becomes ticked too; clicking row 0 then clears everything, and clicking it again ticks
    // everything. Unticking row 1 leaves {3, 9} and takes the tick off row 0.
    const Paso pasos[] = {
        {2, {3}, "Almacén", false},
        {1, {7, 3}, "2 familias seleccionadas", false},
        {3, {7, 3, 9}, "Todas las familias", true},
        {0, {}, "Ninguna (sin restricción de familia)", false},
        {0, {7, 3, 9}, "Todas las familias", true},
        {1, {3, 9}, "2 familias seleccionadas", false},
    };
    for (const Paso& paso : pasos) {
        SCOPED_TRACE(paso.resumen);
        clic_en_fila(combo, paso.fila);
        EXPECT_TRUE(combo.view()->isVisible());
        EXPECT_EQ(combo.ids_marcados(), paso.marcados);
        EXPECT_EQ(combo.lineEdit()->text(), paso.resumen);
        const auto* modelo = static_cast<QStandardItemModel*>(combo.model());
        EXPECT_EQ(modelo->item(0)->checkState() == Qt::Checked, paso.todas);
    }
    combo.hidePopup();

    // Replaces the ticks {3, 9} left by the last step instead of adding to them.
    combo.marcar({9});
    EXPECT_EQ(combo.ids_marcados(), (std::vector<int64_t>{9}));
    EXPECT_EQ(combo.lineEdit()->text(), "Lácteos");
}

TEST(ComboFamilias, SinFamiliasTodasNoQuedaTildada) {
    ComboFamilias combo({});
    // With no families, row 0 has nothing to stand for, so toggling it must not leave the summary
    // saying that all are chosen.
    combo.alternar(0);
    EXPECT_TRUE(combo.ids_marcados().empty());
    EXPECT_EQ(combo.resumen(), "Ninguna (sin restricción de familia)");
}

TEST(ComboCheckBuscable, AbreDebajoFiltraYResume) {
    QWidget ventana;
    ventana.resize(400, 300);
    auto* combo = new ComboCheckBuscable({{1, "Almacén Sur"}, {2, "Bar Norte"}, {3, "Almacén Norte"}},
                                         "Todos los clientes", "Todos los clientes", "Buscar cliente...", &ventana);
    combo->setGeometry(10, 10, 180, 30);
    ventana.show();
    // The position and focus checks below depend on the window really being on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    EXPECT_EQ(combo->linea()->text(), "Todos los clientes");
    EXPECT_TRUE(combo->linea()->isReadOnly());
    EXPECT_FALSE(combo->panel()->isVisible());

    // Text already in the search box is selected when the panel opens, so typing "norte" further
    // down replaces it instead of extending it.
    combo->busqueda()->setText("viejo");
    QTest::mouseClick(combo->linea(), Qt::LeftButton);
    ASSERT_TRUE(combo->panel()->isVisible());
    EXPECT_EQ(combo->panel()->width(), 240);
    // Just below the line (the platform may add a thin window frame).
    const QPoint debajo = combo->mapToGlobal(QPoint(0, combo->height()));
    EXPECT_LE(std::abs(combo->panel()->geometry().left() - debajo.x()), 4);
    EXPECT_GE(combo->panel()->geometry().top(), debajo.y());
    EXPECT_LE(combo->panel()->geometry().top(), debajo.y() + 4);
    EXPECT_EQ(combo->busqueda()->placeholderText(), "Buscar cliente...");
    EXPECT_EQ(QApplication::focusWidget(), combo->busqueda());
    EXPECT_EQ(combo->busqueda()->selectedText(), "viejo");
    EXPECT_LE(combo->lista()->maximumHeight(), 220);

    QTest::keyClicks(combo->busqueda(), "norte");
    EXPECT_TRUE(combo->lista()->item(0)->isHidden());
    EXPECT_FALSE(combo->lista()->item(1)->isHidden());
    // Row numbers still count hidden rows, so row 2 is "Almacén Norte" although row 0 is filtered
    // out. It is clicked before row 1, yet the ids come back as {2, 3}.
    clic_en_fila(combo->lista(), 2);
    EXPECT_EQ(combo->linea()->text(), "Almacén Norte");
    clic_en_fila(combo->lista(), 1);
    EXPECT_EQ(combo->linea()->text(), "2 seleccionados");
    EXPECT_EQ(combo->ids_marcados(), (std::vector<int64_t>{2, 3}));

    // The constructor was given the same text twice, and both extremes, all ticked and none
    // ticked, show it.
    combo->marcar({1, 2, 3});
    EXPECT_EQ(combo->linea()->text(), "Todos los clientes");
    combo->marcar({});
    EXPECT_EQ(combo->linea()->text(), "Todos los clientes");
}

}  // namespace
}  // namespace varnel
