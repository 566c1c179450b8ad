/*
 * Edits the data of one supplier, new or existing, without storing it. The constructor fills the
 * fields, aceptar() lets the dialog close as accepted only with a company name, and the caller
 * then takes the result from datos(). Optional fields pass through a pair of helpers that turn an
 * absent value into an empty field and a blank field back into an absent value. The combos show
 * labels but carry stored values as item data.
 */
#include "ui/views/compras/proveedor_form_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/resources/etiquetas.h"
#include "ui/resources/sombra_modal.h"
#include "ui/resources/validadores.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Blank input counts as no value: "   " gives nullopt and " 123 " gives "123". An empty string is
// therefore never returned.
std::optional<std::string> opcional(const QLineEdit* campo) {
    const QString texto = campo->text().trimmed();
    if (texto.isEmpty()) return std::nullopt;
    return texto.toStdString();
}

QString texto(const std::optional<std::string>& valor) { return QString::fromStdString(valor.value_or("")); }

}  // namespace

ProveedorFormDialog::ProveedorFormDialog(const std::optional<Proveedor>& proveedor, QWidget* parent,
                                         const std::optional<QString>& codigo_sugerido)
    : QDialog(parent) {
    setModal(true);
    setWindowTitle(proveedor ? QStringLiteral("Editar proveedor") : QStringLiteral("Nuevo proveedor"));
    setMinimumWidth(360);
    aplicar_sombra_modal(this);

    auto* disposicion = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    disposicion->addLayout(form);

    codigo_ = new QLineEdit(this);
    // The validator limits what can be typed to what it accepts; the field is also its parent, so
    // both are destroyed together.
    codigo_->setValidator(validador_solo_digitos(codigo_));
    codigo_->setProperty("monto", "true");
    razon_social_ = new QLineEdit(this);
    cuit_ = new QLineEdit(this);
    cuit_->setProperty("monto", "true");
    condicion_ = new QComboBox(this);
    // The label is what the user sees and the value is the item data, which datos() parses back,
    // so each value must be one that parse<CondicionIva> understands.
    for (const auto& e : ETIQUETAS_CONDICION_IVA)
        condicion_->addItem(QString::fromUtf8(e.etiqueta.data(), static_cast<qsizetype>(e.etiqueta.size())),
                            QString::fromUtf8(e.valor.data(), static_cast<qsizetype>(e.valor.size())));
    tipo_ = new QComboBox(this);
    // The second argument is what ends up in DatosProveedor::tipo and what findData() looks for
    // when editing; changing it would stop matching suppliers already stored.
    tipo_->addItem(QStringLiteral("Productos (mercadería)"), QStringLiteral("productos"));
    tipo_->addItem(QStringLiteral("Servicios (conceptos)"), QStringLiteral("servicios"));
    telefono_ = new QLineEdit(this);
    direccion_ = new QLineEdit(this);

    form->addRow(QStringLiteral("Código"), codigo_);
    form->addRow(QStringLiteral("Razón social*"), razon_social_);
    form->addRow(QStringLiteral("CUIT"), cuit_);
    form->addRow(QStringLiteral("Condición frente al IVA"), condicion_);
    form->addRow(QStringLiteral("Se le compran"), tipo_);
    form->addRow(QStringLiteral("Teléfono"), telefono_);
    form->addRow(QStringLiteral("Dirección"), direccion_);

    if (proveedor) {
        codigo_->setText(texto(proveedor->codigo));
        razon_social_->setText(QString::fromStdString(proveedor->razon_social));
        cuit_->setText(texto(proveedor->cuit));
        // findData() gives -1 when no entry carries the value. The check then leaves the first
        // entry selected, as after filling the combo, since setCurrentIndex(-1) would leave none.
        const int c = condicion_->findData(QString::fromStdString(to_string(proveedor->condicion_iva)));
        if (c >= 0) condicion_->setCurrentIndex(c);
        const int t = tipo_->findData(QString::fromStdString(proveedor->tipo));
        if (t >= 0) tipo_->setCurrentIndex(t);
        telefono_->setText(texto(proveedor->telefono));
        direccion_->setText(texto(proveedor->direccion));
    } else if (codigo_sugerido) {
        // The suggestion is used just for a new supplier. When editing, it is ignored even if the
        // supplier has no code.
        codigo_->setText(*codigo_sugerido);
    }

    botones_ = botones_guardar_cancelar(this);
    disposicion->addWidget(botones_);
    // Goes to aceptar() rather than straight to accept(), so the check runs before the dialog can
    // close.
    connect(botones_, &QDialogButtonBox::accepted, this, &ProveedorFormDialog::aceptar);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QPushButton* ProveedorFormDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

// A name made of spaces counts as missing. Returning without accept() keeps the dialog open with
// everything typed so far.
void ProveedorFormDialog::aceptar() {
    if (razon_social_->text().trimmed().isEmpty()) {
        mensajes().advertencia(this, QStringLiteral("Datos incompletos"), QStringLiteral("La razón social es obligatoria"));
        return;
    }
    accept();
}

// Reads the fields directly, so it can be called after the dialog closes, as long as the object
// exists. The name is trimmed the same way aceptar() checks it, so an accepted dialog yields a
// name that is not empty.
DatosProveedor ProveedorFormDialog::datos() const {
    DatosProveedor d;
    d.razon_social = razon_social_->text().trimmed().toStdString();
    d.codigo = opcional(codigo_);
    d.cuit = opcional(cuit_);
    d.condicion_iva = parse<CondicionIva>(condicion_->currentData().toString().toStdString());
    d.telefono = opcional(telefono_);
    d.direccion = opcional(direccion_);
    d.tipo = tipo_->currentData().toString().toStdString();
    return d;
}

}  // namespace varnel
