/*
 * Configures the shared list view for the users table and fills it: the constructor only hands
 * texts, column layout and search mode to the base class, and refrescar() rebuilds the table from
 * the rows it is given.
 */
#include "ui/views/usuarios/usuarios_view.h"

#include <QTableWidget>

#include "ui/widgets/vista_gestion.h"

namespace varnel {

UsuariosView::UsuariosView(QWidget* parent)
    : VistaListaGestion(Forma{.nuevo = QStringLiteral("Nuevo usuario"),
                              .placeholder = QStringLiteral("Buscar por nombre o usuario... (Enter)"),
                              .columnas = {QStringLiteral("Usuario"), QStringLiteral("Nombre completo"),
                                           QStringLiteral("Rol"), QStringLiteral("Estado")},
                              .estirada = 1,
                              .anchos = {-1, -1, 130, 90},
                              .busqueda = Busqueda::CON_ENTER},
                        parent) {}

void UsuariosView::refrescar(const std::vector<FilaUsuario>& filas) {
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaUsuario& f = filas[r];
        // The user's id goes into the first cell along with the name, so each row carries its own
        // id and the view keeps no copy of `filas`.
        tabla_->setItem(r, 0, celda_con_id(f.username, f.id));
        tabla_->setItem(r, 1, new QTableWidgetItem(f.nombre_completo));
        tabla_->setItem(r, 2, new QTableWidgetItem(f.rol));
        tabla_->setItem(r, 3, new QTableWidgetItem(f.activo ? QStringLiteral("Activo") : QStringLiteral("Inactivo")));
    }
    // User names are often e-mail addresses: the column takes the longest whole.
    tabla_->resizeColumnToContents(0);
}

}  // namespace varnel
