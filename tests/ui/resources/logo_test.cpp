/*
 * Checks that an SVG logo is scaled to fit a box without distortion, can be recoloured, and yields
 * a null pixmap instead of an error when it can't be drawn. The file-based tests write their own
 * SVG into a temporary folder that lives as long as the fixture; the last one draws the program's
 * own logo.
 */
#include "ui/resources/logo.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ui/resources/archivo_temporal.h"

namespace varnel {
namespace {

class Logo : public ::testing::Test {
protected:
    QString escribir(const QByteArray& contenido) {
        return escribir_temporal(dir, QStringLiteral("logo.svg"), contenido);
    }
    QTemporaryDir dir;
};

const QByteArray SVG_400x200 =
    "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='200' viewBox='0 0 400 200'>"
    "<rect x='0' y='0' width='400' height='200' fill='#1d1e1d'/></svg>";

TEST_F(Logo, EncajaManteniendoProporcionesConEscalaDePantalla) {
    const QString ruta = escribir(SVG_400x200);
    const QPixmap p = pixmap_logo_desde(ruta, 176, 64);
    // The tighter limit decides: 176/400 is 0.44 and 64/200 is 0.32, so the logo measures 128 by
    // 64, doubled in pixels by the default ratio of 2.
    EXPECT_EQ(p.size(), QSize(256, 128));
    EXPECT_EQ(p.deviceIndependentSize().toSize(), QSize(128, 64));
    EXPECT_EQ(p.devicePixelRatio(), 2.0);
    const QPixmap uno = pixmap_logo_desde(ruta, 100, 100, {}, 1.0);
    // Here the width decides: 100/400 is 0.25, giving 100 by 50.
    EXPECT_EQ(uno.size(), QSize(100, 50));
}

TEST_F(Logo, ReemplazaElColorDeLasLetras) {
    const QString ruta = escribir(SVG_400x200);
    const QImage original = pixmap_logo_desde(ruta, 40, 20, {}, 1.0).toImage();
    const QImage blanco = pixmap_logo_desde(ruta, 40, 20, QStringLiteral("#ffffff"), 1.0).toImage();
    // The centre of the 40 by 20 image, well away from smoothed edges.
    EXPECT_EQ(QColor(original.pixel(20, 10)).name(), "#1d1e1d");
    EXPECT_EQ(QColor(blanco.pixel(20, 10)).name(), "#ffffff");
}

TEST_F(Logo, CualquierFallaDaUnaImagenVacia) {
    EXPECT_TRUE(pixmap_logo_desde(dir.filePath(QStringLiteral("falta.svg")), 100, 100).isNull());
    EXPECT_TRUE(pixmap_logo_desde(escribir("no es svg"), 100, 100).isNull());
    EXPECT_TRUE(pixmap_logo_desde(escribir("<svg xmlns='http://www.w3.org/2000/svg' width='0' "
                                           "height='0'></svg>"),
                                  100, 100)
                    .isNull());
}

TEST(LogoDefecto, ElLogoPropioSeDibuja) {
    const QPixmap p = pixmap_logo_defecto(176, 64);
    ASSERT_FALSE(p.isNull());
    EXPECT_LE(p.deviceIndependentSize().width(), 176);
    EXPECT_EQ(p.deviceIndependentSize().height(), 64);
}

}  // namespace
}  // namespace varnel
