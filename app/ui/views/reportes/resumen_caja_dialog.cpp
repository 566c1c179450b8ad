/*
 * Builds the whole summary window of one cash register in its constructor, from a
 * ResumenCierreCaja that already holds the totals. Small local helpers turn instants and amounts
 * into text and right-aligned labels, and the constructor stacks them from top to bottom: title
 * and times, sales and cash movements, a rule, then the expected, declared and difference amounts.
 * The code formats but adds nothing up, and it does not keep the summary, so changed figures need
 * a new dialog. The buttons either close the dialog or emit solicitar_reimprimir.
 */
#include "ui/views/reportes/resumen_caja_dialog.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "infrastructure/fecha/fecha.h"
#include "ui/resources/etiquetas.h"
#include "ui/resources/sombra_modal.h"
#include "ui/textos_fecha.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

QString q(const std::string& t) { return QString::fromStdString(t); }

// An instant is turned into local time before it is formatted; an absent one, such as the closing
// time of a register not yet closed, shows as a dash.
QString momento(const std::optional<InstanteUtc>& instante) {
    return instante ? fecha_hora_texto(a_local(*instante)) : QStringLiteral("—");
}

// The style sheet names the font too, since the application's sheet styles every label.
QString estilo_valor(int px, bool negrita, const QString& color = QString()) {
    // Each piece fills its own %1 before it is joined on, so the size and the colour cannot take
    // each other's place.
    QString estilo = QStringLiteral("font-family: 'JetBrains Mono'; font-size: %1px;").arg(px);
    if (negrita) estilo += QStringLiteral(" font-weight: bold;");
    if (!color.isEmpty()) estilo += QStringLiteral(" color: %1;").arg(color);
    return estilo;
}

// Size and weight go both to the QFont and to the style sheet, so a change to one must be made in
// the other too.
QLabel* valor(const QString& texto, int px, bool negrita, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
    QFont f(QStringLiteral("JetBrains Mono"));
    f.setPixelSize(px);
    f.setBold(negrita);
    l->setFont(f);
    l->setStyleSheet(estilo_valor(px, negrita));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The layout is created without a parent; the later capa->addLayout call takes it over.
QFormLayout* formulario() {
    auto* f = new QFormLayout();
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return f;
}

}  // namespace

// The digits come from the absolute value, so the minus written by hand is not followed by a
// second one.
QString texto_diferencia_cierre(const Dinero& diferencia) {
    const QString signo = diferencia.es_negativo() ? QStringLiteral("-") : QStringLiteral("+");
    return signo + QLatin1Char(' ') + q(diferencia.monto().abs().cuantizar(2).to_string());
}

ResumenCajaDialog::ResumenCajaDialog(const ResumenCierreCaja& resumen, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Resumen de caja"));
    setMinimumWidth(420);
    setModal(true);
    aplicar_sombra_modal(this);
    auto* capa = new QVBoxLayout(this);

    titulo_ = new QLabel(QStringLiteral("Caja #") + QString::number(resumen.caja_id) + QStringLiteral(" — ") +
                             q(ETIQUETAS_ESTADO_CAJA.etiqueta(resumen.estado)),
                         this);
    titulo_->setObjectName(QStringLiteral("TituloModulo"));
    capa->addWidget(titulo_);
    tiempos_ = new QLabel(QStringLiteral("Apertura: ") + momento(resumen.fecha_apertura) +
                              QStringLiteral("    Cierre: ") + momento(resumen.fecha_cierre),
                          this);
    tiempos_->setObjectName(QStringLiteral("DescripcionModulo"));
    capa->addWidget(tiempos_);

    auto* montos = formulario();
    montos->addRow(QStringLiteral("Saldo inicial"), valor(q(resumen.saldo_inicial.to_string()), 13, false, this));
    montos->addRow(QStringLiteral("Total ventas"), valor(q(resumen.total_ventas.to_string()), 13, true, this));
    // One indented row per entry, in the container's own order; with no entries the sales total
    // stands alone.
    for (const auto& [tipo, total] : resumen.ventas_por_comprobante)
        montos->addRow(QStringLiteral("   · ") + q(ETIQUETAS_COMPROBANTE.etiqueta(tipo)),
                       valor(q(total.to_string()), 13, false, this));
    montos->addRow(QStringLiteral("Ingresos"),
                   valor(QStringLiteral("+ ") + q(resumen.total_ingresos.to_string()), 13, false, this));
    // The minus is fixed text, so total_egresos is expected as a positive amount: 50.00 shows as
    // "- 50.00".
    montos->addRow(QStringLiteral("Egresos"),
                   valor(QStringLiteral("- ") + q(resumen.total_egresos.to_string()), 13, false, this));
    capa->addLayout(montos);

    capa->addWidget(regla_horizontal(this));

    auto* cierre = formulario();
    cierre->addRow(QStringLiteral("Total esperado en caja"),
                   valor(q(resumen.monto_esperado.to_string()), 15, false, this));
    if (resumen.monto_declarado)
        cierre->addRow(QStringLiteral("Monto declarado (arqueo)"),
                       valor(q(resumen.monto_declarado->to_string()), 13, false, this));
    // The choice depends on whether a difference exists, not on resumen.estado. Both branches set
    // diferencia_, so the row below and the diferencia() accessor have a label either way.
    if (resumen.diferencia) {
        diferencia_ = valor(texto_diferencia_cierre(*resumen.diferencia), 15, true, this);
        const bool cero = resumen.diferencia->monto().es_cero();
        // This replaces the sheet that valor() set, so size 15 and bold have to be repeated next
        // to the colour. Green means exactly zero; a shortage of 150.00 and a surplus of 20.00 are
        // both red.
        diferencia_->setStyleSheet(estilo_valor(15, true, cero ? QStringLiteral("#16a34a") : QStringLiteral("#dc2626")));
    } else {
        diferencia_ = valor(QStringLiteral("— (caja abierta)"), 13, false, this);
    }
    cierre->addRow(QStringLiteral("Diferencia de cierre"), diferencia_);
    capa->addLayout(cierre);

    auto* botones = new QHBoxLayout();
    reimprimir_ = new QPushButton(QStringLiteral("Reimprimir cierre"), this);
    // Push buttons in a QDialog are auto-default, so a focused one would take Enter. With that
    // off, Enter goes to cerrar_ and does not reprint the receipt.
    reimprimir_->setAutoDefault(false);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar_->setDefault(true);
    botones->addWidget(reimprimir_);
    botones->addStretch(1);
    botones->addWidget(cerrar_);
    // The click is only passed on as a signal, and the dialog stays open after it.
    connect(reimprimir_, &QPushButton::clicked, this, &ResumenCajaDialog::solicitar_reimprimir);
    connect(cerrar_, &QPushButton::clicked, this, &QDialog::accept);
    capa->addLayout(botones);
}

}  // namespace varnel
