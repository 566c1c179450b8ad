#pragma once

#include <QPixmap>
#include <QString>

namespace varnel {

// The default brand logo fitted into `ancho` x `alto` logical pixels, rendered at `escala`
// device pixels per logical pixel. A non-empty `color` replaces the lettering colour "#1d1e1d".
// Any failure gives an empty picture.
QPixmap pixmap_logo_defecto(int ancho, int alto, const QString& color = {}, qreal escala = 2.0);
// Same, from an SVG file of the caller's choice.
QPixmap pixmap_logo_desde(const QString& ruta_svg, int ancho, int alto, const QString& color = {},
                          qreal escala = 2.0);

}  // namespace varnel
