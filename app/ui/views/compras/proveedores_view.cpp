/*
 * Fills the suppliers table that the base view sets up from the titles and options passed to it.
 * The constructor only tunes column widths; each refresh then rebuilds the cells from the rows it
 * is given, so the view keeps no copy of the list.
 */
#include "ui/views/compras/proveedores_view.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QTableWidget>

#include "ui/widgets/vista_gestion.h"

namespace varnel {

ProveedoresView::ProveedoresView(QWidget* parent)
    : VistaListaGestion(Forma{.nuevo = QStringLiteral("Nuevo proveedor"),
                              .placeholder = QStringLiteral("Buscar por razón social..."),
                              .columnas = {QStringLiteral("Código"), QStringLiteral("Razón social"),
                                           QStringLiteral("CUIT"), QStringLiteral("Condición IVA"),
                                           QStringLiteral("Teléfono"), QStringLiteral("Estado")},
                              .estirada = 1,
                              .anchos = {},
                              .busqueda = Busqueda::AL_ESCRIBIR},
                        parent) {
    // Column 1 is missing because it is the one named in `estirada`; the others take the width of
    // their contents.
    for (int c : {0, 2, 3, 4, 5}) tabla_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

void ProveedoresView::refrescar(const std::vector<FilaProveedor>& filas) {
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    const QBrush gris{QColor(QStringLiteral("#94a3b8"))};
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaProveedor& f = filas[r];
        // Same order as the titles in the constructor: a new column needs a title, a cell here, a
        // resize mode and a higher bound in the loop below.
        QTableWidgetItem* celdas[] = {
            celda_con_id(f.codigo, f.id),
            new QTableWidgetItem(f.razon_social),
            new QTableWidgetItem(f.cuit),
            new QTableWidgetItem(f.condicion_iva),
            new QTableWidgetItem(f.telefono),
            new QTableWidgetItem(f.activo ? QStringLiteral("Activo") : QStringLiteral("Inactivo")),
        };
        for (int c = 0; c < 6; ++c) {
            if (!f.activo) celdas[c]->setForeground(gris);
            // The table takes ownership of the item and deletes it when the contents are next
            // cleared.
            tabla_->setItem(r, c, celdas[c]);
        }
    }
}

}  // namespace varnel
