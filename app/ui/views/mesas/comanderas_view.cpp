/*
 * Shows the kitchen printers as a table inside a card and turns button clicks into signals that
 * carry a record id. The constructor builds the card once with its table; refrescar then discards
 * all rows and builds new ones, buttons included. A click changes nothing in the table itself,
 * which shows the old state until refrescar is called again. The boton_ methods find a button by
 * its position in the actions cell, so they depend on the order in which refrescar lists them.
 */
#include "ui/views/mesas/comanderas_view.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// These positions must match the header order given in the constructor. COLUMNA_ACCIONES is also
// the number of text cells before it, 0 to 4, and refrescar uses it as the loop limit.
constexpr int COLUMNA_IMPRESORA = 2;
constexpr int COLUMNA_ACCIONES = 5;

}  // namespace

ComanderasView::ComanderasView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);
    // layout() is the one that tarjeta_de_gestion installs on this widget, so that call has to
    // come first.
    layout()->setContentsMargins(0, 0, 0, 0);

    auto* titulo = new QLabel(QStringLiteral("Comanderas"), this);
    titulo->setObjectName(QStringLiteral("TituloSeccion"));
    auto* descripcion = new QLabel(
        QStringLiteral("Destinos de preparación (Cocina, Parrilla, Barra, Postres…), cada uno con su impresora. Los "
                       "productos se rutean automáticamente según su familia o su configuración específica. La "
                       "comandera «general» es el destino por defecto."),
        this);
    descripcion->setObjectName(QStringLiteral("DescripcionModulo"));
    descripcion->setWordWrap(true);
    tarjeta->addWidget(titulo);
    tarjeta->addWidget(descripcion);

    nueva_ = boton_con_icono(QStringLiteral("Nueva comandera"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    tarjeta->addWidget(nueva_, 0, Qt::AlignLeft);

    tabla_ = tabla_de_gestion({QStringLiteral("Nombre"), QStringLiteral("Código"), QStringLiteral("Impresora"),
                               QStringLiteral("General"), QStringLiteral("Estado"), QStringLiteral("Acciones")},
                              0, {}, this);
    QHeaderView* cabecera = tabla_->horizontalHeader();
    // The printer name takes the width left over, while the actions column is as wide as its
    // buttons need.
    cabecera->setSectionResizeMode(COLUMNA_IMPRESORA, QHeaderView::Stretch);
    cabecera->setSectionResizeMode(COLUMNA_ACCIONES, QHeaderView::ResizeToContents);
    tabla_->setMinimumHeight(160);
    tarjeta->addWidget(tabla_, 1);

    connect(nueva_, &QPushButton::clicked, this, &ComanderasView::solicitar_nueva);
}

void ComanderasView::refrescar(const std::vector<FilaComandera>& filas) {
    // Dropping the rows releases their action buttons later, so a button may start a refresh.
    tabla_->setRowCount(0);
    tabla_->setRowCount(static_cast<int>(filas.size()));
    if (!filas.empty()) tabla_->verticalHeader()->setDefaultSectionSize(38);
    const QBrush gris{QColor(QStringLiteral("#94a3b8"))};
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaComandera& c = filas[r];
        // One entry per text column, in header order. The loop below reads COLUMNA_ACCIONES
        // entries, so a new column needs both a new entry here and a new constant. setItem passes
        // ownership of each item to the table.
        QTableWidgetItem* celdas[] = {
            celda_con_id(c.nombre, c.id),
            new QTableWidgetItem(c.codigo),
            new QTableWidgetItem(c.impresora),
            new QTableWidgetItem(c.es_general ? QStringLiteral("★") : QString()),
            new QTableWidgetItem(c.activo ? QStringLiteral("Activa") : QStringLiteral("Inactiva")),
        };
        for (int col = 0; col < COLUMNA_ACCIONES; ++col) {
            if (!c.activo) celdas[col]->setForeground(gris);
            tabla_->setItem(r, col, celdas[col]);
        }
        tabla_->setRowHeight(r, 38);

        // The lambda fills these pointers by reference, and the connections below use them, so
        // celda_de_acciones must run it before returning.
        QPushButton* editar = nullptr;
        QPushButton* probar = nullptr;
        QPushButton* estado = nullptr;
        celda_de_acciones(tabla_, r, COLUMNA_ACCIONES, [&](QWidget* acciones) {
            editar = boton_accion_fila(QStringLiteral("Editar"), c.nombre, "edit", QStringLiteral("#475569"), acciones);
            probar = boton_accion_fila(QStringLiteral("Imprimir prueba"), c.nombre, "print", QStringLiteral("#475569"),
                                       acciones);
            estado = boton_estado_fila(c.activo, c.nombre, acciones);
            // This order gives the indexes 0, 1 and 2 that boton_editar, boton_probar and
            // boton_estado ask for.
            return std::vector<QPushButton*>{editar, probar, estado};
        });
        // The id is copied because `c` refers to the caller's vector, which may no longer exist
        // when a button is clicked.
        const qint64 id = c.id;
        connect(editar, &QPushButton::clicked, this, [this, id] { emit solicitar_editar(id); });
        connect(probar, &QPushButton::clicked, this, [this, id] { emit solicitar_probar(id); });
        // The state button's signal is chosen when the row is built: an active row asks for
        // deactivation, an inactive one for reactivation. It switches only when refrescar rebuilds
        // the row.
        if (c.activo) {
            connect(estado, &QPushButton::clicked, this, [this, id] { emit solicitar_baja(id); });
        } else {
            connect(estado, &QPushButton::clicked, this, [this, id] { emit solicitar_reactivar(id); });
        }
    }
}

QPushButton* ComanderasView::boton_editar(int fila) const { return boton_de_celda(tabla_, fila, COLUMNA_ACCIONES, 0); }
QPushButton* ComanderasView::boton_probar(int fila) const { return boton_de_celda(tabla_, fila, COLUMNA_ACCIONES, 1); }
QPushButton* ComanderasView::boton_estado(int fila) const { return boton_de_celda(tabla_, fila, COLUMNA_ACCIONES, 2); }

}  // namespace varnel
