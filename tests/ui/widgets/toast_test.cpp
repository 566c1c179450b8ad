/*
 * Shows toasts on parents of several sizes and checks that a parent keeps a single reused toast,
 * placed at its top right and sized to its width and text. Placement is checked both when a toast
 * is shown and after its parent is resized.
 */
#include "ui/widgets/toast.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(Toast, UnSoloAvisoPorPadreQueSeReutiliza) {
    QWidget padre;
    padre.resize(800, 600);
    Toast* primero = mostrar_toast(&padre, QStringLiteral("Venta registrada"));
    Toast* segundo = mostrar_toast(&padre, QStringLiteral("Otra venta"));
    EXPECT_EQ(primero, segundo);
    EXPECT_EQ(padre.findChildren<Toast*>().size(), 1);
    EXPECT_EQ(segundo->etiqueta()->text(), "Otra venta");
    EXPECT_TRUE(segundo->temporizador_activo());
    // isHidden() is used because the parent was never shown, so isVisible() would be false even
    // for a toast that is showing.
    EXPECT_FALSE(segundo->isHidden());
    EXPECT_EQ(segundo->objectName(), "ToastVenta");
    EXPECT_TRUE(segundo->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(segundo->focusPolicy(), Qt::NoFocus);
}

TEST(Toast, SeUbicaArribaALaDerecha) {
    struct Caso {
        int ancho_padre, ancho, x;
    };
    // Width 800 gives x = 800 - 320 - 16 = 464; width 200 leaves 200 - 32 = 168. At 100 the toast
    // stays 120 wide and x stops at 0 instead of going negative.
    for (const Caso c : {Caso{800, 320, 464}, Caso{200, 168, 16}, Caso{100, 120, 0}}) {
        QWidget padre;
        padre.resize(c.ancho_padre, 300);
        Toast* t = mostrar_toast(&padre, QStringLiteral("Hola"));
        EXPECT_EQ(t->width(), c.ancho) << c.ancho_padre;
        EXPECT_EQ(t->pos(), QPoint(c.x, 16)) << c.ancho_padre;
        EXPECT_GT(t->height(), 24);
    }
}

TEST(Toast, SeReubicaAlCambiarElPadreAunqueEsteOculto) {
    QWidget padre;
    padre.resize(800, 300);
    // Qt delays resize events for a widget that is not visible, so the parent must be shown for
    // the later resize to reach the toast at once.
    padre.show();
    Toast* t = mostrar_toast(&padre, QStringLiteral("Hola"));
    t->hide();
    padre.resize(400, 300);
    EXPECT_EQ(t->width(), 320);
    EXPECT_EQ(t->pos(), QPoint(64, 16));
}

TEST(Toast, UnTextoLargoCreceEnAlto) {
    QWidget padre;
    padre.resize(800, 300);
    Toast* t = mostrar_toast(&padre, QStringLiteral("Corto"));
    const int bajo = t->height();
    t->mostrar(QString(QStringLiteral("palabra ")).repeated(40));
    EXPECT_GT(t->height(), bajo);
}

}  // namespace
}  // namespace varnel
