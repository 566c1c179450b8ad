/*
 * Builds the first-run sign-in form inside the card that armar_pantalla_ingreso prepares, and
 * turns Enter in the password field or a click on the button into the same signal. A refused
 * attempt comes back through mostrar_error, which refits the height just as showEvent does.
 */
#include "ui/views/acceso/primer_ingreso_view.h"

#include <QLayout>
#include <QVBoxLayout>

#include "ui/views/acceso/login_view.h"

namespace varnel {

PrimerIngresoView::PrimerIngresoView(QWidget* parent, const QString& logo_path, bool con_portal)
    : QWidget(parent) {
    QVBoxLayout* caja =
        armar_pantalla_ingreso(this, QStringLiteral("Varnel — Primer ingreso"), QSize(420, 420), logo_path);
    // The fields are created as children of the card, the widget that owns this layout, not of the
    // window.
    QWidget* card = caja->parentWidget();
    caja->addSpacing(4);

    subtitulo_ = new QLabel(QString::fromUtf8(con_portal ? SUBTITULO_PORTAL : SUBTITULO_LOCAL), card);
    subtitulo_->setAlignment(Qt::AlignCenter);
    subtitulo_->setWordWrap(true);
    caja->addWidget(subtitulo_);
    caja->addSpacing(4);

    email_ = new QLineEdit(card);
    email_->setPlaceholderText(QStringLiteral("Email"));
    caja->addWidget(email_);

    password_ = new QLineEdit(card);
    password_->setPlaceholderText(QStringLiteral("Contraseña"));
    password_->setEchoMode(QLineEdit::Password);
    caja->addWidget(password_);

    ingresar_ = new QPushButton(QStringLiteral("Ingresar"), card);
    ingresar_->setObjectName(QStringLiteral("BotonPrimario"));
    caja->addWidget(ingresar_);

    error_ = crear_linea_error_ingreso(card);
    caja->addWidget(error_);

    connect(password_, &QLineEdit::returnPressed, this, &PrimerIngresoView::enviar);
    connect(ingresar_, &QPushButton::clicked, this, &PrimerIngresoView::enviar);

    email_->setFocus();
}

void PrimerIngresoView::enviar() { emit intento_ingreso(email_->text().trimmed(), password_->text()); }

void PrimerIngresoView::mostrar_error(const QString& mensaje) {
    error_->setText(mensaje);
    // Runs after setText because it measures the new message.
    ajustar_altura();
    password_->clear();
    password_->setFocus();
}

void PrimerIngresoView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    ajustar_altura();
}

// A wrapped label's height depends on its current width, so the first fit waits until the view is
// shown.
void PrimerIngresoView::ajustar_altura() {
    for (QLabel* texto : {subtitulo_, error_})
        texto->setMinimumHeight(texto->text().isEmpty() ? 0 : texto->heightForWidth(texto->width()));
    // Card first, then window: the window's minimum is computed from the card's. With a minimum of
    // 460, a window 420 high grows to 460; with 400 it stays at 420.
    for (QWidget* w : {static_cast<QWidget*>(subtitulo_->parentWidget()), static_cast<QWidget*>(this)}) {
        w->layout()->invalidate();
        w->layout()->activate();
    }
    const int minimo = layout()->minimumSize().height();
    if (minimo > height()) resize(width(), minimo);
}

}  // namespace varnel
