/*
 * Shows the change of a sale in large digits and animates it when the dialog appears. The
 * constructor builds the labels, the button and two idle animations; showEvent starts them, so
 * nothing moves before the dialog is shown. The count animation yields a progress from 0 to 1, and
 * monto_en turns each progress into the amount to print, ending on the exact change.
 * mostrar_vuelto wraps this in a blocking call.
 */
#include "ui/views/ventas/vuelto_dialog.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/resources/iconos.h"
#include "ui/resources/sombra_modal.h"

namespace varnel {

VueltoDialog::VueltoDialog(const Dinero& vuelto, const QString& titulo, const std::optional<Dinero>& total,
                           QWidget* parent)
    : QDialog(parent), vuelto_(vuelto) {
    setWindowTitle(titulo);
    setModal(true);
    setMinimumSize(560, 340);
    aplicar_sombra_modal(this);
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(32, 24, 32, 24);
    capa->setSpacing(12);

    auto* encabezado = new QLabel(QStringLiteral("VUELTO"), this);
    encabezado->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: bold; letter-spacing: 6px;"));
    encabezado->setAlignment(Qt::AlignCenter);
    capa->addWidget(encabezado);

    monto_ = new QLabel(QString::fromStdString(Dinero::cero().to_string()), this);
    monto_->setStyleSheet(QStringLiteral("color: #16a34a; font-size: 84px; font-weight: bold;"));
    monto_->setAlignment(Qt::AlignCenter);
    capa->addWidget(monto_, 1);

    if (total) {
        total_ = new QLabel(QStringLiteral("Total de la venta: ") + QString::fromStdString(total->to_string()), this);
        total_->setObjectName(QStringLiteral("Etiqueta"));
        total_->setAlignment(Qt::AlignCenter);
        capa->addWidget(total_);
    }

    aceptar_ = new QPushButton(icon("payments", 20), QStringLiteral("Aceptar (Enter)"), this);
    aceptar_->setObjectName(QStringLiteral("BotonExito"));
    aceptar_->setMinimumHeight(44);
    aceptar_->setDefault(true);
    connect(aceptar_, &QPushButton::clicked, this, &QDialog::accept);
    capa->addWidget(aceptar_);

    aparicion_ = new QPropertyAnimation(this, "windowOpacity", this);
    aparicion_->setDuration(DURACION_APARICION_MS);
    aparicion_->setStartValue(0.0);
    aparicion_->setEndValue(1.0);

    conteo_ = new QVariantAnimation(this);
    conteo_->setDuration(DURACION_CONTEO_MS);
    conteo_->setStartValue(0.0);
    conteo_->setEndValue(1.0);
    // The curve runs fast first and slows near the end: halfway through the time the progress is 1
    // - 0.5 * 0.5 * 0.5 = 0.875, so a change of 1000 already reads 875.
    conteo_->setEasingCurve(QEasingCurve::OutCubic);
    connect(conteo_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        monto_->setText(QString::fromStdString(monto_en(v.toReal()).to_string()));
    });
    // The final text comes from vuelto_ itself, whatever progress the last tick carried.
    connect(conteo_, &QVariantAnimation::finished, this,
            [this] { monto_->setText(QString::fromStdString(vuelto_.to_string())); });
}

// From 1 upwards the stored change is returned as it is, with no multiplication or rounding; a
// progress below 0 counts as 0.
Dinero VueltoDialog::monto_en(qreal progreso) const {
    if (progreso >= 1.0) return vuelto_;
    // Screen value only: the eased fraction of the change, rounded to cents.
    const Decimal fraccion = Decimal::desde_real(std::max<qreal>(0.0, progreso), 6);
    return Dinero(vuelto_.monto() * fraccion);
}

void VueltoDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    aceptar_->setFocus();
    setWindowOpacity(0.0);
    aparicion_->start();
    // A zero or negative change has nothing to count up to, so its text is set at once; otherwise
    // the label would keep the zero from the constructor.
    if (vuelto_.monto().signo() > 0) conteo_->start();
    else monto_->setText(QString::fromStdString(vuelto_.to_string()));
}

void mostrar_vuelto(QWidget* parent, const Dinero& vuelto, const QString& titulo, const std::optional<Dinero>& total) {
    VueltoDialog d(vuelto, titulo, total, parent);
    d.exec();
}

}  // namespace varnel
