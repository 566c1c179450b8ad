/*
 * Shows the payments of one bucket in a modal table with a total below it. The constructor lays
 * out the widgets once and ends in refrescar(), which can be called again to swap the rows in the
 * open dialog. The sale id travels in the user data of the first cell, so a double click finds its
 * sale whatever order the rows are sorted in.
 */
#include "ui/views/caja/detalle_medio_pago_dialog.h"

#include <array>

#include <QBrush>
#include <QColor>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/resources/sombra_modal.h"
#include "ui/widgets/celda_tabla.h"

namespace varnel {

namespace {

// Shared by the table, the span of the empty state and the cell array, so the three agree. A new
// column also needs a header label and a resize mode.
constexpr int COLUMNAS = 3;

}  // namespace

DetalleMedioPagoDialog::DetalleMedioPagoDialog(const QString& titulo, const std::vector<FilaDetalleMedioPago>& filas,
                                               const Dinero& total, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(titulo);
    setModal(true);
    resize(560, 480);
    aplicar_sombra_modal(this);
    auto* capa = new QVBoxLayout(this);
    auto* encabezado = new QLabel(titulo, this);
    encabezado->setObjectName(QStringLiteral("TituloModulo"));
    capa->addWidget(encabezado);

    tabla_ = new QTableWidget(0, COLUMNAS, this);
    tabla_->setHorizontalHeaderLabels({QStringLiteral("Hora"), QStringLiteral("Venta"), QStringLiteral("Monto")});
    tabla_->verticalHeader()->setVisible(false);
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla_->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla_->setAlternatingRowColors(true);
    auto* cabecera = tabla_->horizontalHeader();
    cabecera->setSectionResizeMode(0, QHeaderView::Interactive);
    tabla_->setColumnWidth(0, 80);
    cabecera->setSectionResizeMode(1, QHeaderView::Stretch);
    cabecera->setSectionResizeMode(2, QHeaderView::Stretch);
    // Sorting is still off here, so this only records column and direction. When refrescar() turns
    // sorting on, Qt sorts at once by this indicator, the hour in descending order.
    cabecera->setSortIndicator(0, Qt::DescendingOrder);
    capa->addWidget(tabla_, 1);

    auto* nota = new QLabel(QStringLiteral("Doble click en una fila para ver el detalle completo de la venta."), this);
    nota->setObjectName(QStringLiteral("DescripcionModulo"));
    capa->addWidget(nota);

    auto* pie = new QHBoxLayout();
    total_ = new QLabel(this);
    total_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    pie->addWidget(total_, 1);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pie->addWidget(botones);
    capa->addLayout(pie);

    connect(tabla_, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) {
        const QTableWidgetItem* hora = tabla_->item(fila, 0);
        if (!hora) return;
        const QVariant id = hora->data(Qt::UserRole);
        // The placeholder row of an empty table carries no id, so it can never ask for a sale.
        if (id.isValid()) emit solicitar_detalle_venta(id.toLongLong());
    });
    // Has to come last: refrescar() writes to tabla_ and total_, which have no value until they
    // are created above.
    refrescar(filas, total);
}

void DetalleMedioPagoDialog::refrescar(const std::vector<FilaDetalleMedioPago>& filas, const Dinero& total) {
    // With sorting on, setItem() could move a row as soon as its sort cell is set, and the
    // remaining cells would land in another row.
    tabla_->setSortingEnabled(false);
    // Removes the span an earlier empty state may have left, so it cannot cover the first real
    // row.
    tabla_->clearSpans();
    tabla_->setRowCount(0);
    if (filas.empty()) {
        // Sorting stays off in this branch, as the only row is a message.
        tabla_->setRowCount(1);
        auto* vacia = new QTableWidgetItem(QStringLiteral("Todavía no hay ventas con este medio de pago"));
        vacia->setFlags(Qt::NoItemFlags);
        vacia->setTextAlignment(Qt::AlignCenter);
        tabla_->setItem(0, 0, vacia);
        tabla_->setSpan(0, 0, 1, COLUMNAS);
    } else {
        tabla_->setRowCount(int(filas.size()));
        for (int f = 0; f < int(filas.size()); ++f) {
            const FilaDetalleMedioPago& p = filas[std::size_t(f)];
            auto* hora = new CeldaTabla(p.hora, true);
            hora->setData(Qt::UserRole, QVariant::fromValue<qint64>(p.venta_id));
            // The suffix changes only the text; the number passed along stays the plain sale
            // number.
            auto* venta = new CeldaTabla(p.anulada ? p.venta_texto + QStringLiteral(" (anulada)") : p.venta_texto,
                                         std::optional<Decimal>(Decimal(p.venta_numero)));
            auto* monto = new CeldaTabla(QString::fromStdString(p.monto.to_string()), std::optional<Decimal>(p.monto.monto()));
            monto->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            const std::array<QTableWidgetItem*, COLUMNAS> celdas{hora, venta, monto};
            for (int c = 0; c < COLUMNAS; ++c) {
                // An annulled payment stays in the table with its amount; colour and suffix are
                // what mark it.
                if (p.anulada) {
                    celdas[std::size_t(c)]->setBackground(QColor(QStringLiteral("#fee2e2")));
                    celdas[std::size_t(c)]->setForeground(QColor(QStringLiteral("#991b1b")));
                }
                tabla_->setItem(f, c, celdas[std::size_t(c)]);
            }
        }
        tabla_->setSortingEnabled(true);
    }
    // The total is the caller's figure and not a sum of the rows, so whether annulled sales count
    // is decided outside.
    total_->setText(QStringLiteral("Total: ") + QString::fromStdString(total.to_string()));
}

}  // namespace varnel
