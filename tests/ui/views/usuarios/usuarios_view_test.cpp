/*
 * Drives the users view from the keyboard, with the keys sent to its search field, and reads the
 * effect from the search signal, the table's current row and a counter of the Esc presses that
 * reach the window. The fixture loads three users and activates the window before each test, since
 * focus and window shortcuts need an active window. The last test uses no keys and compares a
 * column width with the text it holds.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "ui/views/usuarios/usuarios_view.h"

namespace varnel {
namespace {

// The view inside a window that, like the main window, owns a window-wide Esc shortcut.
class UsuariosViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* capa = new QVBoxLayout(&ventana);
        vista = new UsuariosView(&ventana);
        capa->addWidget(vista);
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), &ventana);
        esc->setContext(Qt::WindowShortcut);
        QObject::connect(esc, &QShortcut::activated, [this] { ++esc_de_ventana; });
        vista->refrescar({{1, "ana", "Ana", "Cajero", true},
                          {2, "beto", "Beto", "Cajero", true},
                          {3, "caro", "Caro", "Cajero", false}});
        ventana.resize(800, 600);
        ventana.show();
        QApplication::setActiveWindow(&ventana);
        // A fatal failure here keeps the test body from running, so no key goes to a window that
        // cannot take it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
        vista->busqueda_input->setFocus();
    }

    // Owns the view, the layout and the shortcut as Qt children, so vista must not be deleted by
    // hand.
    QWidget ventana;
    UsuariosView* vista = nullptr;
    int esc_de_ventana = 0;
};

TEST_F(UsuariosViewTest, EscConTextoLimpiaYBuscaSinDispararElAtajoDeLaVentana) {
    QSignalSpy buscar(vista, &UsuariosView::buscar);
    vista->busqueda_input->setText("ana");
    QTest::keyClick(vista->busqueda_input, Qt::Key_Escape);
    EXPECT_TRUE(vista->busqueda_input->text().isEmpty());
    ASSERT_EQ(buscar.count(), 1);
    EXPECT_EQ(buscar.at(0).at(0).toString(), QString());
    EXPECT_EQ(esc_de_ventana, 0);

    // The field is empty by now, so this Esc is left to the window and asks for no new search.
    QTest::keyClick(vista->busqueda_input, Qt::Key_Escape);
    EXPECT_EQ(esc_de_ventana, 1);
    EXPECT_EQ(buscar.count(), 1);
}

TEST_F(UsuariosViewTest, LasTeclasDeListaMuevenLaTablaSoloSinModificadoresYEnLosBordesDelTexto) {
    QTableWidget* tabla = vista->tabla();
    QLineEdit* campo = vista->busqueda_input;
    QTest::keyClick(campo, Qt::Key_Down);
    QTest::keyClick(campo, Qt::Key_Down);
    EXPECT_EQ(tabla->currentRow(), 1);
    EXPECT_TRUE(campo->hasFocus());

    campo->setText("be");
    campo->setCursorPosition(1);
    QTest::keyClick(campo, Qt::Key_Home);  // the cursor moves, the table does not
    EXPECT_EQ(campo->cursorPosition(), 0);
    EXPECT_EQ(tabla->currentRow(), 1);
    QTest::keyClick(campo, Qt::Key_Down, Qt::ShiftModifier);  // text selection, not the list
    EXPECT_EQ(tabla->currentRow(), 1);
    // With no modifier held, Up moves from row 1 to row 0. The single selected row shows that the
    // selection follows the move instead of growing with it.
    QTest::keyClick(campo, Qt::Key_Up);
    EXPECT_EQ(tabla->currentRow(), 0);
    EXPECT_EQ(tabla->selectionModel()->selectedRows().size(), 1);
}

TEST_F(UsuariosViewTest, UnUsuarioLargoSeLeeEntero) {
    const QString largo = QStringLiteral("administracion.sucursal@almacen-don-pepe.com.ar");
    vista->refrescar({{1, largo, "Ana", "Cajero", true}});
    QTableWidget* tabla = vista->tabla();
    const int necesario = tabla->fontMetrics().horizontalAdvance(largo);
    EXPECT_GE(tabla->columnWidth(0), necesario);
}

}  // namespace
}  // namespace varnel
