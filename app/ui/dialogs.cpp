/*
 * Builds two modal dialogs whose OK button follows the content of their field, and two functions
 * that ask the same questions through the message layer. Both dialogs take their buttons from
 * botones_ok_cancelar() and re-evaluate OK on each change of the text. pedir_motivo() and
 * pedir_confirmacion_escrita() do not build the dialogs themselves but forward to mensajes().
 */
#include "ui/dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/mensajes.h"

namespace varnel {

namespace {

QDialogButtonBox* botones_ok_cancelar(QDialog* dialogo) {
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialogo);
    // The field opens empty and sends no textChanged for that, so OK has to start disabled here.
    botones->button(QDialogButtonBox::Ok)->setEnabled(false);
    QObject::connect(botones, &QDialogButtonBox::accepted, dialogo, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, dialogo, &QDialog::reject);
    return botones;
}

QLabel* etiqueta_ajustada(const QString& texto, QWidget* parent) {
    auto* etiqueta = new QLabel(texto, parent);
    // A long prompt grows downwards instead of widening the dialog.
    etiqueta->setWordWrap(true);
    return etiqueta;
}

}  // namespace

MotivoDialog::MotivoDialog(QWidget* parent, const QString& titulo, const QString& etiqueta)
    : QDialog(parent), campo_(new QPlainTextEdit(this)), botones_(botones_ok_cancelar(this)) {
    setWindowTitle(titulo);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(etiqueta_ajustada(etiqueta, this));
    layout->addWidget(campo_);
    layout->addWidget(botones_);
    // Trimming only decides the button. A field with two spaces and a line break keeps OK off,
    // while " error " turns it on and texto() returns it with both spaces.
    connect(campo_, &QPlainTextEdit::textChanged, this,
            [this] { boton_ok()->setEnabled(!texto().trimmed().isEmpty()); });
    campo_->setFocus();
}

QString MotivoDialog::texto() const { return campo_->toPlainText(); }

QPushButton* MotivoDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

ConfirmacionEscritaDialog::ConfirmacionEscritaDialog(QWidget* parent, const QString& titulo,
                                                     const QString& etiqueta, const QString& frase_requerida)
    : QDialog(parent), campo_(new QLineEdit(this)), botones_(botones_ok_cancelar(this)) {
    setWindowTitle(titulo);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(etiqueta_ajustada(etiqueta, this));
    layout->addWidget(campo_);
    layout->addWidget(botones_);
    // The phrase is copied into the lambda because the constructor's reference is gone by the time
    // the person types. With "ANULAR" required, "anular" and "ANULAR " both keep OK off.
    connect(campo_, &QLineEdit::textChanged, this,
            [this, frase_requerida](const QString& texto) { boton_ok()->setEnabled(texto == frase_requerida); });
    campo_->setFocus();
}

QPushButton* ConfirmacionEscritaDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

std::pair<QString, bool> pedir_motivo(QWidget* parent, const QString& titulo, const QString& etiqueta) {
    return mensajes().pedir_motivo(parent, titulo, etiqueta);
}

bool pedir_confirmacion_escrita(QWidget* parent, const QString& titulo, const QString& etiqueta,
                                const QString& frase_requerida) {
    return mensajes().pedir_confirmacion_escrita(parent, titulo, etiqueta, frase_requerida);
}

}  // namespace varnel
