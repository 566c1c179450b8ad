/*
 * Builds the confirmation table for a mass price change from a finished preview. The constructor
 * keeps the candidates that report a change, counts them in the summary line and copies their
 * values as text into table cells. The amount and percentage helpers format those cells, and the
 * two buttons end the dialog as accepted or rejected. The caller learns the decision from the
 * dialog result.
 */
#include "ui/views/catalogo/precios_masivos_preview_dialog.h"

#include <QBrush>
#include <QDialogButtonBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/resources/sombra_modal.h"
#include "ui/resources/tema.h"

namespace varnel {

namespace {

// "1,234.56" from a value with two decimals.
QString con_comas(const Decimal& valor) {
    // The sign is taken off first and put back at the end, so the grouping below counts digits
    // alone. The later split relies on the two-decimal text containing a point.
    const QString texto = QString::fromStdString(valor.abs().cuantizar(2).to_string());
    const qsizetype punto = texto.indexOf(QLatin1Char('.'));
    const QString entero = texto.left(punto);
    QString r;
    for (qsizetype i = 0; i < entero.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: for "1234", i = 1 leaves
        // 3 and gives "1,234".
        if (i > 0 && (entero.size() - i) % 3 == 0) r += QLatin1Char(',');
        r += entero[i];
    }
    return (valor.es_negativo() ? QStringLiteral("-") : QString()) + r + texto.mid(punto);
}

}  // namespace

QString monto_punto(const Decimal& monto) { return QStringLiteral("$ ") + con_comas(monto); }

// The sign comes from the rounded quotient: 200 to 225 is 25 * 100 / 200 = 12.50, shown as
// "+12.50%".
QString variacion_punto(const Decimal& actual, const Decimal& nuevo) {
    // A zero current price would be the divisor below.
    if (actual.es_cero()) return QStringLiteral("—");
    const Decimal v = ((nuevo - actual) * Decimal(100)).dividir(actual, 2);
    return (v.es_negativo() ? QStringLiteral("-") : QStringLiteral("+")) +
           QString::fromStdString(v.abs().to_string()) + QStringLiteral("%");
}

PreciosMasivosPreviewDialog::PreciosMasivosPreviewDialog(const std::vector<VistaPreviaPrecio>& preview, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Previsualización de cambios de precio"));
    setModal(true);
    resize(900, 520);
    aplicar_sombra_modal(this);
    auto* capa = new QVBoxLayout(this);
    // These pointers refer into `preview`, so they hold only during the constructor; the cells
    // keep text copies.
    std::vector<const VistaPreviaPrecio*> cambian;
    for (const VistaPreviaPrecio& v : preview)
        if (v.hay_cambio()) cambian.push_back(&v);
    resumen_ = new QLabel(QStringLiteral("%1 de %2 producto(s) van a cambiar de precio.")
                              .arg(cambian.size())
                              .arg(preview.size()),
                          this);
    capa->addWidget(resumen_);

    tabla_ = new QTableWidget(int(cambian.size()), 6, this);
    tabla_->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nombre"),
                                       QStringLiteral("Precio venta actual"), QStringLiteral("Precio venta nuevo"),
                                       QStringLiteral("Δ%"), QStringLiteral("Precio costo nuevo")});
    tabla_->verticalHeader()->setVisible(false);
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->setAlternatingRowColors(true);
    for (int c = 0; c < 6; ++c)
        tabla_->horizontalHeader()->setSectionResizeMode(c, c == 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    QFont negrita = tabla_->font();
    negrita.setBold(true);
    // Header items exist once the labels are set, so this has to follow setHorizontalHeaderLabels.
    if (QTableWidgetItem* cabecera = tabla_->horizontalHeaderItem(3)) {
        cabecera->setFont(negrita);
        // On the header's own ground, which dark mode darkens; the column's cells keep their light green.
        cabecera->setForeground(QColor(color_segun_modo(QStringLiteral("#166534"))));
    }
    for (int f = 0; f < int(cambian.size()); ++f) {
        const VistaPreviaPrecio& v = *cambian[std::size_t(f)];
        // The position in this array is the column number, so its order must match the header
        // labels. A candidate without a new cost shows a dash.
        const QString textos[] = {QString::fromStdString(v.codigo_interno), QString::fromStdString(v.nombre),
                                  monto_punto(v.precio_venta_actual), monto_punto(v.precio_venta_nuevo),
                                  variacion_punto(v.precio_venta_actual, v.precio_venta_nuevo),
                                  v.precio_costo_nuevo ? QString::fromStdString(v.precio_costo_nuevo->cuantizar(2).to_string())
                                                       : QStringLiteral("—")};
        for (int c = 0; c < 6; ++c) {
            auto* celda = new QTableWidgetItem(textos[c]);
            if (c >= 2) celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 3) {
                celda->setFont(negrita);
                celda->setForeground(QColor(QStringLiteral("#166534")));
                celda->setBackground(QColor(QStringLiteral("#f0fdf4")));
            }
            // setItem hands the cell over to the table, which deletes it.
            tabla_->setItem(f, c, celda);
        }
    }
    capa->addWidget(tabla_, 1);
    auto* botones = new QDialogButtonBox(this);
    confirmar_ = botones->addButton(QStringLiteral("Confirmar cambio"), QDialogButtonBox::AcceptRole);
    cancelar_ = botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    confirmar_->setObjectName(QStringLiteral("BotonPrimario"));
    capa->addWidget(botones);
    // The roles given to addButton decide which of these two signals a click raises.
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

}  // namespace varnel
