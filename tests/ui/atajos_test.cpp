/*
 * Key presses are sent straight to a line edit and the effects read back from it and from a list
 * beside it. One helper turns Escape into a clearing edit, another lets the line edit drive the
 * list's current row, so each must take some keys and leave the rest to the field. A last check
 * compares the entries of the shortcut table with one another. No window is shown.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "ui/atajos.h"

namespace varnel {
namespace {

TEST(LimpiarConEscape, ConTextoLimpiaYEmiteEdicionYEnter) {
    QLineEdit campo;
    limpiar_con_escape(&campo);
    QSignalSpy editado(&campo, &QLineEdit::textEdited);
    QSignalSpy enter(&campo, &QLineEdit::returnPressed);
    // setText emits textChanged but not textEdited, so the single edit counted below comes from
    // Escape alone.
    campo.setText("leche");
    QTest::keyClick(&campo, Qt::Key_Escape);
    EXPECT_TRUE(campo.text().isEmpty());
    ASSERT_EQ(editado.count(), 1);
    EXPECT_EQ(editado.at(0).at(0).toString(), QString());
    EXPECT_EQ(enter.count(), 1);
    // Empty: Esc passes on untouched.
    QTest::keyClick(&campo, Qt::Key_Escape);
    EXPECT_EQ(editado.count(), 1);
    EXPECT_EQ(enter.count(), 1);
}

TEST(LimpiarConEscape, AceptaElShortcutOverrideSoloConTexto) {
    QLineEdit campo;
    limpiar_con_escape(&campo);
    for (const bool con_texto : {true, false}) {
        campo.setText(con_texto ? "x" : "");
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
        // A new QKeyEvent starts out accepted; ignoring it first means that acceptance can only
        // come from the code under test. Accepting a ShortcutOverride makes Qt deliver the key to
        // the widget instead of firing a shortcut.
        override.ignore();
        QCoreApplication::sendEvent(&campo, &override);
        EXPECT_EQ(override.isAccepted(), con_texto);
    }
}

class NavegarLista : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"uno", "dos", "tres", "cuatro"}) lista.addItem(t);
        navegar_lista_con_flechas(&campo, &lista);
        campo.setText("abc");
    }
    QLineEdit campo;
    QListWidget lista;
};

TEST_F(NavegarLista, LasFlechasMuevenLaFilaYElCursorSeQueda) {
    campo.setCursorPosition(1);
    QTest::keyClick(&campo, Qt::Key_Down);
    EXPECT_EQ(lista.currentRow(), 0);
    QTest::keyClick(&campo, Qt::Key_Down);
    // The keypad flag does not count as a modifier: from no current row, three Downs give rows 0,
    // 1 and 2.
    QTest::keyClick(&campo, Qt::Key_Down, Qt::KeypadModifier);
    EXPECT_EQ(lista.currentRow(), 2);
    QTest::keyClick(&campo, Qt::Key_Up);
    EXPECT_EQ(lista.currentRow(), 1);
    EXPECT_EQ(campo.cursorPosition(), 1);
    EXPECT_EQ(campo.text(), "abc");
}

TEST_F(NavegarLista, ConModificadoresLaTeclaEsDelCampo) {
    campo.setCursorPosition(3);
    QTest::keyClick(&campo, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(campo.selectedText(), "abc");
    QTest::keyClick(&campo, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(lista.currentRow(), -1);
}

TEST_F(NavegarLista, InicioYFinSoloEnLosBordesDelTexto) {
    lista.setCurrentRow(1);
    // In "abc" the first Home goes from 1 to 0 and the first End to 3, both with the list still on
    // row 1. Only a key pressed when the cursor is already at that edge reaches the list: row 3,
    // then row 0.
    campo.setCursorPosition(1);
    QTest::keyClick(&campo, Qt::Key_Home);
    EXPECT_EQ(campo.cursorPosition(), 0);
    EXPECT_EQ(lista.currentRow(), 1);
    QTest::keyClick(&campo, Qt::Key_End);
    EXPECT_EQ(campo.cursorPosition(), 3);
    EXPECT_EQ(lista.currentRow(), 1);
    QTest::keyClick(&campo, Qt::Key_End);
    EXPECT_EQ(lista.currentRow(), 3);
    campo.setCursorPosition(0);
    QTest::keyClick(&campo, Qt::Key_Home);
    EXPECT_EQ(lista.currentRow(), 0);
}

TEST_F(NavegarLista, ConLaListaVaciaLaTeclaSeTraga) {
    lista.clear();
    campo.setCursorPosition(3);
    QTest::keyClick(&campo, Qt::Key_Down);
    EXPECT_EQ(campo.cursorPosition(), 3);
    EXPECT_EQ(lista.currentRow(), -1);
}

// Each pair is compared once. The same key may appear again as long as the page differs.
TEST(AtajosVentana, CadaTeclaActuaUnaSolaVezPorPagina) {
    for (std::size_t i = 0; i < ATAJOS_VENTANA.size(); ++i) {
        for (std::size_t j = i + 1; j < ATAJOS_VENTANA.size(); ++j) {
            EXPECT_FALSE(ATAJOS_VENTANA[i].tecla == ATAJOS_VENTANA[j].tecla &&
                         ATAJOS_VENTANA[i].pagina == ATAJOS_VENTANA[j].pagina)
                << ATAJOS_VENTANA[i].tecla;
        }
    }
}

}  // namespace
}  // namespace varnel
