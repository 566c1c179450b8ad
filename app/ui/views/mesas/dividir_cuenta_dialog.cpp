/*
 * Collects one payment towards a table's balance, as an equal share or a typed amount, and keeps
 * it for the caller to read. The balance and the payment methods are fixed at construction; the
 * mode buttons and the parts spinner only change which fields are enabled and the share on
 * display. accept() works the amount out again from the inputs, then either stores the result and
 * closes, or returns with the dialog still open. The number of parts only sets the size of this
 * payment and is not part of the result.
 */
#include "ui/views/mesas/dividir_cuenta_dialog.h"

#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/resources/sombra_modal.h"
#include "ui/resources/validadores.h"

namespace varnel {

namespace {

QString q(const Dinero& monto) { return QString::fromStdString(monto.to_string()); }

QLabel* etiqueta(const QString& texto, QWidget* parent, bool destacada = false) {
    auto* l = new QLabel(texto, parent);
    if (destacada) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

}  // namespace

// Each share is rounded on its own, so the shares need not add up to the balance: 100.00 in 3
// parts gives 33.33, or 99.99 in total, and 0.05 in 2 parts gives 0.03, or 0.06 in total. `partes`
// must not be 0; the spinner supplies 2 to 50.
Dinero DividirCuentaDialog::parte(const Dinero& saldo, int partes) {
    return Dinero(saldo.monto().dividir(Decimal(partes), 2, Redondeo::MitadArriba), saldo.moneda());
}

DividirCuentaDialog::DividirCuentaDialog(const Dinero& total, const Dinero& saldo, std::vector<FormaPago> formas_pago,
                                         QWidget* parent)
    : QDialog(parent), saldo_(saldo), formas_(std::move(formas_pago)) {
    setWindowTitle(QStringLiteral("Dividir la cuenta"));
    setMinimumWidth(400);
    aplicar_sombra_modal(this);

    auto* raiz = new QVBoxLayout(this);
    auto* cifras = new QFormLayout();
    cifras->addRow(etiqueta(QStringLiteral("Total de la mesa"), this), etiqueta(q(total), this));
    const Dinero pagado = total - saldo;
    // The row exists only when something has been paid. Otherwise ya_pagado_ stays null, and so
    // does what etiqueta_ya_pagado() returns.
    if (pagado.monto().signo() > 0) {
        ya_pagado_ = etiqueta(q(pagado), this);
        cifras->addRow(etiqueta(QStringLiteral("Ya pagado"), this), ya_pagado_);
    }
    saldo_texto_ = etiqueta(q(saldo), this, true);
    cifras->addRow(etiqueta(QStringLiteral("Saldo pendiente"), this, true), saldo_texto_);
    raiz->addLayout(cifras);

    partes_iguales_ = new QRadioButton(QStringLiteral("Partes iguales"), this);
    monto_libre_ = new QRadioButton(QStringLiteral("Monto libre"), this);
    partes_iguales_->setChecked(true);
    auto* modos = new QHBoxLayout();
    modos->addWidget(partes_iguales_);
    modos->addWidget(monto_libre_);
    modos->addStretch();
    raiz->addLayout(modos);

    auto* form = new QFormLayout();
    partes_ = new QSpinBox(this);
    partes_->setRange(2, 50);
    partes_->setValue(2);
    partes_->setMinimumWidth(80);
    parte_ = new QLabel(this);
    auto* fila_partes = new QHBoxLayout();
    fila_partes->addWidget(partes_);
    fila_partes->addWidget(parte_, 1);
    form->addRow(QStringLiteral("Dividir en"), fila_partes);

    monto_ = new QLineEdit(this);
    monto_->setValidator(new ValidadorDecimalExacto(Decimal(0), Decimal(99999999), 2, monto_));
    monto_->setPlaceholderText(QStringLiteral("0,00"));
    form->addRow(QStringLiteral("Monto de este pago"), monto_);

    forma_ = new QComboBox(this);
    // Entries are added in the order of formas_, because accept() uses the combo index as an index
    // into that vector. Sorting or filtering the combo alone would charge the wrong method.
    for (const FormaPago& f : formas_) forma_->addItem(QString::fromStdString(f.nombre));
    form->addRow(QStringLiteral("Forma de pago"), forma_);
    raiz->addLayout(form);

    recibo_ = new QCheckBox(QStringLiteral("Imprimir recibo de este pago"), this);
    recibo_->setChecked(true);
    raiz->addWidget(recibo_);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    cobrar_ = botones->button(QDialogButtonBox::Ok);
    cobrar_->setText(QStringLiteral("Cobrar este pago"));
    cobrar_->setObjectName(QStringLiteral("BotonExito"));
    cobrar_->setDefault(true);
    raiz->addWidget(botones);

    // One connection covers both modes: radio buttons with the same parent exclude each other, so
    // choosing the free amount also toggles this one.
    connect(partes_iguales_, &QRadioButton::toggled, this, &DividirCuentaDialog::al_cambiar_modo);
    connect(partes_, &QSpinBox::valueChanged, this, &DividirCuentaDialog::actualizar_parte);
    connect(botones, &QDialogButtonBox::accepted, this, &DividirCuentaDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &DividirCuentaDialog::reject);

    // The initial values were set before the signals were connected, so the share text and the
    // enabled fields are set here by hand.
    actualizar_parte();
    al_cambiar_modo();
}

void DividirCuentaDialog::al_cambiar_modo() {
    const bool iguales = partes_iguales_->isChecked();
    partes_->setEnabled(iguales);
    parte_->setEnabled(iguales);
    monto_->setEnabled(!iguales);
    if (!iguales) monto_->setFocus();
}

void DividirCuentaDialog::actualizar_parte() {
    parte_->setText(QStringLiteral("→  %1 por parte").arg(q(parte(saldo_, partes_->value()))));
}

void DividirCuentaDialog::accept() {
    Dinero monto = parte(saldo_, partes_->value());
    if (monto_libre_->isChecked()) {
        // Empty or unreadable counts as 0, which keeps the dialog open.
        const std::optional<Decimal> escrito = ValidadorDecimalExacto::leer(monto_->text().trimmed());
        // The typed amount takes the balance's currency and is brought to two decimals, like a
        // share.
        monto = Dinero(escrito.value_or(Decimal(0)).cuantizar(2), saldo_.moneda());
    }
    const int indice = forma_->currentIndex();
    // A share can round to nothing: 0.02 in 5 parts is 0.004, which becomes 0.00 and is refused.
    // The index is -1 when there are no payment methods, so it is tested before the cast and the
    // lookup. A method without an id is refused too, since the payment needs one.
    if (monto.monto().signo() <= 0 || indice < 0 || static_cast<std::size_t>(indice) >= formas_.size() ||
        !formas_[static_cast<std::size_t>(indice)].id) {
        return;
    }
    const FormaPago& forma = formas_[static_cast<std::size_t>(indice)];
    // The result is stored before the base accept(), which emits the accepted signals, so a slot
    // that runs on them can already read it.
    resultado_ = std::make_tuple(Pago{.forma_pago_id = *forma.id, .monto = monto}, QString::fromStdString(forma.nombre),
                                 recibo_->isChecked());
    QDialog::accept();
}

}  // namespace varnel
