/*
 * Builds the promotions page around a single table and keeps no copy of the rows. Data comes in
 * through refrescar, which writes text cells and hands each promotion's id to the cell of column
 * 0. Control goes out through the buttons, which ask the table for the selected id at the moment
 * of the click and pass it on in a signal. Column positions are fixed numbers shared by the
 * headings, the widths, the dot delegate and refrescar, so they have to change together.
 */
#include "ui/views/promociones/promociones_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Paints the state mark as a coloured dot, so that it reads the same on machines without an
// emoji font; the cell keeps the mark as its text.
class DelegadoEstado : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Works in two passes: the style draws the cell without its text, which keeps the selection
    // and hover background, and then the dot goes on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        QStyleOptionViewItem fondo = opcion;
        initStyleOption(&fondo, indice);
        // Clears only this local copy of the option; the model still holds the mark, which is read
        // again below to pick the colour.
        fondo.text.clear();
        const QWidget* widget = opcion.widget;
        // The option may carry no widget, in which case the application's style stands in.
        QStyle* estilo = widget ? widget->style() : QApplication::style();
        estilo->drawControl(QStyle::CE_ItemViewItem, &fondo, painter, widget);

        const QString marca = indice.data(Qt::DisplayRole).toString();
        // The grey pair is the default, so "⚪" and any text other than the two marks tested below
        // get a grey dot with a darker rim.
        QColor relleno(QStringLiteral("#e2e8f0"));
        QColor borde(QStringLiteral("#94a3b8"));
        if (marca == QStringLiteral("🟢")) relleno = borde = QColor(QStringLiteral("#16a34a"));
        if (marca == QStringLiteral("🔴")) relleno = borde = QColor(QStringLiteral("#dc2626"));
        const int lado = 12;
        // Centres a 12-pixel square in the cell: for a cell at 0,0 that is 70 wide and 36 high,
        // the centre is 34,17 and the dot starts at 28,11.
        const QRect punto(opcion.rect.center().x() - lado / 2, opcion.rect.center().y() - lado / 2, lado, lado);
        // The view uses the same painter for the cells that follow, so pen, brush and antialiasing
        // must be restored afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(borde, 1));
        painter->setBrush(relleno);
        painter->drawEllipse(punto);
        painter->restore();
    }
};

}  // namespace

PromocionesView::PromocionesView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);

    auto* barra = new QHBoxLayout();
    nueva_ = boton_con_icono(QStringLiteral("Nueva promoción"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    barra->addStretch(1);
    barra->addWidget(nueva_);
    tarjeta->addLayout(barra);

    // Headings and widths match by position, with -1 in place of a width for column 1.
    tabla_ = tabla_de_gestion({QStringLiteral("Estado"), QStringLiteral("Promoción"), QStringLiteral("Vigencia"),
                               QStringLiteral("Tipo"), QStringLiteral("Beneficio"), QStringLiteral("Prioridad")},
                              1, {70, -1, 130, 60, 120, 90}, this);
    // A view does not take ownership of an item delegate, so the table is given as its parent to
    // have it deleted along with the table.
    tabla_->setItemDelegateForColumn(0, new DelegadoEstado(tabla_));
    tarjeta->addWidget(tabla_, 1);

    auto* acciones = new QHBoxLayout();
    editar_ = boton_con_icono(QStringLiteral("Editar"), "edit", QStringLiteral("#475569"), QString(), this);
    activar_ = boton_con_icono(QStringLiteral("Activar"), "play_arrow", QStringLiteral("#16a34a"), QString(), this);
    desactivar_ = boton_con_icono(QStringLiteral("Desactivar"), "close", QStringLiteral("#dc2626"), QString(), this);
    duplicar_ = new QPushButton(QStringLiteral("Duplicar"), this);
    // White on the red of the danger button.
    eliminar_ = boton_con_icono(QStringLiteral("Eliminar"), "delete", QStringLiteral("#ffffff"),
                                QStringLiteral("BotonPeligro"), this);
    for (QPushButton* b : {editar_, activar_, desactivar_, duplicar_, eliminar_}) acciones->addWidget(b);
    acciones->addStretch(1);
    tarjeta->addLayout(acciones);

    connect(nueva_, &QPushButton::clicked, this, &PromocionesView::solicitar_nueva);
    // Makes a click handler for any signal that carries an id, so the five row actions share one
    // selection check.
    const auto con_fila = [this](void (PromocionesView::*senal)(qint64)) {
        // The signal pointer is captured by value because the outer lambda's parameter is gone by
        // the time a click arrives.
        return [this, senal] {
            if (auto id = id_seleccionado(tabla_)) emit(this->*senal)(*id);
        };
    };
    connect(editar_, &QPushButton::clicked, this, con_fila(&PromocionesView::solicitar_editar));
    connect(activar_, &QPushButton::clicked, this, con_fila(&PromocionesView::solicitar_activar));
    connect(desactivar_, &QPushButton::clicked, this, con_fila(&PromocionesView::solicitar_desactivar));
    connect(duplicar_, &QPushButton::clicked, this, con_fila(&PromocionesView::solicitar_duplicar));
    connect(eliminar_, &QPushButton::clicked, this, con_fila(&PromocionesView::solicitar_eliminar));
}

// An empty list leaves the table with its headings and no rows.
void PromocionesView::refrescar(const std::vector<FilaPromocion>& filas) {
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaPromocion& f = filas[static_cast<std::size_t>(r)];
        // Column 0 has to be the cell that carries the id, since the row actions depend on it; the
        // table owns each item once setItem has taken it.
        auto* estado = celda_con_id(f.estado, f.id);
        estado->setTextAlignment(Qt::AlignCenter);
        tabla_->setItem(r, 0, estado);
        tabla_->setItem(r, 1, new QTableWidgetItem(f.nombre));
        tabla_->setItem(r, 2, new QTableWidgetItem(f.vigencia));
        auto* tipo = new QTableWidgetItem(f.tipo);
        tipo->setTextAlignment(Qt::AlignCenter);
        tabla_->setItem(r, 3, tipo);
        auto* beneficio = new QTableWidgetItem(f.beneficio);
        // Setting an alignment replaces the whole value, so the vertical centring has to be given
        // along with the right edge.
        beneficio->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla_->setItem(r, 4, beneficio);
        auto* prioridad = new QTableWidgetItem(f.prioridad);
        prioridad->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla_->setItem(r, 5, prioridad);
    }
}

}  // namespace varnel
