/*
 * Asks for a discount as a percentage or as an amount and shows only the field of the kind chosen
 * in the combo. The combo's index is the one record of that kind: 0 is the percentage, 1 the fixed
 * amount. Both the visible row and the check made on accepting follow it through es_monto_fijo().
 * Nothing is applied here: the values are read from the fields again whenever monto() or
 * porcentaje() is called.
 */
#include "ui/views/ventas/descuento_general_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"
#include "ui/resources/validadores.h"

namespace varnel {

namespace {

// Trimmed, "," as "."; empty is 0; none when it is no number.
std::optional<Decimal> leer(const QLineEdit* campo) {
    const QString t = campo->text().trimmed();
    // An emptied field counts as 0, so clearing it and accepting has the same result as typing 0.
    if (t.isEmpty()) return Decimal(0);
    return ValidadorDecimalExacto::leer(t);
}

QString con_dos_decimales(const Decimal& d) { return QString::fromStdString(d.cuantizar(2).to_string()); }

}  // namespace

DescuentoGeneralDialog::DescuentoGeneralDialog(const Decimal& porcentaje_actual, QWidget* parent,
                                               std::optional<Decimal> monto_actual)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Aplicar descuento"));
    setModal(true);
    setMinimumWidth(320);
    aplicar_sombra_modal(this);
    auto* capa = new QVBoxLayout(this);
    auto* nota = new QLabel(QStringLiteral("Se recorta automáticamente al tope más bajo configurado entre Cliente, "
                                           "Producto y Usuario. Cargar 0 quita el descuento."),
                            this);
    nota->setObjectName(QStringLiteral("DescripcionModulo"));
    nota->setWordWrap(true);
    capa->addWidget(nota);

    form_ = new QFormLayout();
    tipo_ = new QComboBox(this);
    tipo_->addItem(QStringLiteral("Porcentaje (%)"));
    tipo_->addItem(QStringLiteral("Monto fijo ($)"));
    porcentaje_ = new QLineEdit(con_dos_decimales(porcentaje_actual), this);
    // The validator limits typing, but a click on the button does not consult it, so accept()
    // checks the range again.
    porcentaje_->setValidator(validador_decimal(Decimal(0), Decimal(100), 2, porcentaje_));
    monto_ = new QLineEdit(con_dos_decimales(monto_actual.value_or(Decimal(0))), this);
    monto_->setValidator(validador_decimal(Decimal(0), Decimal(99999999), 2, monto_));
    monto_->setProperty("monto", "true");
    form_->addRow(QStringLiteral("Tipo de descuento"), tipo_);
    form_->addRow(QStringLiteral("Descuento (%)"), porcentaje_);
    form_->addRow(QStringLiteral("Descuento ($)"), monto_);
    capa->addLayout(form_);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    aplicar_ = botones->button(QDialogButtonBox::Ok);
    aplicar_->setText(QStringLiteral("Aplicar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(botones, &QDialogButtonBox::accepted, this, &DescuentoGeneralDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    capa->addWidget(botones);

    // The presence of an amount decides the kind, not its value: an amount of 0 still opens as
    // fixed. The row is then shown by hand, because setting index 0 changes nothing and emits no
    // signal; connecting afterwards avoids a second run for index 1.
    tipo_->setCurrentIndex(monto_actual ? 1 : 0);
    mostrar_fila_del_tipo();
    connect(tipo_, &QComboBox::currentIndexChanged, this, &DescuentoGeneralDialog::mostrar_fila_del_tipo);
}

void DescuentoGeneralDialog::mostrar_fila_del_tipo() {
    const bool fijo = es_monto_fijo();
    // Hiding the row through the form hides the field's label with it.
    form_->setRowVisible(porcentaje_, !fijo);
    form_->setRowVisible(monto_, fijo);
    QLineEdit* campo = fijo ? monto_ : porcentaje_;
    campo->setFocus();
    // With the old value selected, the first key typed replaces it.
    campo->selectAll();
}

bool DescuentoGeneralDialog::es_monto_fijo() const { return tipo_->currentIndex() == 1; }

Decimal DescuentoGeneralDialog::monto() const { return leer(monto_).value_or(Decimal(0)); }

// Unreadable text becomes 0 here, the same as an empty field; accept() tells the two apart for the
// visible field.
Decimal DescuentoGeneralDialog::porcentaje() const { return leer(porcentaje_).value_or(Decimal(0)); }

// Checks only the field of the chosen kind, so odd text in the hidden one does not block. On a bad
// value it returns without calling the base method, which keeps the dialog open with the text as
// typed. A percentage of exactly 100 passes.
void DescuentoGeneralDialog::accept() {
    if (es_monto_fijo()) {
        const auto valor = leer(monto_);
        if (!valor || valor->es_negativo()) {
            mensajes().advertencia(this, QStringLiteral("Dato inválido"), QStringLiteral("El monto del descuento no es válido"));
            return;
        }
    } else {
        const auto valor = leer(porcentaje_);
        if (!valor || valor->es_negativo() || *valor > Decimal(100)) {
            mensajes().advertencia(this, QStringLiteral("Dato inválido"), QStringLiteral("El descuento debe estar entre 0 y 100"));
            return;
        }
    }
    QDialog::accept();
}

}  // namespace varnel
