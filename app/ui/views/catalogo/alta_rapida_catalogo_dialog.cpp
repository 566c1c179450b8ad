/*
 * Shows a small modal form for a code, a description and an active flag, and gives the entries
 * back through getters that read the widgets at call time. OK runs the accept() override, which
 * refuses to close while the description is blank, so an accepted dialog has a non-empty
 * descripcion(). The code may stay blank, and codigo() then returns nullopt.
 */
#include "ui/views/catalogo/alta_rapida_catalogo_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/resources/validadores.h"

namespace varnel {

AltaRapidaCatalogoDialog::AltaRapidaCatalogoDialog(const QString& titulo, const QString& codigo_sugerido,
                                                   QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setWindowTitle(titulo);
    auto* disposicion = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    codigo_ = new QLineEdit(codigo_sugerido, this);
    codigo_->setValidator(validador_solo_digitos(codigo_));
    codigo_->setProperty("monto", true);
    descripcion_ = new QLineEdit(this);
    activo_ = new QCheckBox(QStringLiteral("Activo"), this);
    activo_->setChecked(true);
    form->addRow(QStringLiteral("Código"), codigo_);
    form->addRow(QStringLiteral("Descripción"), descripcion_);
    form->addRow(QString(), activo_);
    disposicion->addLayout(form);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botones->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(botones, &QDialogButtonBox::accepted, this, &AltaRapidaCatalogoDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &AltaRapidaCatalogoDialog::reject);
    disposicion->addWidget(botones);
    // The code arrives prefilled, so typing starts in the field the user must fill.
    descripcion_->setFocus();
}

std::optional<std::string> AltaRapidaCatalogoDialog::codigo() const {
    const QString texto = codigo_->text().trimmed();
    if (texto.isEmpty()) return std::nullopt;
    return texto.toStdString();
}

std::string AltaRapidaCatalogoDialog::descripcion() const { return descripcion_->text().trimmed().toStdString(); }

bool AltaRapidaCatalogoDialog::activo() const { return activo_->isChecked(); }

void AltaRapidaCatalogoDialog::accept() {
    // Spaces alone count as blank: "   " trims to "" and warns. Returning before QDialog::accept()
    // keeps the dialog open with its entries intact.
    if (descripcion_->text().trimmed().isEmpty()) {
        mensajes().advertencia(this, QStringLiteral("Datos incompletos"), QStringLiteral("La descripción es obligatoria"));
        return;
    }
    QDialog::accept();
}

}  // namespace varnel
