/*
 * Collects a waiter's name and code and closes with acceptance when the required ones are there.
 * The presence of `mozo` fixes the mode at construction, and that mode decides the title, the hint
 * and whether an empty code is allowed. The dialog stores nothing: after acceptance the caller
 * reads nombre() and codigo(), and in an edit has to take an empty code as "unchanged".
 */
#include "ui/views/mesas/mozo_form_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"
#include "ui/resources/validadores.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

MozoFormDialog::MozoFormDialog(const std::optional<QString>& codigo_sugerido, const std::optional<Mozo>& mozo,
                               QWidget* parent)
    : QDialog(parent), edicion_(mozo.has_value()) {
    setModal(true);
    setWindowTitle(edicion_ ? QStringLiteral("Editar mozo") : QStringLiteral("Nuevo mozo"));
    setMinimumWidth(340);
    aplicar_sombra_modal(this);

    auto* disposicion = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    nombre_ = new QLineEdit(this);
    codigo_ = new QLineEdit(this);
    codigo_->setValidator(validador_solo_digitos(codigo_));
    codigo_->setProperty("monto", "true");
    codigo_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Nombre"), nombre_);
    form->addRow(QStringLiteral("Código"), codigo_);
    disposicion->addLayout(form);

    // boton_ok() looks the button up in botones_, so the box has to exist before the next line.
    botones_ = botones_guardar_cancelar(this);
    boton_ok()->setDefault(true);
    disposicion->addWidget(botones_);

    if (mozo) {
        nombre_->setText(QString::fromStdString(mozo->nombre));
        // The stored code is not loaded into the field; the placeholder tells the user what
        // leaving it empty means.
        codigo_->setPlaceholderText(QStringLiteral("Dejar vacío para conservar el código actual"));
        // The whole hint fits in the field.
        codigo_->setMinimumWidth(codigo_->fontMetrics().horizontalAdvance(codigo_->placeholderText()) + 32);
    } else if (codigo_sugerido) {
        // A suggestion is used for a new waiter only; when both arguments are given, `mozo` wins.
        codigo_->setText(*codigo_sugerido);
    }
    nombre_->setFocus();

    // Save goes through aceptar instead of QDialog::accept, so the form stays open with what was
    // typed when a field is missing.
    connect(botones_, &QDialogButtonBox::accepted, this, &MozoFormDialog::aceptar);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString MozoFormDialog::nombre() const { return nombre_->text().trimmed(); }
QString MozoFormDialog::codigo() const { return codigo_->text().trimmed(); }

QPushButton* MozoFormDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

// Checks the trimmed values, so a name of three spaces counts as empty. The name is checked first
// and one warning is shown per attempt.
void MozoFormDialog::aceptar() {
    const QString titulo = QStringLiteral("Datos incompletos");
    if (nombre().isEmpty()) return mensajes().advertencia(this, titulo, QStringLiteral("El nombre es obligatorio"));
    if (!edicion_ && codigo().isEmpty()) {
        return mensajes().advertencia(this, titulo, QStringLiteral("El código es obligatorio"));
    }
    accept();
}

}  // namespace varnel
