/*
 * Wraps a product name into a two-line label and paints it on a button of fixed size. The
 * constructor leaves the label empty: ajustar_etiqueta() sets it, and has to run again when the
 * font or the name changes, since the wrapping is measured with the font of that moment.
 * paintEvent() then draws that stored text itself.
 */
#include "ui/views/ventas/boton_producto_rapido.h"

#include <QPainter>
#include <QStringList>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace varnel {

QString _ajustar_texto_panel_rapido(const QString& nombre, const QFontMetrics& fm, int ancho) {
    const QStringList palabras = nombre.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (palabras.isEmpty()) return nombre;
    QStringList lineas;
    QString actual;
    for (qsizetype i = 0; i < palabras.size(); ++i) {
        if (actual.isEmpty()) {
            actual = palabras[i];
            continue;
        }
        const QString junta = actual + QLatin1Char(' ') + palabras[i];
        if (fm.horizontalAdvance(junta) <= ancho) {
            actual = junta;
            continue;
        }
        // With one line already in `lineas`, `actual` is the second: for "A B C" where no two
        // words fit together, the result is "A" and "B C", the latter elided.
        if (!lineas.isEmpty()) {
            // A third line would start: the second takes every remaining word.
            actual += QLatin1Char(' ') + palabras.mid(i).join(QLatin1Char(' '));
            break;
        }
        lineas << actual;
        actual = palabras[i];
    }
    lineas << actual;
    for (QString& l : lineas) l = fm.elidedText(l, Qt::ElideRight, ancho);
    return lineas.join(QLatin1Char('\n'));
}

_BotonProductoRapido::_BotonProductoRapido(Producto producto, QWidget* parent)
    : QPushButton(parent), producto_(std::move(producto)) {
    setObjectName(QStringLiteral("BotonProductoRapido"));
    setFixedSize(ANCHO, ALTO);
    setToolTip(QString::fromStdString(producto_.nombre) + QStringLiteral(" — ") +
               QString::fromStdString(producto_.precio_venta.to_string()));
}

void _BotonProductoRapido::ajustar_etiqueta() {
    // A style sheet's font arrives with polishing; measuring before it could wrap with the wrong
    // widths.
    ensurePolished();
    setText(_ajustar_texto_panel_rapido(QString::fromStdString(producto_.nombre).toUpper(), QFontMetrics(font())));
}

void _BotonProductoRapido::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The style draws the button without text, so the label is not painted twice.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    p.setFont(font());
    p.setPen(isDown() ? QColor(Qt::white) : palette().color(QPalette::ButtonText));
    p.drawText(rect().adjusted(4, 3, -4, -3), Qt::AlignCenter, text());
}

}  // namespace varnel
