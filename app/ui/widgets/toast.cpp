/*
 * Shows a message on a child frame that a single-shot timer hides again. `mostrar` sets the text
 * before calling `colocar`, because the height depends on how the text wraps. An event filter on
 * the parent calls `colocar` again at each resize, which keeps the frame in its corner.
 */
#include "ui/widgets/toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <algorithm>

namespace varnel {

Toast::Toast(QWidget* parent) : QFrame(parent), etiqueta_(new QLabel(this)) {
    setObjectName(QStringLiteral("ToastVenta"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral(
        "QFrame#ToastVenta { background: #15803d; border: none; border-radius: 8px; } "
        "QLabel { color: white; background: transparent; padding: 0; }"));
    auto* caja = new QHBoxLayout(this);
    caja->setContentsMargins(18, 12, 18, 12);
    etiqueta_->setWordWrap(true);
    etiqueta_->setFocusPolicy(Qt::NoFocus);
    caja->addWidget(etiqueta_);
    timer_.setSingleShot(true);
    timer_.setInterval(DURACION_MS);
    connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
    parent->installEventFilter(this);
    hide();
}

void Toast::mostrar(const QString& mensaje) {
    etiqueta_->setText(mensaje);
    colocar();
    show();
    raise();
    // Starting a running timer restarts it, so a second message gets its full time.
    timer_.start();
}

void Toast::colocar() {
    const int ancho_padre = parentWidget()->width();
    // The width follows the parent between 120 and 320 px: a parent of 1000 gives 320, one of 200
    // gives 168, and one of 100 gives 120, where the position below is held at 0.
    const int ancho = std::min(320, std::max(120, ancho_padre - 32));
    setFixedWidth(ancho);
    // The label wraps, so its height is known only for a given width.
    const int alto = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(ancho)
                                                   : sizeHint().height();
    setFixedHeight(alto);
    move(std::max(0, ancho_padre - ancho - 16), 16);
}

bool Toast::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == parentWidget() && evento->type() == QEvent::Resize) colocar();
    return QFrame::eventFilter(objeto, evento);
}

Toast* mostrar_toast(QWidget* parent, const QString& mensaje) {
    // Only direct children count, so a toast that belongs to a nested widget is not borrowed. A
    // hidden one is found as well and used again.
    auto* toast = parent->findChild<Toast*>(QString(), Qt::FindDirectChildrenOnly);
    if (toast == nullptr) toast = new Toast(parent);
    toast->mostrar(mensaje);
    return toast;
}

}  // namespace varnel
