/*
 * Covers a parent widget with a filled background, a spinner and an optional caption. `mostrar`
 * fits the cover to the parent and starts the spinner; while it is shown, an event filter on the
 * parent repeats the fit at each resize.
 */
#include "ui/widgets/spinner_overlay.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/resources/tema.h"

namespace varnel {

SpinnerOverlay::SpinnerOverlay(QWidget* parent, const QString& texto, const QString& color)
    : QWidget(parent), spinner_(new Spinner(color, 44, this)) {
    setObjectName(QStringLiteral("SpinnerOverlay"));
    auto* caja = new QVBoxLayout(this);
    caja->setAlignment(Qt::AlignCenter);
    caja->setSpacing(14);
    caja->addWidget(spinner_, 0, Qt::AlignCenter);
    if (!texto.isEmpty()) {
        leyenda_ = new QLabel(texto, this);
        leyenda_->setAlignment(Qt::AlignCenter);
        leyenda_->setObjectName(QStringLiteral("LeyendaSpinner"));
        leyenda_->setStyleSheet(QStringLiteral("font-size: 14px;"));
        caja->addWidget(leyenda_, 0, Qt::AlignCenter);
    }
    // A child is not told when its parent changes size, hence the filter. The parent must not be
    // null.
    parent->installEventFilter(this);
    hide();
}

void SpinnerOverlay::ajustar() {
    setGeometry(parentWidget()->rect());
    raise();
}

void SpinnerOverlay::mostrar() {
    ajustar();
    spinner_->start();
    show();
    raise();
}

void SpinnerOverlay::ocultar() {
    spinner_->stop();
    hide();
}

bool SpinnerOverlay::eventFilter(QObject* objeto, QEvent* evento) {
    // `isHidden` is true only after an explicit hide, so a cover already shown keeps its size
    // right even while its parent is off screen. A hidden one can wait, as `mostrar` fits it
    // again.
    if (objeto == parentWidget() && evento->type() == QEvent::Resize && !isHidden()) ajustar();
    return QWidget::eventFilter(objeto, evento);
}

void SpinnerOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(fondo_segun_modo(QStringLiteral("#ffffff"))));
}

}  // namespace varnel
