/*
 * Asks how shelf labels should be printed and prints nothing itself: the caller reads the choices
 * through the getters once the dialog is accepted. The format drives the rest, since refrescar()
 * enables the printer and cutting options only for the two thermal widths. Disabled controls keep
 * their values, so the getters for those options must be read together with formato().
 */
#include "ui/views/catalogo/imprimir_etiquetas_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/resources/sombra_modal.h"

namespace varnel {

ImprimirEtiquetasDialog::ImprimirEtiquetasDialog(int cantidad_productos,
                                                 const std::vector<std::string>& impresoras_disponibles,
                                                 const QString& impresora_configurada, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Imprimir etiquetas de góndola"));
    setModal(true);
    aplicar_sombra_modal(this);
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(new QLabel(QStringLiteral("%1 producto(s) según los filtros actuales").arg(cantidad_productos), this));
    auto* form = new QFormLayout();
    auto* formatos = new QWidget(this);
    auto* capa_formatos = new QVBoxLayout(formatos);
    capa_formatos->setContentsMargins(0, 0, 0, 0);
    a4_ = new QRadioButton(QStringLiteral("Hoja A4"), formatos);
    mm80_ = new QRadioButton(QStringLiteral("Térmica 80mm"), formatos);
    mm58_ = new QRadioButton(QStringLiteral("Térmica 58mm"), formatos);
    // Checked before the toggled signals are connected; otherwise refrescar() would run while
    // impresora_ and cortar_ don't exist yet.
    a4_->setChecked(true);
    auto* grupo = new QButtonGroup(formatos);
    for (QRadioButton* r : {a4_, mm80_, mm58_}) {
        grupo->addButton(r);
        capa_formatos->addWidget(r);
        // A switch between formats toggles two buttons and so calls refrescar() twice, which does
        // no harm as it only derives the state from a4_.
        connect(r, &QRadioButton::toggled, this, &ImprimirEtiquetasDialog::refrescar);
    }
    impresora_ = new QComboBox(this);
    // Editable, so a printer that isn't in the list can still be typed in.
    impresora_->setEditable(true);
    for (const std::string& nombre : impresoras_disponibles) impresora_->addItem(QString::fromStdString(nombre));
    // Set after the items are added, because the first item added to an empty combo box becomes
    // current and would replace this text.
    impresora_->setEditText(impresora_configurada);
    copias_ = new QSpinBox(this);
    copias_->setRange(1, 99);
    copias_->setValue(1);
    codigo_barras_ = new QCheckBox(QStringLiteral("Incluir código de barras"), this);
    codigo_barras_->setChecked(true);
    cortar_ = new QCheckBox(QStringLiteral("Cortar después de cada etiqueta"), this);
    cortar_->setChecked(true);
    form->addRow(QStringLiteral("Formato / plantilla"), formatos);
    form->addRow(QStringLiteral("Impresora térmica"), impresora_);
    form->addRow(QStringLiteral("Copias por producto"), copias_);
    capa->addLayout(form);
    capa->addWidget(codigo_barras_);
    capa->addWidget(cortar_);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* imprimir = botones->addButton(QStringLiteral("Imprimir"), QDialogButtonBox::AcceptRole);
    imprimir->setObjectName(QStringLiteral("BotonPrimario"));
    imprimir->setDefault(true);
    capa->addWidget(botones);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // No toggle has happened yet, so this call applies the initial A4 state and disables the
    // thermal options.
    refrescar();
}

void ImprimirEtiquetasDialog::refrescar() {
    const bool termica = !a4_->isChecked();
    impresora_->setEnabled(termica);
    cortar_->setEnabled(termica);
}

// A4 is what remains when neither thermal format is checked, so a result is always returned.
QString ImprimirEtiquetasDialog::formato() const {
    if (mm80_->isChecked()) return FORMATO_80MM;
    if (mm58_->isChecked()) return FORMATO_58MM;
    return FORMATO_A4;
}

// Characters per line for the thermal formats: 48 at 80 mm and 32 at 58 mm. A4 gives 0, meaning no
// such width applies, so it mustn't be used as a line length or divisor.
int ImprimirEtiquetasDialog::ancho_caracteres() const {
    if (mm80_->isChecked()) return 48;
    if (mm58_->isChecked()) return 32;
    return 0;
}

// Can be empty if the field was left blank, and under A4 it still returns whatever text is in the
// disabled box.
QString ImprimirEtiquetasDialog::impresora_termica() const { return impresora_->currentText().trimmed(); }

int ImprimirEtiquetasDialog::copias() const { return copias_->value(); }

bool ImprimirEtiquetasDialog::incluir_codigo_barras() const { return codigo_barras_->isChecked(); }

// Starts as true and stays so under A4 unless it was changed, so it only has meaning for a thermal
// format.
bool ImprimirEtiquetasDialog::cortar_por_etiqueta() const { return cortar_->isChecked(); }

}  // namespace varnel
