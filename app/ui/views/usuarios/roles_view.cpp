/*
 * Shows the roles in a table and turns button clicks into requests for whoever owns the view. The
 * constructor builds the toolbar, table and action row once, while refrescar() swaps the table's
 * contents as often as needed. Both sides meet in the role id: it is put into the first cell of a
 * row and read back from the selection when editing or deleting is asked for.
 */
#include "ui/views/usuarios/roles_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/widgets/vista_gestion.h"

namespace varnel {

RolesView::RolesView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);

    auto* barra = new QHBoxLayout();
    nuevo_ = boton_con_icono(QStringLiteral("Nuevo rol"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    barra->addStretch(1);
    barra->addWidget(nuevo_);
    tarjeta->addLayout(barra);

    tabla_ = tabla_de_gestion({QStringLiteral("Rol"), QStringLiteral("Descripción"), QStringLiteral("Permisos asignados")},
                              1, {160, -1, 140}, this);
    tarjeta->addWidget(tabla_, 1);

    auto* acciones = new QHBoxLayout();
    editar_ = boton_con_icono(QStringLiteral("Editar"), "edit", QStringLiteral("#475569"), QString(), this);
    eliminar_ = boton_con_icono(QStringLiteral("Eliminar"), "delete", QStringLiteral("#dc2626"),
                                QStringLiteral("BotonPeligro"), this);
    acciones->addWidget(editar_);
    acciones->addWidget(eliminar_);
    acciones->addStretch(1);
    tarjeta->addLayout(acciones);

    connect(nuevo_, &QPushButton::clicked, this, &RolesView::solicitar_nuevo);
    // The id is looked up at the moment of the click, so it follows the latest refresh. Without a
    // selected id the click does nothing.
    connect(editar_, &QPushButton::clicked, this, [this] {
        if (auto id = id_seleccionado(tabla_)) emit solicitar_editar(*id);
    });
    // No confirmation is asked here; the signal only states the wish to delete.
    connect(eliminar_, &QPushButton::clicked, this, [this] {
        if (auto id = id_seleccionado(tabla_)) emit solicitar_eliminar(*id);
    });
}

// Replaces all rows in the order given; an empty list leaves just the headers. The table owns the
// items handed to it, and clearContents deletes the old ones.
void RolesView::refrescar(const std::vector<FilaRol>& filas) {
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaRol& f = filas[r];
        // This cell has to carry the id, since the edit and delete buttons have no other link back
        // to the role.
        tabla_->setItem(r, 0, celda_con_id(f.nombre, f.id));
        tabla_->setItem(r, 1, new QTableWidgetItem(f.descripcion));
        tabla_->setItem(r, 2, new QTableWidgetItem(QString::number(f.cantidad_permisos)));
    }
}

}  // namespace varnel
