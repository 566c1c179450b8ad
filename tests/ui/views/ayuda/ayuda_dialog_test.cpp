/*
 * Checks the help dialog: a read-only table of 30 keyboard shortcuts, the link to the manual and
 * the close button. The table test samples rows by position, so adding or moving a shortcut means
 * updating those row numbers and the total. The size test shows the window first, because column
 * widths and the viewport height are settled only after layout.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include "ui/views/ayuda/ayuda_dialog.h"

namespace varnel {
namespace {

TEST(AyudaDialog, TablaFijaDeAtajosEnSuOrden) {
    AyudaDialog dialogo;
    EXPECT_EQ(dialogo.windowTitle(), "Ayuda — Manual y atajos de teclado");
    auto* tabla = dialogo.tabla();
    ASSERT_EQ(tabla->rowCount(), 30);
    EXPECT_EQ(tabla->horizontalHeaderItem(0)->text(), "Atajo");
    EXPECT_EQ(tabla->horizontalHeaderItem(1)->text(), "Acción");
    EXPECT_EQ(tabla->horizontalHeaderItem(2)->text(), "Pantalla");
    EXPECT_FALSE(tabla->verticalHeader()->isVisible());
    EXPECT_EQ(tabla->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(tabla->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);

    struct Fila {
        int fila;
        const char* atajo;
        const char* accion;
        const char* pantalla;
    };
    // Samples from the start, the middle and the end pin down the order without repeating the
    // whole table. Rows count from 0, so the last of the 30 is row 29.
    const Fila muestras[] = {
        {0, "F1", "Ayuda (este diálogo)", "Global"},
        {9, "F9", "Abrir caja", "Caja"},
        {17, "Alt+←  /  Alt+→", "Navegar entre módulos", "Global"},
        {19, "↑ ↓ ← →  /  Enter", "Moverse por el mapa / abrir mesa", "Mesas (salón)"},
        {24, "F10", "Cierre de mesa (imprime resumen, pasa a 'A pagar')", "Mesas (comanda)"},
        {29, "Esc  /  F8", "Volver al salón", "Mesas (comanda)"},
    };
    for (const auto& m : muestras) {
        EXPECT_EQ(tabla->item(m.fila, 0)->text(), QString::fromUtf8(m.atajo));
        EXPECT_EQ(tabla->item(m.fila, 1)->text(), QString::fromUtf8(m.accion));
        EXPECT_EQ(tabla->item(m.fila, 2)->text(), QString::fromUtf8(m.pantalla));
    }
    // Keys that act differently per screen are listed once per screen.
    for (const char* tecla : {"F2", "F4", "F6", "F7", "F12", "Ctrl+E", "Ctrl+L"}) {
        int veces = 0;
        // Each comparison adds 0 or 1. The whole cell must match, so a combined entry such as "Esc
        // /  F8" would not count for either of its keys.
        for (int f = 0; f < tabla->rowCount(); ++f) veces += tabla->item(f, 0)->text() == tecla;
        EXPECT_EQ(veces, 2) << tecla;
    }
}

TEST(AyudaDialog, AbreConLasColumnasEnterasYLaMayoriaDeLasFilas) {
    AyudaDialog dialogo;
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    auto* tabla = dialogo.tabla();
    // QTableWidget inherits sizeHintForColumn as a protected method, but it is public in
    // QAbstractItemView, so the call goes through a base pointer.
    const QAbstractItemView* vista = tabla;
    EXPECT_FALSE(tabla->horizontalScrollBar()->isVisible());
    // Every column, the stretched action column too, holds its longest text whole.
    for (int columna = 0; columna < 3; ++columna) EXPECT_GE(tabla->columnWidth(columna), vista->sizeHintForColumn(columna)) << columna;
    // Integer division counts whole rows only: a viewport of 400 with rows of 30 would give 13.
    const int filas_visibles = tabla->viewport()->height() / tabla->verticalHeader()->defaultSectionSize();
    EXPECT_GE(filas_visibles, 12);
}

TEST(AyudaDialog, EnlaceAlManualYBotonCerrar) {
    AyudaDialog dialogo;
    // Both markers take the same address, so the link has to show in full the address it opens.
    EXPECT_TRUE(dialogo.enlace_manual()->text().contains(QString("href=\"%1\">%1</a>").arg(URL_MANUAL)));
    EXPECT_TRUE(QString(URL_MANUAL).endsWith("/manual"));
    // The button is fetched by its standard role, so the test does not depend on a label that Qt
    // may translate.
    auto* cerrar = dialogo.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
    ASSERT_NE(cerrar, nullptr);
    dialogo.show();
    cerrar->click();
    EXPECT_FALSE(dialogo.isVisible());
}

}  // namespace
}  // namespace varnel
