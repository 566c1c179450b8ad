/*
 * Swallows the window-blocked and window-unblocked events of widgets that are not visible, and
 * lets all other events through.
 */
#include "ui/widgets/sin_bloqueo_en_ocultas.h"

#include <QEvent>
#include <QWidget>

namespace varnel {

bool SinBloqueoEnOcultas::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() != QEvent::WindowBlocked && evento->type() != QEvent::WindowUnblocked) return false;
    const auto* pagina = qobject_cast<QWidget*>(objeto);
    return pagina && !pagina->isVisible();
}

}  // namespace varnel
