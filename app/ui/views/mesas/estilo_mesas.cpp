/*
 * Gives labels their lettering and turns plain text into rich text that displays literally.
 * aplicar_letra puts the same size and weight in both the font and the style sheet, so the two
 * agree.
 */
#include "ui/views/mesas/estilo_mesas.h"

#include <QFont>
#include <QLabel>

#include "ui/views/ventas/celdas_carrito.h"

namespace varnel {

QString estilo_letra(int px, int peso, bool mono) {
    QString estilo = QStringLiteral("font-size: %1px; font-weight: %2;").arg(px).arg(peso);
    if (mono) estilo += QStringLiteral(" font-family: \"JetBrains Mono\";");
    return estilo;
}

void aplicar_letra(QLabel* etiqueta, int px, int peso, bool mono, const QString& extra) {
    QFont letra = mono ? _fuente_mono(px) : etiqueta->font();
    letra.setPixelSize(px);
    letra.setWeight(static_cast<QFont::Weight>(peso));
    etiqueta->setFont(letra);
    etiqueta->setStyleSheet(extra.isEmpty() ? estilo_letra(px, peso, mono)
                                            : estilo_letra(px, peso, mono) + QLatin1Char(' ') + extra);
}

QString ayuda_sin_formato(const QString& texto) {
    if (texto.isEmpty()) return texto;
    // Escaping comes before the newline replacement; in the other order the inserted break tags
    // would be escaped and shown as text.
    return QStringLiteral("<qt>") + texto.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
           QStringLiteral("</qt>");
}

}  // namespace varnel
