/*
 * Draws the list of waiters from the rows it is given and turns clicks into signals that carry the
 * waiter's id. It keeps no copy of the rows: refrescar rebuilds the table completely, and a change
 * asked for by a button shows only once refrescar is called with new data. The buttons are tied to
 * ids and not to row numbers, so the order of the rows carries no meaning for the receiver.
 */
#include "ui/views/mesas/mozos_view.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Index of the last heading given to tabla_de_gestion; the text cells take columns 0 to 2. A
// column added before it moves this number and the cell loop in refrescar.
constexpr int COLUMNA_ACCIONES = 3;
// Every waiter has a code; the list never tells one from another.
const QString MASCARA_CODIGO = QStringLiteral("••••");

}  // namespace

MozosView::MozosView(QWidget* parent) : QWidget(parent) {
    // This call comes first because layout() is null on a new widget, and the margin line below
    // uses the layout installed here.
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    tarjeta->setSpacing(16);

    auto* titulo = new QLabel(QStringLiteral("Mozos"), this);
    titulo->setObjectName(QStringLiteral("Etiqueta"));
    auto* descripcion =
        new QLabel(QStringLiteral("Nombre y código de cada mozo/moza — se usan cuando \"Exigir código de mozo\" está "
                                  "activo, para identificar quién abre o reingresa a cada mesa."),
                   this);
    descripcion->setObjectName(QStringLiteral("DescripcionModulo"));
    descripcion->setWordWrap(true);
    tarjeta->addWidget(titulo);
    tarjeta->addWidget(descripcion);

    nuevo_ = boton_con_icono(QStringLiteral("Nuevo mozo"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    auto* barra = new QHBoxLayout();
    barra->addWidget(nuevo_);
    barra->addStretch(1);
    tarjeta->addLayout(barra);

    tabla_ = tabla_de_gestion({QStringLiteral("Nombre"), QStringLiteral("Código"), QStringLiteral("Estado"),
                               QStringLiteral("Acciones")},
                              0, {}, this);
    // The actions column takes the width of its buttons, so they are not cut when the others share
    // the rest.
    tabla_->horizontalHeader()->setSectionResizeMode(COLUMNA_ACCIONES, QHeaderView::ResizeToContents);
    tabla_->verticalHeader()->setDefaultSectionSize(38);
    tabla_->setMinimumHeight(180);
    tarjeta->addWidget(tabla_, 1);

    connect(nuevo_, &QPushButton::clicked, this, &MozosView::solicitar_nuevo);
}

void MozosView::refrescar(const std::vector<FilaMozo>& filas) {
    // Dropping the rows releases their action buttons later, so a button may start a refresh.
    tabla_->setRowCount(0);
    tabla_->setRowCount(static_cast<int>(filas.size()));
    const QBrush gris{QColor(QStringLiteral("#94a3b8"))};
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaMozo& m = filas[r];
        // The three cells in column order; setItem hands their ownership to the table. The first
        // one also carries the waiter's id.
        QTableWidgetItem* celdas[] = {
            celda_con_id(m.nombre, m.id),
            new QTableWidgetItem(MASCARA_CODIGO),
            new QTableWidgetItem(m.activo ? QStringLiteral("Activo") : QStringLiteral("Inactivo")),
        };
        for (int c = 0; c < 3; ++c) {
            // An inactive waiter stays in the list with all three texts in grey, since it can
            // still be edited or reactivated.
            if (!m.activo) celdas[c]->setForeground(gris);
            tabla_->setItem(r, c, celdas[c]);
        }
        tabla_->setRowHeight(r, 38);

        // The lambda below fills both pointers by reference, and they are used for the connections
        // right after the call.
        QPushButton* editar = nullptr;
        QPushButton* estado = nullptr;
        celda_de_acciones(tabla_, r, COLUMNA_ACCIONES, [&](QWidget* acciones) {
            editar = boton_accion_fila(QStringLiteral("Editar"), m.nombre, "edit", QStringLiteral("#475569"), acciones);
            estado = boton_estado_fila(m.activo, m.nombre, acciones);
            return std::vector<QPushButton*>{editar, estado};
        });
        // The id is copied because the connections outlive this call, while `m` refers to the
        // caller's vector.
        const qint64 id = m.id;
        connect(editar, &QPushButton::clicked, this, [this, id] { emit solicitar_editar(id); });
        // One button serves both ways: its signal is fixed here from the state at the time of the
        // refresh. An active waiter gets solicitar_baja, an inactive one solicitar_reactivar.
        if (m.activo) {
            connect(estado, &QPushButton::clicked, this, [this, id] { emit solicitar_baja(id); });
        } else {
            connect(estado, &QPushButton::clicked, this, [this, id] { emit solicitar_reactivar(id); });
        }
    }
}

// The last number is the position in the vector returned by the lambda in refrescar: 0 for edit, 1
// for the state. Changing the order there changes what both accessors return.
QPushButton* MozosView::boton_editar(int fila) const { return boton_de_celda(tabla_, fila, COLUMNA_ACCIONES, 0); }
QPushButton* MozosView::boton_estado(int fila) const { return boton_de_celda(tabla_, fila, COLUMNA_ACCIONES, 1); }

}  // namespace varnel
