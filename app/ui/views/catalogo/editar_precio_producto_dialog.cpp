/*
 * A modal editor that keeps a product's cost, margin and sale price consistent while the user
 * types. Editing cost or margin recomputes the sale price, and editing the sale price recomputes
 * the margin, so the sale price is the result that counts and the margin is never returned. The
 * percent row changes the sale price once per click. This relies on Qt's textEdited firing for
 * typing only, which keeps the two recalculations from triggering each other. Callers read
 * precio_costo() and precio_venta() after accept() has let the values through.
 */
#include "ui/views/catalogo/editar_precio_producto_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

#include "domain/value_objects/precision_numerica.h"

#include "ui/mensajes.h"
#include "ui/resources/validadores.h"

namespace varnel {

namespace {

// Percentages are handled as whole figures, so 25 means 25 %, and this is the divisor that brings
// them back to a ratio.
const Decimal CIEN{100};

QString texto_de(const Decimal& d) { return QString::fromStdString(d.to_string()); }

// A typed figure that a money column holds, so that it may take part in a recalculation.
bool cabe(const std::optional<Decimal>& valor) { return valor && PRECISION_MONTO.admite(*valor); }

}  // namespace

std::optional<Decimal> valor_de_campo(const QString& texto) {
    const QString t = texto.trimmed();
    // Empty means "no value", not 0, and callers treat it differently: recalculations stop,
    // accept() refuses it for the sale price, and precio_costo() turns it into 0.
    if (t.isEmpty()) return std::nullopt;
    return Decimal::try_parse(t.toStdString());
}

EditarPrecioProductoDialog::EditarPrecioProductoDialog(const Producto& producto, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Editar precio — ") + QString::fromStdString(producto.codigo_interno));
    setModal(true);
    auto* capa = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    auto* nombre = new QLineEdit(QString::fromStdString(producto.nombre), this);
    nombre->setReadOnly(true);
    costo_ = new QLineEdit(texto_de(producto.precio_costo.monto()), this);
    margen_ = new QLineEdit(this);
    venta_ = new QLineEdit(texto_de(producto.precio_venta.monto()), this);
    for (QLineEdit* campo : {costo_, venta_})
        campo->setValidator(validador_decimal(Decimal(0), Decimal(99999999), 2, campo));
    margen_->setValidator(validador_decimal(Decimal(0), Decimal(100000), 2, margen_));

    auto* fila_porcentaje = new QWidget(this);
    auto* capa_porcentaje = new QHBoxLayout(fila_porcentaje);
    capa_porcentaje->setContentsMargins(0, 0, 0, 0);
    aumentar_ = new QRadioButton(QStringLiteral("Aumentar"), fila_porcentaje);
    disminuir_ = new QRadioButton(QStringLiteral("Disminuir"), fila_porcentaje);
    aumentar_->setChecked(true);
    auto* grupo = new QButtonGroup(fila_porcentaje);
    grupo->addButton(aumentar_);
    grupo->addButton(disminuir_);
    porcentaje_ = new QLineEdit(fila_porcentaje);
    porcentaje_->setPlaceholderText(QStringLiteral("%"));
    porcentaje_->setValidator(validador_decimal(Decimal(0), Decimal(100000), 2, porcentaje_));
    aplicar_ = new QPushButton(QStringLiteral("Aplicar"), fila_porcentaje);
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could apply the
    // percentage instead of confirming the dialog.
    aplicar_->setAutoDefault(false);
    aplicar_->setDefault(false);
    capa_porcentaje->addWidget(aumentar_);
    capa_porcentaje->addWidget(disminuir_);
    capa_porcentaje->addWidget(porcentaje_, 1);
    capa_porcentaje->addWidget(new QLabel(QStringLiteral("%"), fila_porcentaje));
    capa_porcentaje->addWidget(aplicar_);

    form->addRow(QStringLiteral("Producto"), nombre);
    form->addRow(QStringLiteral("Precio de costo"), costo_);
    form->addRow(QStringLiteral("Margen"), margen_);
    form->addRow(QStringLiteral("Precio de venta*"), venta_);
    form->addRow(QStringLiteral("Cambiar por %"), fila_porcentaje);
    capa->addLayout(form);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = botones->button(QDialogButtonBox::Ok);
    capa->addWidget(botones);

    // The starting prices are read back from the fields, so they pass through the same parsing as
    // later edits. They must be set before refrescar_ok(), which dereferences them.
    costo_inicial_ = valor_de_campo(costo_->text());
    venta_inicial_ = valor_de_campo(venta_->text());
    recalcular_margen();
    refrescar_ok();

    // textEdited ignores setText, so the price written by recalcular_venta doesn't start
    // recalcular_margen and overwrite the margin being typed.
    connect(costo_, &QLineEdit::textEdited, this, &EditarPrecioProductoDialog::recalcular_venta);
    connect(margen_, &QLineEdit::textEdited, this, &EditarPrecioProductoDialog::recalcular_venta);
    connect(venta_, &QLineEdit::textEdited, this, &EditarPrecioProductoDialog::recalcular_margen);
    // textChanged is needed here because it also fires for setText: a sale price computed from the
    // margin or the percentage must update the OK button too.
    for (QLineEdit* campo : {costo_, venta_})
        connect(campo, &QLineEdit::textChanged, this, &EditarPrecioProductoDialog::refrescar_ok);
    // A new percentage or direction arms the button again after aplicar_porcentaje disabled it.
    // Listening to one radio button is enough, as the pair is exclusive and each switch toggles
    // both.
    connect(porcentaje_, &QLineEdit::textEdited, this, [this] { aplicar_->setEnabled(true); });
    connect(aumentar_, &QRadioButton::toggled, this, [this] { aplicar_->setEnabled(true); });
    connect(aplicar_, &QPushButton::clicked, this, &EditarPrecioProductoDialog::aplicar_porcentaje);
    connect(botones, &QDialogButtonBox::accepted, this, &EditarPrecioProductoDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &EditarPrecioProductoDialog::reject);

    costo_->setFocus();
    costo_->selectAll();
}

// Sale = cost × (100 + margin) / 100, rounded once at the end. Cost 100 with margin 25 gives
// 125.00; cost 0.50 with margin 25 gives 0.625, which becomes 0.62 because halves go to the even
// digit. With a missing or oversized figure the old sale price stays.
void EditarPrecioProductoDialog::recalcular_venta() {
    const auto costo = valor_de_campo(costo_->text());
    const auto margen = valor_de_campo(margen_->text());
    if (!cabe(costo) || !cabe(margen)) return;
    venta_->setText(texto_de((*costo * (CIEN + *margen)).dividir(CIEN, 2, Redondeo::MitadPar)));
}

// The margin is measured on cost: cost 80 and sale 100 give 20 × 100 / 80 = 25.00, and a sale of
// 80 on a cost of 100 gives -20.00. A cost of zero returns early because it would be the divisor,
// leaving the margin text as it was.
void EditarPrecioProductoDialog::recalcular_margen() {
    const auto costo = valor_de_campo(costo_->text());
    const auto venta = valor_de_campo(venta_->text());
    if (!cabe(costo) || !cabe(venta) || costo->es_cero()) return;
    margen_->setText(texto_de(((*venta - *costo) * CIEN).dividir(*costo, 2, Redondeo::MitadPar)));
}

void EditarPrecioProductoDialog::aplicar_porcentaje() {
    const auto porcentaje = valor_de_campo(porcentaje_->text());
    const auto venta = valor_de_campo(venta_->text());
    if (!cabe(porcentaje) || !cabe(venta)) return;
    // Raising 200 by 15 uses the factor 115 and gives 230.00; lowering it uses 85 and gives
    // 170.00.
    const Decimal factor = aumentar_->isChecked() ? CIEN + *porcentaje : CIEN - *porcentaje;
    Decimal nueva = (*venta * factor).dividir(CIEN, 2, Redondeo::MitadPar);
    // A decrease above 100 % makes the factor negative: 150 % off gives -50. The price then stops
    // at zero, written with two decimals like any other result.
    if (nueva.es_negativo()) nueva = Decimal(0).cuantizar(2);
    venta_->setText(texto_de(nueva));
    // Called by hand because the setText above doesn't emit textEdited.
    recalcular_margen();
    // Stops a second click from compounding the change, such as 10 % twice turning 100 into 121.
    aplicar_->setEnabled(false);
}

void EditarPrecioProductoDialog::refrescar_ok() {
    const auto costo = valor_de_campo(costo_->text());
    const auto venta = valor_de_campo(venta_->text());
    // OK stays enabled when a field can't be read, so that pressing it reaches accept() and its
    // message. With two readable values, at least one must differ from the start. The empty checks
    // come first and protect the dereferences.
    ok_->setEnabled(!costo || !venta || *costo != *costo_inicial_ || *venta != *venta_inicial_);
}

void EditarPrecioProductoDialog::accept() {
    // A sale price that is empty or not a number (a lone ".") is never handed back.
    if (!valor_de_campo(venta_->text())) {
        mensajes().advertencia(this, QStringLiteral("Datos incompletos"),
                               QStringLiteral("El precio de venta es obligatorio"));
        return;
    }
    const std::pair<const QLineEdit*, const char*> precios[] = {{costo_, "El precio de costo"},
                                                               {venta_, "El precio de venta"}};
    // An empty cost passes, since it counts as 0. The cost is checked first, so when both prices
    // are too large only the cost is reported.
    for (const auto& [campo, nombre] : precios) {
        const auto valor = valor_de_campo(campo->text());
        if (valor && !PRECISION_MONTO.admite(*valor)) {
            mensajes().advertencia(this, QStringLiteral("Datos inválidos"),
                                   QString::fromUtf8(nombre) + QStringLiteral(" supera el máximo de ") +
                                       QString::fromStdString(texto_maximo_monto()));
            return;
        }
    }
    QDialog::accept();
}

Decimal EditarPrecioProductoDialog::precio_costo() const {
    return valor_de_campo(costo_->text()).value_or(Decimal(0)).cuantizar(2, Redondeo::MitadPar);
}

Decimal EditarPrecioProductoDialog::precio_venta() const {
    return valor_de_campo(venta_->text()).value_or(Decimal(0)).cuantizar(2, Redondeo::MitadPar);
}

}  // namespace varnel
