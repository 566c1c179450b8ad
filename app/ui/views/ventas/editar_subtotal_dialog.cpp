/*
 * Lets the user type a new subtotal for a sale line and hands it back. The product name and unit
 * price are only displayed, and no quantity is computed here. The Ok button leads to accept(),
 * which lets the dialog close as accepted only with a filled, positive amount. The caller then
 * reads subtotal().
 */
#include "ui/views/ventas/editar_subtotal_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"
#include "ui/widgets/campo_monto.h"

namespace varnel {

EditarSubtotalDialog::EditarSubtotalDialog(const QString& nombre_producto, const Dinero& precio_unitario,
                                           const Dinero& subtotal_actual, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Fijar subtotal de la línea"));
    setModal(true);
    setMinimumWidth(320);
    aplicar_sombra_modal(this);
    auto* capa = new QVBoxLayout(this);
    auto* nombre = new QLabel(nombre_producto, this);
    // Plain text keeps a product name that contains markup, such as "<b>", from being rendered as
    // HTML.
    nombre->setTextFormat(Qt::PlainText);
    nombre->setObjectName(QStringLiteral("EtiquetaDestacada"));
    nombre->setWordWrap(true);
    capa->addWidget(nombre);
    auto* precio = new QLabel(QStringLiteral("P. unitario: ") + QString::fromStdString(precio_unitario.to_string()), this);
    precio->setObjectName(QStringLiteral("DescripcionModulo"));
    capa->addWidget(precio);
    auto* form = new QFormLayout();
    subtotal_ = new CampoMonto(subtotal_actual.monto(), Decimal(0), Decimal(99999999), 2, this);
    form->addRow(QStringLiteral("Subtotal ($)"), subtotal_);
    capa->addLayout(form);
    auto* nota = new QLabel(QStringLiteral("La cantidad se recalcula a partir de este subtotal."), this);
    nota->setObjectName(QStringLiteral("DescripcionModulo"));
    nota->setWordWrap(true);
    capa->addWidget(nota);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    aplicar_ = botones->button(QDialogButtonBox::Ok);
    // Only the captions change. The buttons keep their standard roles, so the box still emits
    // accepted and rejected.
    aplicar_->setText(QStringLiteral("Aplicar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(botones, &QDialogButtonBox::accepted, this, &EditarSubtotalDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    capa->addWidget(botones);
    subtotal_->setFocus();
    subtotal_->selectAll();
}

// Reads the field live, so the value is known to be positive only after the dialog was accepted;
// after a cancel it is whatever the field held.
Decimal EditarSubtotalDialog::subtotal() const { return subtotal_->valor(); }

// An empty field is tested first, so valor() is not read from it. On 0 the warning appears and the
// return skips QDialog::accept(), leaving the dialog open for a correction.
void EditarSubtotalDialog::accept() {
    if (subtotal_->esta_vacio() || subtotal_->valor().signo() <= 0) {
        mensajes().advertencia(this, QStringLiteral("Dato inválido"), QStringLiteral("El subtotal debe ser mayor a cero"));
        return;
    }
    QDialog::accept();
}

}  // namespace varnel
