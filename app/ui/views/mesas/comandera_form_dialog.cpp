/*
 * Builds a modal form for one kitchen printer, fills it from an existing record or with defaults,
 * and gives the typed values back as a DatosComandera. The constructor lays out the fields, fills
 * both lists before it sets their current text, and connects the buttons last. OK leads to
 * _validar_y_aceptar, which reads the form through datos() and closes the dialog only when name,
 * code and printer are present. datos() reads the live widgets each time, so nothing is cached
 * between editing and acceptance.
 */
#include "ui/views/mesas/comandera_form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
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

ComanderaFormDialog::ComanderaFormDialog(const std::optional<QString>& codigo_sugerido, const QStringList& impresoras,
                                         const std::optional<Comandera>& comandera, QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setWindowTitle(comandera ? QStringLiteral("Editar comandera") : QStringLiteral("Nueva comandera"));
    setMinimumWidth(380);
    aplicar_sombra_modal(this);

    auto* disposicion = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    nombre_ = new QLineEdit(this);
    codigo_ = new QLineEdit(this);
    codigo_->setValidator(validador_solo_digitos(codigo_));
    descripcion_ = new QLineEdit(this);
    impresora_ = new QComboBox(this);
    impresora_->setEditable(true);
    codepage_ = new QComboBox(this);
    codepage_->setEditable(true);
    general_ = new QCheckBox(QStringLiteral("Es la comandera general (destino por defecto)"), this);
    form->addRow(QStringLiteral("Nombre"), nombre_);
    form->addRow(QStringLiteral("Código"), codigo_);
    form->addRow(QStringLiteral("Descripción"), descripcion_);
    form->addRow(QStringLiteral("Impresora"), impresora_);
    form->addRow(QStringLiteral("Codepage"), codepage_);
    form->addRow(general_);
    disposicion->addLayout(form);

    botones_ = botones_guardar_cancelar(this);
    boton_ok()->setDefault(true);
    disposicion->addWidget(botones_);

    QStringList lista;
    // Repeated names are dropped and the order is kept. With printers A, B, A and a record that
    // uses C, the list becomes C, A, B.
    for (const QString& nombre : impresoras) {
        if (!lista.contains(nombre)) lista << nombre;
    }
    const QString propia = comandera ? QString::fromStdString(comandera->impresora) : QString();
    if (!propia.isEmpty() && !lista.contains(propia)) lista.prepend(propia);
    impresora_->addItems(lista);
    for (const char* pagina : _CODEPAGES) codepage_->addItem(QString::fromLatin1(pagina));

    // In a new form the printer is left as the list gives it: the first name is current, or the
    // text is empty when there are no printers, and then OK is refused until one is typed.
    if (comandera) {
        nombre_->setText(QString::fromStdString(comandera->nombre));
        codigo_->setText(QString::fromStdString(comandera->codigo));
        descripcion_->setText(QString::fromStdString(comandera->descripcion.value_or("")));
        impresora_->setCurrentText(propia);
        codepage_->setCurrentText(comandera->codepage.empty() ? QStringLiteral("cp850")
                                                              : QString::fromStdString(comandera->codepage));
        general_->setChecked(comandera->es_general);
    } else {
        if (codigo_sugerido) codigo_->setText(*codigo_sugerido);
        codepage_->setCurrentText(QStringLiteral("cp850"));
    }
    nombre_->setFocus();

    connect(botones_, &QDialogButtonBox::accepted, this, &ComanderaFormDialog::_validar_y_aceptar);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The constructor calls setDefault on this result, so the button box must contain a standard Ok
// button.
QPushButton* ComanderaFormDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

DatosComandera ComanderaFormDialog::datos() const {
    DatosComandera d;
    d.codigo = codigo_->text().trimmed().toStdString();
    d.nombre = nombre_->text().trimmed().toStdString();
    const QString descripcion = descripcion_->text().trimmed();
    // An unset description loads as empty text and an empty text leaves it unset, so an untouched
    // record keeps having none.
    if (!descripcion.isEmpty()) d.descripcion = descripcion.toStdString();
    d.impresora = impresora_->currentText().trimmed().toStdString();
    const QString codepage = codepage_->currentText().trimmed();
    d.codepage = codepage.isEmpty() ? "cp850" : codepage.toStdString();
    d.es_general = general_->isChecked();
    return d;
}

void ComanderaFormDialog::_validar_y_aceptar() {
    const QString titulo = QStringLiteral("Datos incompletos");
    const DatosComandera d = datos();
    // The checks use the trimmed values, so a field holding only spaces counts as missing. The
    // first missing field ends the method with its warning, and the dialog stays open with the
    // text intact.
    if (d.nombre.empty()) return mensajes().advertencia(this, titulo, QStringLiteral("El nombre es obligatorio"));
    if (d.codigo.empty()) return mensajes().advertencia(this, titulo, QStringLiteral("El código es obligatorio"));
    if (d.impresora.empty()) {
        return mensajes().advertencia(this, titulo, QStringLiteral("Elegí la impresora de la comandera"));
    }
    accept();
}

}  // namespace varnel
