/*
 * A timer drives the background of a label: each tick counts down, flips the phase and rewrites
 * the label's style sheet as the stored base plus one background rule, until the countdown ends on
 * the strong colour.
 */
#include "ui/views/mesas/parpadeo.h"

#include <QLabel>

namespace varnel {

namespace {

// Lets pintar append "; background:" to any base: "padding: 1px 6px;" loses its final semicolon
// first.
QString sin_cierre(QString estilo) {
    while (!estilo.isEmpty() && (estilo.back() == QLatin1Char(';') || estilo.back().isSpace())) estilo.chop(1);
    return estilo;
}

}  // namespace

_Parpadeo::_Parpadeo(QLabel* etiqueta, const QString& estilo_base, int periodo_ms)
    : QObject(etiqueta), etiqueta_(etiqueta), base_(sin_cierre(estilo_base)) {
    timer_.setInterval(periodo_ms);
    connect(&timer_, &QTimer::timeout, this, &_Parpadeo::tic);
}

void _Parpadeo::iniciar() {
    // Odd ticks paint pale and even ones amber, so an even count ends on amber.
    restantes_ = 2 * _PARPADEOS;
    palido_ = false;
    pintar(QString::fromLatin1(COLOR_PARPADEO_FUERTE));
    timer_.start();
}

void _Parpadeo::fijar() {
    timer_.stop();
    palido_ = false;
    pintar(QString::fromLatin1(COLOR_PARPADEO_FUERTE));
}

void _Parpadeo::detener() { timer_.stop(); }

void _Parpadeo::tic() {
    --restantes_;
    palido_ = !palido_;
    pintar(QString::fromLatin1(palido_ ? COLOR_PARPADEO_PALIDO : COLOR_PARPADEO_FUERTE));
    if (restantes_ <= 0) fijar();
}

void _Parpadeo::pintar(const QString& color) {
    color_ = color;
    etiqueta_->setStyleSheet(base_ + QStringLiteral("; background:") + color + QLatin1Char(';'));
}

}  // namespace varnel
