#pragma once

#include <QString>

namespace varnel {

// Applies the look to the whole application at once: the style sheet of the theme and mode,
// the interface font (message boxes and tooltips included) and a link colour readable on the
// mode's background.
void aplicar_apariencia(const QString& color_principal, bool modo_oscuro);

}  // namespace varnel
