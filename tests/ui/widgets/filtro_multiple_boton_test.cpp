/*
 * Exercises a button whose menu holds checkable options, checking the ticked values, the button's
 * text and how often cambiado is emitted. Triggering an option emits it, while replacing the
 * options does not. The fixture gives each test a fresh button with three options, one of which
 * carries a null QVariant as its value.
 */
#include "ui/widgets/filtro_multiple_boton.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace varnel {
namespace {

using Opciones = QList<FiltroMultipleBoton::Opcion>;

// Finds an action by its visible label. Callers use the result without a check, so the label must
// exist in the menu.
QAction* opcion(FiltroMultipleBoton& f, const QString& nombre) {
    for (QAction* a : f.menu_opciones()->actions()) {
        if (a->text() == nombre) return a;
    }
    return nullptr;
}

class Filtro : public ::testing::Test {
protected:
    Filtro() {
        f.establecer_opciones({{1, QStringLiteral("Bebidas")},
                               {2, QStringLiteral("Lácteos")},
                               {QVariant(), QStringLiteral("Sin asignar")}});
    }
    FiltroMultipleBoton f{QStringLiteral("Familia")};
};

TEST_F(Filtro, TildarRenuevaElTextoYEmiteCambiado) {
    QSignalSpy cambios(&f, &FiltroMultipleBoton::cambiado);
    EXPECT_EQ(f.text(), "Familia");
    EXPECT_TRUE(f.seleccionados().isEmpty());
    opcion(f, QStringLiteral("Lácteos"))->trigger();
    EXPECT_EQ(f.text(), "Lácteos");
    opcion(f, QStringLiteral("Sin asignar"))->trigger();
    // One tick shows the option's own name; with two, the text returns to the title with a count.
    EXPECT_EQ(f.text(), "Familia (2)");
    // The null value counts as a ticked option like any other.
    EXPECT_EQ(f.seleccionados(), (QList<QVariant>{2, QVariant()}));
    EXPECT_EQ(cambios.count(), 2);
}

TEST_F(Filtro, NuevasOpcionesConservanLasTildadasSinEmitir) {
    opcion(f, QStringLiteral("Bebidas"))->trigger();
    opcion(f, QStringLiteral("Lácteos"))->trigger();
    QSignalSpy cambios(&f, &FiltroMultipleBoton::cambiado);
    // Ticks are matched by value: 2 keeps its tick, 1 disappears with its own, and 3 starts
    // unticked.
    f.establecer_opciones({{2, QStringLiteral("Lácteos")}, {3, QStringLiteral("Limpieza")}});
    EXPECT_EQ(f.seleccionados(), (QList<QVariant>{2}));
    EXPECT_EQ(f.text(), "Lácteos");
    EXPECT_EQ(cambios.count(), 0);
}

TEST_F(Filtro, LimpiarEmiteUnaVezYNadaSiNoHabiaTildes) {
    QSignalSpy cambios(&f, &FiltroMultipleBoton::cambiado);
    f.limpiar();
    EXPECT_EQ(cambios.count(), 0);
    for (const char* n : {"Bebidas", "Lácteos", "Sin asignar"}) opcion(f, QString::fromUtf8(n))->trigger();
    // Drops the three signals from the ticking above, so the 1 expected below is the clearing
    // alone, not one per option.
    cambios.clear();
    f.limpiar();
    EXPECT_EQ(cambios.count(), 1);
    EXPECT_TRUE(f.seleccionados().isEmpty());
    EXPECT_EQ(f.text(), "Familia");
}

TEST_F(Filtro, LaEntradaDeAdministracionVaAlFinalTrasUnSeparador) {
    QSignalSpy administrar(&f, &FiltroMultipleBoton::administrar);
    QSignalSpy cambios(&f, &FiltroMultipleBoton::cambiado);
    f.establecer_accion_abm(QStringLiteral("ABM Rubro"));
    auto acciones = f.menu_opciones()->actions();
    // Three options, the separator and the extra entry; the indexes below rely on this size.
    ASSERT_EQ(acciones.size(), 5);
    EXPECT_TRUE(acciones[3]->isSeparator());
    EXPECT_EQ(acciones[4]->text(), "ABM Rubro");
    acciones[4]->trigger();
    EXPECT_EQ(administrar.count(), 1);
    EXPECT_EQ(cambios.count(), 0);
    // It survives new options and is not an option itself.
    f.establecer_opciones({{7, QStringLiteral("Otra")}});
    // The earlier list is a copy from before the options changed, so it is fetched again: one
    // option, separator and entry.
    acciones = f.menu_opciones()->actions();
    ASSERT_EQ(acciones.size(), 3);
    EXPECT_EQ(acciones[2]->text(), "ABM Rubro");
    EXPECT_TRUE(f.seleccionados().isEmpty());
}

TEST_F(Filtro, UnClicEnUnaOpcionLaTildaYDejaElMenuAbierto) {
    QMenu* menu = f.menu_opciones();
    // popup returns at once, unlike exec, so the test can go on to click.
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* bebidas = opcion(f, QStringLiteral("Bebidas"));
    const QPoint centro = menu->actionGeometry(bebidas).center();
    QTest::mouseClick(menu, Qt::LeftButton, {}, centro);
    EXPECT_TRUE(bebidas->isChecked());
    // An ordinary QMenu closes when an action is clicked; this one must stay open so that several
    // can be ticked.
    EXPECT_TRUE(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, centro);
    EXPECT_FALSE(bebidas->isChecked());
    menu->close();
}

}  // namespace
}  // namespace varnel
