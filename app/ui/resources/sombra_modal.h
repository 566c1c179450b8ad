#pragma once

#include <QWidget>

namespace varnel {

// Drop shadow of dialogs (blur 30, offset 0/8, black at alpha 40); replaces any graphics effect.
void aplicar_sombra_modal(QWidget* widget);

}  // namespace varnel
