#pragma once

#include <QString>

class QLabel;

namespace varnel {

// Letters of the salon screen's own texts. The application style sheet sets a font for every
// widget, so a size given by font alone would not show: these set the style sheet too.

// "font-size: {px}px; font-weight: {peso};" and, with `mono`, the monospaced family.
QString estilo_letra(int px, int peso = 400, bool mono = false);

// The label's font and style sheet for that letter, with `extra` declarations after it.
void aplicar_letra(QLabel* etiqueta, int px, int peso = 400, bool mono = false, const QString& extra = {});

// A tooltip that shows `texto` as it is: tooltips would read markup in it as rich text, and the
// names and notes shown come from the waiters' phones too. Line breaks stay line breaks.
QString ayuda_sin_formato(const QString& texto);

}  // namespace varnel
