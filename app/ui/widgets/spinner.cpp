/*
 * Paints a faint full ring with a stronger arc over it, and turns the arc clockwise with a timer
 * that advances an angle and asks for a repaint. `start` goes back to angle zero, while `stop`
 * leaves the arc where it was.
 */
#include "ui/widgets/spinner.h"

#include <QPainter>
#include <QPen>

namespace varnel {

namespace {
constexpr int INTERVALO_MS = 40;
// A turn takes 360 / 12 = 30 ticks of 40 ms.
constexpr int PASO_GRADOS = 12;
constexpr int ARCO_GRADOS = 100;
}  // namespace

Spinner::Spinner(const QString& color, int diametro, QWidget* parent)
    : QWidget(parent), color_(color) {
    setFixedSize(diametro, diametro);
    timer_.setInterval(INTERVALO_MS);
    connect(&timer_, &QTimer::timeout, this, &Spinner::avanzar);
}

void Spinner::start() {
    angulo_ = 0;
    timer_.start();
    update();
}

void Spinner::stop() { timer_.stop(); }

void Spinner::avanzar() {
    angulo_ = (angulo_ + PASO_GRADOS) % 360;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 4 px pen falls outside the ellipse, so without the inset the edge would clip the
    // ring.
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    QColor pista = color_;
    pista.setAlpha(45);
    p.setPen(QPen(pista, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
    p.setPen(QPen(color_, 4, Qt::SolidLine, Qt::RoundCap));
    // Qt measures angles counter-clockwise in sixteenths of a degree.
    p.drawArc(r, -angulo_ * 16, ARCO_GRADOS * 16);
}

}  // namespace varnel
