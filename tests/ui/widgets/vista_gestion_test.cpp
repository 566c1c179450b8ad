#include "ui/widgets/vista_gestion.h"

#include <QImage>
#include <QPushButton>
#include <memory>
#include <gtest/gtest.h>

namespace varnel {
namespace {

// The colour of the icon's most opaque pixel, in the given mode.
QColor tinta(const QPushButton& boton, QIcon::Mode modo) {
    const QImage img = boton.icon().pixmap(QSize(18, 18), 1.0, modo).toImage();
    QColor mejor;
    int alfa = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > alfa) alfa = c.alpha(), mejor = c;
        }
    return mejor;
}

TEST(BotonConIcono, UnBotonRellenoLlevaElIconoBlancoYGrisAlDeshabilitarse) {
    struct Caso {
        const char* objeto;
        const char* esperado;
    };
    for (const Caso c : {Caso{"BotonPeligro", "#ffffff"}, Caso{"BotonPrimario", "#ffffff"},
                         Caso{"", "#dc2626"}}) {
        SCOPED_TRACE(c.objeto);
        std::unique_ptr<QPushButton> b(
            boton_con_icono("Dar de baja", "close", "#dc2626", c.objeto, nullptr));
        EXPECT_EQ(tinta(*b, QIcon::Normal).name(), c.esperado);
        if (*c.objeto) {
            EXPECT_EQ(tinta(*b, QIcon::Disabled).name(), "#8a94a3");
        }
    }
}

}  // namespace
}  // namespace varnel
