#pragma once

#include <QString>

namespace varnel {

class Container;
struct Usuario;

// Applies the look to the whole application at once: the style sheet of the theme and mode,
// the interface font (message boxes and tooltips included) and a link colour readable on the
// mode's background.
void aplicar_apariencia(const QString& color_principal, bool modo_oscuro);

// The header's dark-mode switch: checks "configuracion.apariencia" (which may ask for a
// supervisor code), flips apariencia.modo_oscuro, saves the configuration file and applies the
// new look. A refusal or a failed save leaves the setting, the file and the look as they were
// and reaches the caller.
void alternar_modo_oscuro(Container& container, const Usuario& usuario);

}  // namespace varnel
