/*
 * Checks the small functions that build section cards, titles, colour dots and labelled fields by
 * inspecting the layouts and children they produce. The results have no parent, so a unique_ptr
 * holds the outermost widget and Qt deletes the rest with it.
 */
#include "ui/widgets/secciones.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace varnel {
namespace {

TEST(Secciones, TarjetaConTituloYPunto) {
    auto [tarjeta, caja] = seccion(QStringLiteral("#22c55e"), QStringLiteral("Datos"));
    // Only the card is held, since its layout is destroyed together with it.
    std::unique_ptr<QFrame> duenio(tarjeta);
    EXPECT_EQ(tarjeta->property("card").toString(), "true");
    EXPECT_EQ(caja->contentsMargins(), QMargins(16, 16, 16, 16));
    EXPECT_EQ(caja->spacing(), 10);
    ASSERT_EQ(caja->count(), 1);
    auto* titulo = tarjeta->findChild<QLabel*>(QStringLiteral("TituloSeccion"));
    ASSERT_NE(titulo, nullptr);
    EXPECT_EQ(titulo->text(), "Datos");
    // Passing true picks the large variant, which has its own object name and 4 pixels of bottom
    // margin.
    std::unique_ptr<QWidget> grande(titulo_seccion(QStringLiteral("#000000"), QStringLiteral("X"), true));
    EXPECT_NE(grande->findChild<QLabel*>(QStringLiteral("TituloSeccionGrande")), nullptr);
    EXPECT_EQ(grande->layout()->contentsMargins(), QMargins(0, 0, 0, 4));

    std::unique_ptr<QLabel> punto(punto_color(QStringLiteral("#3b82f6")));
    EXPECT_EQ(punto->size(), QSize(10, 10));
    EXPECT_TRUE(punto->styleSheet().contains(QStringLiteral("#3b82f6")));
}

TEST(Secciones, CampoYFila) {
    auto* a = new QLineEdit;
    auto* b = new QLineEdit;
    // campo wraps its editor while b goes in directly, yet both get the same stretch.
    std::unique_ptr<QWidget> f(fila({campo(QStringLiteral("Nombre"), a), b}));
    auto* caja = qobject_cast<QHBoxLayout*>(f->layout());
    ASSERT_NE(caja, nullptr);
    EXPECT_EQ(caja->count(), 2);
    EXPECT_EQ(caja->stretch(0), 1);
    EXPECT_EQ(caja->stretch(1), 1);
    EXPECT_EQ(caja->spacing(), 12);
    auto* etiqueta = f->findChild<QLabel*>();
    ASSERT_NE(etiqueta, nullptr);
    EXPECT_EQ(etiqueta->text(), "Nombre");
    EXPECT_EQ(a->parentWidget(), etiqueta->parentWidget());
}

}  // namespace
}  // namespace varnel
