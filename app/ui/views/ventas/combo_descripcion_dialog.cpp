/*
 * Builds a modal window that shows a name and its description in large type, with a single OK
 * button that ends it through accept().
 */
#include "ui/views/ventas/combo_descripcion_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/resources/sombra_modal.h"

namespace varnel {

ComboDescripcionDialog::ComboDescripcionDialog(const QString& nombre_producto, const QString& descripcion,
                                               QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(nombre_producto);
    setModal(true);
    setMinimumSize(520, 320);
    aplicar_sombra_modal(this);
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(24, 20, 24, 20);
    capa->setSpacing(12);
    nombre_ = new QLabel(nombre_producto, this);
    // Plain text is forced because a label otherwise guesses the format: a name such as
    // "<b>Combo</b>" would lose its signs and turn bold.
    nombre_->setTextFormat(Qt::PlainText);
    nombre_->setWordWrap(true);
    // The shared style sheet sets the labels' size; these two are meant to be read from afar.
    nombre_->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: bold;"));
    capa->addWidget(nombre_);
    descripcion_ = new QLabel(descripcion, this);
    descripcion_->setTextFormat(Qt::PlainText);
    descripcion_->setWordWrap(true);
    descripcion_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    descripcion_->setStyleSheet(QStringLiteral("font-size: 20px;"));
    // The stretch of 1 gives this label the spare height, so the name stays at the top and the
    // button at the bottom.
    capa->addWidget(descripcion_, 1);
    auto* fila = new QHBoxLayout();
    fila->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("BotonPrimario"));
    ok_->setMinimumSize(120, 40);
    // As the default button it also answers the Enter key.
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    fila->addWidget(ok_);
    capa->addLayout(fila);
}

}  // namespace varnel
