/*
 * Builds a modal dialog with one quantity field per item of a transfer and gives the quantities
 * back by internal code. The constructor creates all the widgets and fills lineas_ and campos_ in
 * item order; recibido then reads the fields as they stand, so it must be called while the dialog
 * still exists. The buttons only close the dialog, and nothing is stored or sent from here.
 */
#include "ui/views/catalogo/recibir_transferencia_dialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "domain/value_objects/cantidad.h"
#include "ui/resources/sombra_modal.h"
#include "ui/widgets/spin_decimal.h"

namespace varnel {

namespace {

// Cloud texts shown as plain text.
QLabel* etiqueta(const QString& texto, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
    // By default a QLabel guesses the format, so a name containing tags would be rendered as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

RecibirTransferenciaDialog::RecibirTransferenciaDialog(const TransferenciaVista& transferencia, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Recibir transferencia"));
    setModal(true);
    setMinimumWidth(420);
    aplicar_sombra_modal(this);

    auto* capa = new QVBoxLayout(this);
    texto_ = etiqueta(QStringLiteral("Desde %1. Ajustá las cantidades si llegó menos de lo enviado.")
                          .arg(QString::fromStdString(transferencia.deposito_origen)),
                      this);
    texto_->setWordWrap(true);
    capa->addWidget(texto_);

    // A long transfer scrolls inside the dialog instead of growing past the screen.
    auto* lista = new QWidget(this);
    auto* form = new QFormLayout(lista);
    form->setContentsMargins(0, 0, 0, 0);
    std::vector<QLabel*> sufijos;
    for (const ItemTransferencia& item : transferencia.items) {
        // An item without a name is shown, and announced to screen readers, by its internal code.
        const std::string& nombre = item.nombre.empty() ? item.codigo_interno : item.nombre;
        // The sent quantity serves both as upper limit and as starting value: with 12.5 sent, the
        // field opens at 12.5 and can only go down. Accepting untouched therefore means that
        // everything arrived.
        auto* campo = new SpinDecimal(Decimal(0), item.cantidad, 3, Decimal(1), item.cantidad, lista);
        campo->setAccessibleName(QString::fromStdString(nombre));
        auto* fila = new QHBoxLayout();
        fila->addWidget(campo, 1);
        sufijos.push_back(
            etiqueta(QStringLiteral("  de ") + QString::fromStdString(texto_cantidad(item.cantidad)), lista));
        fila->addWidget(sufijos.back());
        auto* rotulo = etiqueta(QString::fromStdString(nombre), lista);
        rotulo->setBuddy(campo);
        form->addRow(rotulo, fila);
        lineas_.emplace_back(item.codigo_interno, campo);
        campos_.push_back(campo);
    }
    // The fields line up whatever the length of each sent quantity.
    int ancho = 0;
    // Two passes, since the widest suffix is known only after all are measured: widths of 40 and
    // 52 both become 52.
    for (QLabel* l : sufijos) ancho = std::max(ancho, l->sizeHint().width());
    for (QLabel* l : sufijos) l->setMinimumWidth(ancho);
    auto* desplazable = new QScrollArea(this);
    desplazable->setWidget(lista);
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Short lists get their natural height as minimum and longer ones stop at 420: 300 stays 300,
    // 900 becomes 420 and scrolls.
    desplazable->setMinimumHeight(std::min(lista->sizeHint().height(), 420));
    capa->addWidget(desplazable, 1);

    botones_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    capa->addWidget(botones_);
    connect(botones_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Lines set to 0 are included, so the caller can tell that nothing arrived from a code that was
// not in the transfer.
std::map<std::string, Decimal> RecibirTransferenciaDialog::recibido() const {
    std::map<std::string, Decimal> r;
    for (const auto& [codigo, campo] : lineas_) r.insert_or_assign(codigo, campo->valor());
    return r;
}

QPushButton* RecibirTransferenciaDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

}  // namespace varnel
