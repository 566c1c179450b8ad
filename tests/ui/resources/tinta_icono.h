#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>

namespace varnel {

// The colour of the most opaque pixel of an icon drawn now at 18 pixels, in the given mode.
inline QColor tinta_icono(const QIcon& icono, QIcon::Mode modo = QIcon::Normal) {
    const QImage img = icono.pixmap(QSize(18, 18), 1.0, modo).toImage();
    QColor mejor;
    int alfa = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > alfa) alfa = c.alpha(), mejor = c;
        }
    return mejor;
}

}  // namespace varnel
