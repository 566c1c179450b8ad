/*
 * Shows the customers in a table and turns buttons and double clicks into signals that carry the
 * customer's id, leaving the work to whoever listens. refrescar rebuilds the rows together with
 * activos_, and establecer_protegidos replaces the protected ids. Both finish in
 * actualizar_acciones, which also runs on each selection change. The id travels in the first cell
 * of the row, under Qt::UserRole.
 */
#include "ui/views/clientes/clientes_view.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/resources/iconos.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Has to agree with the headers given to tabla_de_gestion and with the cells built in refrescar.
constexpr int COLUMNAS = 5;

// Paints the default customer's background under the cell, since the style sheet overrides
// the background of single items; its text stays dark on the yellow in either theme.
class DelegadoPredeterminado final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Ordinary and selected cells go straight to the base class, so the selection highlight stays
    // visible on the default customer. Otherwise the background is filled first and the base class
    // draws the text over it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!index.data(ClientesView::ROL_PREDETERMINADO).toBool() || (option.state & QStyle::State_Selected)) {
            return QStyledItemDelegate::paint(painter, option, index);
        }
        painter->fillRect(option.rect, QColor(QString::fromLatin1(ClientesView::COLOR_PREDETERMINADO)));
        QStyleOptionViewItem opcion(option);
        // A cell with its own text colour keeps it, such as the grey that refrescar gives inactive
        // customers; the dark text is only for the rest.
        if (!index.data(Qt::ForegroundRole).isValid()) {
            opcion.palette.setColor(QPalette::Text, QColor(QStringLiteral("#1e293b")));
        }
        QStyledItemDelegate::paint(painter, opcion, index);
    }
};

}  // namespace

ClientesView::ClientesView(QWidget* parent) : VistaListaGestion(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);

    auto* barra = new QHBoxLayout();
    busqueda_input = new QLineEdit(this);
    busqueda_input->setPlaceholderText(QStringLiteral("Buscar por razón social..."));
    busqueda_input->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    nuevo_ = boton_con_icono(QStringLiteral("Nuevo cliente"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    barra->addWidget(busqueda_input, 1);
    barra->addWidget(nuevo_);
    tarjeta->addLayout(barra);

    tabla_ = tabla_de_gestion({QStringLiteral("Código"), QStringLiteral("Razón social"),
                               QStringLiteral("Condición IVA"), QStringLiteral("Email"), QStringLiteral("Estado")},
                              1, {-1, -1, 160, 220, -1}, this);
    // The view does not take ownership of a delegate, so the table is made its parent to have it
    // deleted along with it.
    tabla_->setItemDelegate(new DelegadoPredeterminado(tabla_));
    tarjeta->addWidget(tabla_, 1);

    auto* acciones = new QHBoxLayout();
    editar_ = boton_con_icono(QStringLiteral("Editar"), "edit", QStringLiteral("#475569"), QString(), this);
    baja_ = boton_con_icono(QStringLiteral("Dar de baja"), "close", QStringLiteral("#ffffff"),
                            QStringLiteral("BotonPeligro"), this);
    reactivar_ = boton_con_icono(QStringLiteral("Reactivar"), "play_arrow", QStringLiteral("#16a34a"), QString(), this);
    predeterminado_ = new QPushButton(QStringLiteral("Marcar como predeterminado"), this);
    cuenta_corriente_ = boton_con_icono(QStringLiteral("Cuenta corriente"), "account_balance",
                                        QStringLiteral("#475569"), QString(), this);
    for (QPushButton* b : {editar_, baja_, reactivar_, predeterminado_, cuenta_corriente_}) acciones->addWidget(b);
    acciones->addStretch(1);
    tarjeta->addLayout(acciones);

    // Wiring comes last, once the widgets it needs exist.
    conectar(Busqueda::AL_ESCRIBIR);
    pedir_con_seleccion(predeterminado_, &ClientesView::solicitar_marcar_predeterminado);
    pedir_con_seleccion(cuenta_corriente_, &ClientesView::solicitar_ver_cuenta_corriente);
    connect(tabla_, &QTableWidget::itemSelectionChanged, this, &ClientesView::actualizar_acciones);
    // Works from any column, as the id is always read from the first cell. Only ids in activos_
    // are passed on, so a double click on an inactive customer does nothing.
    connect(tabla_, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) {
        const QTableWidgetItem* celda = tabla_->item(fila, 0);
        if (!celda) return;
        const qint64 id = celda->data(Qt::UserRole).toLongLong();
        if (activos_.contains(id)) emit solicitar_cargar_en_venta(id);
    });
}

// Replaces the whole content; the table takes ownership of the new items and deletes the old ones.
void ClientesView::refrescar(const std::vector<FilaCliente>& filas) {
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    // Rebuilt with the rows, so the double click never judges by an earlier list.
    activos_.clear();
    const QBrush gris{QColor(QString::fromLatin1(COLOR_INACTIVO))};
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaCliente& f = filas[r];
        if (f.activo) activos_.insert(f.id);
        // In the order of the header captions; the star is part of the displayed name only.
        QTableWidgetItem* celdas[COLUMNAS] = {
            celda_con_id(f.codigo, f.id),
            new QTableWidgetItem(f.predeterminado ? QStringLiteral("★  ") + f.razon_social : f.razon_social),
            new QTableWidgetItem(f.condicion_iva),
            new QTableWidgetItem(f.email),
            new QTableWidgetItem(f.activo ? QStringLiteral("Activo") : QStringLiteral("Inactivo")),
        };
        for (int c = 0; c < COLUMNAS; ++c) {
            if (!f.activo) celdas[c]->setForeground(gris);
            if (f.predeterminado) {
                QFont fuente = celdas[c]->font();
                fuente.setWeight(QFont::DemiBold);
                celdas[c]->setFont(fuente);
                // Set on each cell of the row because the delegate paints and decides cell by
                // cell.
                celdas[c]->setData(ROL_PREDETERMINADO, true);
            }
            tabla_->setItem(r, c, celdas[c]);
        }
    }
    // A row that stays selected may now hold another customer without any selection signal, so the
    // buttons are settled here.
    actualizar_acciones();
}

// Takes effect at once on the current selection, without waiting for the next refrescar.
void ClientesView::establecer_protegidos(std::set<int64_t> ids) {
    protegidos_ = std::move(ids);
    actualizar_acciones();
}

// Only a selected protected customer disables these two buttons. With {1} protected, selecting 1
// disables both and selecting 7 enables them; with no selection they stay enabled.
void ClientesView::actualizar_acciones() {
    const auto id = id_seleccionado(tabla_);
    const bool protegido = id && protegidos_.contains(*id);
    baja_->setEnabled(!protegido);
    reactivar_->setEnabled(!protegido);
}

}  // namespace varnel
