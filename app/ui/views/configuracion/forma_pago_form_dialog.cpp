/*
 * Edits one payment method in widgets and hands the result back as a plain struct, without saving
 * anything itself. The constructor builds the form, copies an existing method into it and only
 * then connects the signals. The instalment plan lives in the table's cell texts: adding and
 * removing change rows, and `datos` parses them back into numbers. The chosen type decides both
 * whether the plan is visible and whether it is returned. The caller is expected to read `datos`
 * after the dialog is accepted.
 */
#include "ui/views/configuracion/forma_pago_form_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/resources/etiquetas.h"
#include "ui/resources/sombra_modal.h"
#include "ui/widgets/vista_gestion.h"
#include "ui/widgets/spin_decimal.h"

namespace varnel {

FormaPagoFormDialog::FormaPagoFormDialog(const std::optional<FormaPago>& forma_pago, QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setWindowTitle(forma_pago ? QStringLiteral("Editar forma de pago") : QStringLiteral("Nueva forma de pago"));
    setMinimumWidth(640);
    aplicar_sombra_modal(this);

    auto* disposicion = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    nombre_ = new QLineEdit(this);
    tipo_ = new QComboBox(this);
    // The label is what the user sees and the value travels as item data, which `tipo_elegido`
    // parses and `findData` searches. Both strings are built with an explicit length, so no
    // terminating null is needed.
    for (const auto& entrada : ETIQUETAS_TIPO_APLICACION_PAGO) {
        tipo_->addItem(QString::fromUtf8(entrada.etiqueta.data(), static_cast<qsizetype>(entrada.etiqueta.size())),
                       QString::fromUtf8(entrada.valor.data(), static_cast<qsizetype>(entrada.valor.size())));
    }
    form->addRow(QStringLiteral("Nombre"), nombre_);
    form->addRow(QStringLiteral("Tipo de aplicación"), tipo_);
    disposicion->addLayout(form);

    seccion_cuotas_ = new QWidget(this);
    auto* plan = new QVBoxLayout(seccion_cuotas_);
    plan->setContentsMargins(0, 0, 0, 0);
    auto* titulo = new QLabel(QStringLiteral("Cuotas"), seccion_cuotas_);
    titulo->setObjectName(QStringLiteral("TituloSeccion"));
    auto* explicacion = new QLabel(
        QStringLiteral("El coeficiente multiplica el monto financiado — ej. 3 cuotas con coeficiente 1,1700 sobre "
                       "$1.000 cobra $1.170 en la tarjeta."),
        seccion_cuotas_);
    explicacion->setObjectName(QStringLiteral("DescripcionModulo"));
    explicacion->setWordWrap(true);
    tabla_ = tabla_de_gestion({QStringLiteral("Cuotas"), QStringLiteral("Coeficiente")}, 0, {}, seccion_cuotas_);
    tabla_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tabla_->setMinimumHeight(120);
    quitar_ = new QPushButton(QStringLiteral("Quitar cuota seleccionada"), seccion_cuotas_);
    cantidad_ = new QSpinBox(seccion_cuotas_);
    cantidad_->setRange(1, 60);
    coeficiente_ = new SpinDecimal(Decimal("0.0001"), Decimal("99.9999"), 4, Decimal("0.01"), Decimal(1),
                                   seccion_cuotas_);
    agregar_ = new QPushButton(QStringLiteral("Agregar cuota"), seccion_cuotas_);
    // Push buttons in a dialog are auto-default, so Enter could add or remove an instalment. With
    // that off, Enter goes to the save button, made the default further down.
    for (QPushButton* b : {quitar_, agregar_}) b->setAutoDefault(false);
    auto* alta = new QHBoxLayout();
    alta->addWidget(new QLabel(QStringLiteral("Cantidad"), seccion_cuotas_));
    alta->addWidget(cantidad_);
    alta->addWidget(new QLabel(QStringLiteral("Coeficiente"), seccion_cuotas_));
    alta->addWidget(coeficiente_);
    alta->addWidget(agregar_);
    alta->addStretch(1);
    plan->addWidget(titulo);
    plan->addWidget(explicacion);
    plan->addWidget(tabla_);
    plan->addWidget(quitar_, 0, Qt::AlignLeft);
    plan->addLayout(alta);
    disposicion->addWidget(seccion_cuotas_);

    botones_ = botones_guardar_cancelar(this);
    boton_ok()->setDefault(true);
    disposicion->addWidget(botones_);

    if (forma_pago) {
        nombre_->setText(QString::fromStdString(forma_pago->nombre));
        // `findData` gives -1 for a type that is not in the list; the max turns it into 0, so the
        // first entry is selected instead of leaving the combo empty.
        tipo_->setCurrentIndex(std::max(0, tipo_->findData(QString::fromStdString(to_string(forma_pago->tipo_aplicacion)))));
        // Stored instalments skip the repeated-count check, which only guards the add button.
        for (const CuotaFormaPago& c : forma_pago->cuotas) agregar_fila(c.cantidad_cuotas, c.coeficiente);
    }
    // The combo is not connected yet, so the selection made above has not touched the section and
    // its first state must be set by hand.
    seccion_cuotas_->setVisible(tipo_elegido() == TipoAplicacionPago::CREDITO);
    nombre_->setFocus();

    connect(tipo_, &QComboBox::currentIndexChanged, this, [this] {
        seccion_cuotas_->setVisible(tipo_elegido() == TipoAplicacionPago::CREDITO);
        // Lets the dialog grow or shrink to fit the section that has just appeared or gone.
        adjustSize();
    });
    connect(agregar_, &QPushButton::clicked, this, &FormaPagoFormDialog::agregar_cuota);
    connect(quitar_, &QPushButton::clicked, this, &FormaPagoFormDialog::quitar_cuota);
    // Goes through `aceptar` and not straight to `accept`, otherwise the name check would be
    // bypassed.
    connect(botones_, &QDialogButtonBox::accepted, this, &FormaPagoFormDialog::aceptar);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QPushButton* FormaPagoFormDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

TipoAplicacionPago FormaPagoFormDialog::tipo_elegido() const {
    // Missing or unknown item data falls back to EFECTIVO, so callers always get a valid type.
    return try_parse<TipoAplicacionPago>(tipo_->currentData().toString().toStdString())
        .value_or(TipoAplicacionPago::EFECTIVO);
}

DatosFormaPago FormaPagoFormDialog::datos() const {
    DatosFormaPago d{nombre_->text().trimmed(), tipo_elegido(), {}};
    // Rows are only hidden when the type changes, not deleted. Switching from credit to another
    // type and back therefore shows the plan again, but while another type is chosen it is left
    // out of the result.
    if (d.tipo_aplicacion != TipoAplicacionPago::CREDITO) return d;
    for (int r = 0; r < tabla_->rowCount(); ++r) {
        d.cuotas.emplace_back(tabla_->item(r, 0)->text().toInt(), Decimal(tabla_->item(r, 1)->text().toStdString()));
    }
    return d;
}

void FormaPagoFormDialog::agregar_fila(int cantidad, const Decimal& coeficiente) {
    const int r = tabla_->rowCount();
    tabla_->insertRow(r);
    tabla_->setItem(r, 0, new QTableWidgetItem(QString::number(cantidad)));
    // Rounds half up to four decimals before storing the text, so 1.00005 is kept as 1.0001. The
    // cell is the only copy, and `datos` returns this rounded value.
    tabla_->setItem(r, 1,
                    new QTableWidgetItem(QString::fromStdString(coeficiente.cuantizar(4, Redondeo::MitadArriba).to_string())));
}

void FormaPagoFormDialog::agregar_cuota() {
    const int cantidad = cantidad_->value();
    for (int r = 0; r < tabla_->rowCount(); ++r) {
        // The count identifies an instalment: with 3 already in the table, another 3 is refused
        // even with a different coefficient. To change a coefficient, the old row has to be
        // removed first.
        if (tabla_->item(r, 0)->text().toInt() == cantidad) {
            mensajes().advertencia(this, QStringLiteral("Cuota repetida"),
                                   QStringLiteral("Ya hay una cuota configurada a %1.").arg(cantidad));
            return;
        }
    }
    agregar_fila(cantidad, coeficiente_->valor());
}

void FormaPagoFormDialog::quitar_cuota() {
    // Only fully selected rows are reported. One row is removed per click, and without a selection
    // nothing happens.
    const auto filas = tabla_->selectionModel()->selectedRows();
    if (!filas.isEmpty()) tabla_->removeRow(filas.first().row());
}

void FormaPagoFormDialog::aceptar() {
    // Trimmed as in `datos`, so a name made only of spaces counts as blank and can't be returned
    // as an empty string by an accepted dialog.
    if (nombre_->text().trimmed().isEmpty()) {
        mensajes().advertencia(this, QStringLiteral("Datos incompletos"), QStringLiteral("El nombre es obligatorio"));
        return;
    }
    accept();
}

}  // namespace varnel
