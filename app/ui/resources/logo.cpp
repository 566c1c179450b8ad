/*
 * Renders an SVG logo to a pixmap: the file is read as text, optionally recoloured, scaled to fit
 * the requested box and painted on a transparent image. Each step that can fail returns an empty
 * pixmap.
 */
#include "ui/resources/logo.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "ui/resources/recursos.h"

namespace varnel {

QPixmap pixmap_logo_desde(const QString& ruta_svg, int ancho, int alto, const QString& color,
                          qreal escala) {
    QFile archivo(ruta_svg);
    if (!archivo.open(QIODevice::ReadOnly)) return {};
    QString texto = QString::fromUtf8(archivo.readAll());
    // A plain, case-sensitive text replacement, so it must run before the SVG is parsed.
    if (!color.isEmpty()) texto.replace(QStringLiteral("#1d1e1d"), color);

    QSvgRenderer svg(texto.toUtf8());
    if (!svg.isValid() || svg.defaultSize().isEmpty()) return {};
    // The box is in device pixels: 100 x 50 at scale 2.0 allows 200 x 100, and a square logo
    // becomes 100 x 100.
    const QSize limite(static_cast<int>(std::lround(ancho * escala)),
                       static_cast<int>(std::lround(alto * escala)));
    const QSize tamano = svg.defaultSize().scaled(limite, Qt::KeepAspectRatio);
    if (tamano.isEmpty()) return {};

    QImage imagen(tamano, QImage::Format_ARGB32_Premultiplied);
    if (imagen.isNull()) return {};
    imagen.fill(Qt::transparent);
    QPainter pintor(&imagen);
    if (!pintor.isActive()) return {};
    pintor.setRenderHint(QPainter::Antialiasing);
    svg.render(&pintor, QRectF(QPointF(0, 0), QSizeF(tamano)));
    pintor.end();

    QPixmap resultado = QPixmap::fromImage(imagen);
    // Makes those 100 x 100 pixels occupy 50 x 50 logical ones.
    resultado.setDevicePixelRatio(escala);
    return resultado;
}

QPixmap pixmap_logo_defecto(int ancho, int alto, const QString& color, qreal escala) {
    asegurar_recursos();
    return pixmap_logo_desde(ruta_recurso(QLatin1String(RECURSO_LOGO_ALTO)), ancho, alto, color,
                             escala);
}

}  // namespace varnel
