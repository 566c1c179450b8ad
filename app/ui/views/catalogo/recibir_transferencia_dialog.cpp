#include "ui/views/catalogo/recibir_transferencia_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "domain/value_objects/cantidad.h"
#include "ui/resources/sombra_modal.h"
#include "ui/widgets/spin_decimal.h"

namespace varnel {

namespace {

// Cloud texts shown as plain text.
QLabel* etiqueta(const QString& texto, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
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

    auto* form = new QFormLayout();
    for (const ItemTransferencia& item : transferencia.items) {
        const std::string& nombre = item.nombre.empty() ? item.codigo_interno : item.nombre;
        auto* campo = new SpinDecimal(Decimal(0), item.cantidad, 3, Decimal(1), item.cantidad, this);
        campo->setAccessibleName(QString::fromStdString(nombre));
        auto* fila = new QHBoxLayout();
        fila->addWidget(campo, 1);
        fila->addWidget(etiqueta(QStringLiteral("  de ") + QString::fromStdString(texto_cantidad(item.cantidad)), this));
        auto* rotulo = etiqueta(QString::fromStdString(nombre), this);
        rotulo->setBuddy(campo);
        form->addRow(rotulo, fila);
        lineas_.emplace_back(item.codigo_interno, campo);
        campos_.push_back(campo);
    }
    capa->addLayout(form);

    botones_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    capa->addWidget(botones_);
    connect(botones_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::map<std::string, Decimal> RecibirTransferenciaDialog::recibido() const {
    std::map<std::string, Decimal> r;
    for (const auto& [codigo, campo] : lineas_) r.insert_or_assign(codigo, campo->valor());
    return r;
}

QPushButton* RecibirTransferenciaDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

}  // namespace varnel
