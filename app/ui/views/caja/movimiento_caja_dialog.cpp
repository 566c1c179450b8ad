/*
 * Collects the type, amount and reason of a cash movement and accepts the form once both checks in
 * registrar() pass. It saves nothing itself: the caller runs the dialog and then reads datos().
 */
#include "ui/views/caja/movimiento_caja_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"
#include "ui/widgets/campo_monto.h"

namespace varnel {

MovimientoCajaDialog::MovimientoCajaDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Nuevo movimiento de caja"));
    setModal(true);
    setMinimumWidth(420);
    aplicar_sombra_modal(this);
    auto* capa = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    tipo_ = new QComboBox(this);
    // datos() returns the item data and not the label, so "Ingreso" can be reworded without
    // changing the value "ingreso".
    tipo_->addItem(QStringLiteral("Ingreso"), QStringLiteral("ingreso"));
    tipo_->addItem(QStringLiteral("Egreso"), QStringLiteral("egreso"));
    monto_ = new CampoMonto(std::nullopt, Decimal(0), Decimal(99999999), 2, this);
    motivo_ = new QLineEdit(this);
    motivo_->setPlaceholderText(QStringLiteral("Motivo (obligatorio)"));
    form->addRow(QStringLiteral("Tipo"), tipo_);
    form->addRow(QStringLiteral("Monto"), monto_);
    form->addRow(QStringLiteral("Motivo"), motivo_);
    capa->addLayout(form);
    botones_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botones_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Registrar"));
    capa->addWidget(botones_);
    // Goes to registrar() and not straight to accept(), so a failed check leaves the dialog open
    // with what was typed.
    connect(botones_, &QDialogButtonBox::accepted, this, &MovimientoCajaDialog::registrar);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QPushButton* MovimientoCajaDialog::boton_registrar() const { return botones_->button(QDialogButtonBox::Ok); }

// Does no checking of its own, so the result is only known to be complete after the dialog was
// accepted.
DatosMovimientoCaja MovimientoCajaDialog::datos() const {
    return {tipo_->currentData().toString(), QString::fromStdString(monto_->valor().to_string()),
            motivo_->text().trimmed()};
}

void MovimientoCajaDialog::registrar() {
    // The empty test comes first, so valor() is not read from an empty field. An amount of 0 or -5
    // is refused, and 0.01 passes.
    if (monto_->esta_vacio() || monto_->valor().signo() <= 0) {
        mensajes().advertencia(this, QStringLiteral("Datos incompletos"), QStringLiteral("El monto debe ser mayor a cero"));
        return;
    }
    // Trimmed just as in datos(), so a reason of blanks alone counts as empty.
    if (motivo_->text().trimmed().isEmpty()) {
        mensajes().advertencia(this, QStringLiteral("Datos incompletos"), QStringLiteral("El motivo es obligatorio"));
        return;
    }
    accept();
}

}  // namespace varnel
