/*
 * Attaches a soft, downward drop shadow to a widget; a null widget is ignored, and the widget
 * takes ownership of the effect.
 */
#include "ui/resources/sombra_modal.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>

namespace varnel {

void aplicar_sombra_modal(QWidget* widget) {
    if (widget == nullptr) return;
    auto* sombra = new QGraphicsDropShadowEffect(widget);
    sombra->setBlurRadius(30);
    sombra->setOffset(0, 8);
    sombra->setColor(QColor(0, 0, 0, 40));
    widget->setGraphicsEffect(sombra);  // deletes the previous effect
}

}  // namespace varnel
