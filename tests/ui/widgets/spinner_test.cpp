/*
 * Checks a spinning ring and an overlay that covers its parent while the ring turns. The ring is
 * stepped by hand instead of waiting for a timer, then rendered to an image whose alpha is probed
 * along the circle. The overlay starts hidden; mostrar shows it and starts the spinner, and
 * ocultar reverses both.
 */
#include "ui/widgets/spinner.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

#include "ui/widgets/spinner_overlay.h"

namespace varnel {
namespace {

// Leaving out the window background keeps pixels the ring does not cover at alpha 0.
QImage pintar(Spinner& s) {
    QImage img(s.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    s.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Alpha of the ring at `grados` counter-clockwise from 3 o'clock.
int alfa_en(const QImage& img, double grados) {
    // For a 60-pixel image the radius is (60 - 8) / 2 = 26, so 0 degrees probes x = 56, y = 30.
    // The sine is subtracted because y grows downwards.
    const double r = (img.width() - 8) / 2.0;
    const double rad = grados * M_PI / 180.0;
    const int x = static_cast<int>(std::lround(img.width() / 2.0 + r * std::cos(rad)));
    const int y = static_cast<int>(std::lround(img.height() / 2.0 - r * std::sin(rad)));
    return qAlpha(img.pixel(x, y));
}

TEST(Spinner, GiraDoceGradosPorTickYVuelveACeroAlEmpezar) {
    Spinner s(QStringLiteral("#22c55e"));
    EXPECT_EQ(s.size(), QSize(44, 44));
    s.start();
    EXPECT_TRUE(s.activo());
    for (int i = 0; i < 31; ++i) s.avanzar();
    EXPECT_EQ(s.angulo(), 12);  // 372 modulo 360
    s.stop();
    EXPECT_FALSE(s.activo());
    // Stopping keeps the angle; it is the next start that resets it.
    EXPECT_EQ(s.angulo(), 12);
    s.start();
    EXPECT_EQ(s.angulo(), 0);
}

TEST(Spinner, PintaElArcoSobreLaPista) {
    QWidget padre;  // a child widget renders without a window background
    Spinner s(QStringLiteral("#22c55e"), 60, &padre);
    s.start();
    QImage img = pintar(s);
    // At angle 0 the arc covers from 3 o'clock 100 degrees counter-clockwise.
    EXPECT_EQ(alfa_en(img, 50), 255);
    // Outside the arc only the faint track remains, at an alpha of about 45.
    EXPECT_NEAR(alfa_en(img, -60), 45, 3);
    EXPECT_NEAR(alfa_en(img, 180), 45, 3);
    EXPECT_EQ(qAlpha(img.pixel(30, 30)), 0);  // the centre stays empty
    // After 15 ticks (180 degrees clockwise) the arc covers 180 to 80 degrees clockwise.
    for (int i = 0; i < 15; ++i) s.avanzar();
    img = pintar(s);
    // The arc now runs from -180 to -80 degrees, and -130 is its middle, as 50 was before.
    EXPECT_EQ(alfa_en(img, -130), 255);
    EXPECT_NEAR(alfa_en(img, 50), 45, 3);
}

TEST(SpinnerOverlay, CubreAlPadreYLoSigue) {
    QWidget padre;
    padre.resize(300, 200);
    // Qt delivers resize events to a hidden widget only once it is shown, so the overlay could not
    // follow the later resize otherwise.
    padre.show();
    SpinnerOverlay o(&padre, QStringLiteral("Ingresando…"));
    EXPECT_EQ(o.objectName(), "SpinnerOverlay");
    EXPECT_TRUE(o.isHidden());
    ASSERT_NE(o.leyenda(), nullptr);
    EXPECT_EQ(o.leyenda()->text(), "Ingresando…");
    o.mostrar();
    EXPECT_FALSE(o.isHidden());
    EXPECT_EQ(o.geometry(), padre.rect());
    EXPECT_TRUE(o.spinner()->activo());
    padre.resize(500, 400);
    EXPECT_EQ(o.geometry(), QRect(0, 0, 500, 400));
    // Opaque white, so nothing of the parent shows.
    QImage img(o.size(), QImage::Format_ARGB32);
    o.render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255));
    o.ocultar();
    EXPECT_TRUE(o.isHidden());
    EXPECT_FALSE(o.spinner()->activo());
}

TEST(SpinnerOverlay, SinLeyendaSoloElSpinner) {
    QWidget padre;
    SpinnerOverlay o(&padre);
    // Without a caption no label is created at all, not even an empty one.
    EXPECT_EQ(o.leyenda(), nullptr);
    EXPECT_EQ(o.findChildren<QLabel*>().size(), 0);
}

}  // namespace
}  // namespace varnel
