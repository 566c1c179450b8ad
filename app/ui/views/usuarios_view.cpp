/*
 * Builds the users screen by hand and turns what happens on it into signals, leaving searches and
 * changes to whoever listens. The constructor lays out search bar, table and action buttons and
 * wires them; refrescar() then replaces the table's rows with the ones it receives. Row actions
 * take their id from the table's selection at the moment of the click. An event filter on the
 * search field lets the keyboard walk the table while the focus stays in the field.
 */
#include "ui/views/usuarios_view.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/resources/iconos.h"
#include "ui/views/vista_gestion.h"

namespace varnel {

UsuariosView::UsuariosView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);

    auto* barra = new QHBoxLayout();
    busqueda_input = new QLineEdit(this);
    busqueda_input->setPlaceholderText(QStringLiteral("Buscar por nombre o usuario... (Enter)"));
    busqueda_input->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    // Key presses reach eventFilter() before the field handles them, which is what lets it take
    // over Esc and the list keys.
    busqueda_input->installEventFilter(this);
    nuevo_ = boton_con_icono(QStringLiteral("Nuevo usuario"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    barra->addWidget(busqueda_input, 1);
    barra->addWidget(nuevo_);
    tarjeta->addLayout(barra);

    tabla_ = tabla_de_gestion({QStringLiteral("Usuario"), QStringLiteral("Nombre completo"), QStringLiteral("Rol"),
                               QStringLiteral("Estado")},
                              1, {-1, -1, 130, 90}, this);
    tarjeta->addWidget(tabla_, 1);

    auto* acciones = new QHBoxLayout();
    editar_ = boton_con_icono(QStringLiteral("Editar"), "edit", QStringLiteral("#475569"), QString(), this);
    baja_ = boton_con_icono(QStringLiteral("Dar de baja"), "close", QStringLiteral("#dc2626"),
                            QStringLiteral("BotonPeligro"), this);
    reactivar_ = boton_con_icono(QStringLiteral("Reactivar"), "play_arrow", QStringLiteral("#16a34a"), QString(), this);
    acciones->addWidget(editar_);
    acciones->addWidget(baja_);
    acciones->addWidget(reactivar_);
    acciones->addStretch(1);
    tarjeta->addLayout(acciones);

    connect(busqueda_input, &QLineEdit::returnPressed, this, [this] { emit buscar(busqueda_input->text().trimmed()); });
    connect(nuevo_, &QPushButton::clicked, this, &UsuariosView::solicitar_nuevo);
    // Builds a click handler for a signal that carries an id. The id is read when the click
    // happens, not here; with no row selected the handler emits nothing.
    const auto con_seleccion = [this](void (UsuariosView::*senal)(qint64)) {
        return [this, senal] {
            if (auto id = id_seleccionado(tabla_)) emit(this->*senal)(*id);
        };
    };
    connect(editar_, &QPushButton::clicked, this, con_seleccion(&UsuariosView::solicitar_editar));
    connect(baja_, &QPushButton::clicked, this, con_seleccion(&UsuariosView::solicitar_baja));
    connect(reactivar_, &QPushButton::clicked, this, con_seleccion(&UsuariosView::solicitar_reactivar));
}

void UsuariosView::refrescar(const std::vector<FilaUsuario>& filas) {
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaUsuario& f = filas[r];
        tabla_->setItem(r, 0, celda_con_id(f.username, f.id));
        tabla_->setItem(r, 1, new QTableWidgetItem(f.nombre_completo));
        tabla_->setItem(r, 2, new QTableWidgetItem(f.rol));
        tabla_->setItem(r, 3, new QTableWidgetItem(f.activo ? QStringLiteral("Activo") : QStringLiteral("Inactivo")));
    }
}

// Esc clears a field holding text and searches again; the list keys move through the table.
bool UsuariosView::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == busqueda_input && evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        switch (tecla->key()) {
            case Qt::Key_Escape:
                // With nothing to clear, Esc goes on as an ordinary key press.
                if (busqueda_input->text().isEmpty()) return false;
                busqueda_input->clear();
                emit buscar(QString());
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End: {
                const int filas = tabla_->rowCount();
                // An empty table still swallows the key; this exit also keeps std::clamp() below
                // from getting an upper bound of -1, under its lower bound of 0.
                if (filas == 0) return true;
                // One page is the visible height over a row height taken as 32 px: 320 px give 10
                // rows, and 20 px give 0, raised to 1 so that the key still moves.
                const int pagina = std::max(1, tabla_->viewport()->height() / 32);
                const int actual = tabla_->currentRow();
                int destino = actual;
                switch (tecla->key()) {
                    case Qt::Key_Up: destino = actual - 1; break;
                    case Qt::Key_Down: destino = actual + 1; break;
                    case Qt::Key_PageUp: destino = actual - pagina; break;
                    case Qt::Key_PageDown: destino = actual + pagina; break;
                    case Qt::Key_Home: destino = 0; break;
                    default: destino = filas - 1; break;
                }
                // currentRow() is -1 when there is no current row: Up then gives -2, which becomes
                // 0, the first row. From row 3 of 5, a page of 10 down gives 13, cut to the last
                // row, 4.
                destino = std::clamp(actual < 0 ? std::max(destino, 0) : destino, 0, filas - 1);
                tabla_->selectRow(destino);
                tabla_->scrollToItem(tabla_->item(destino, 0));
                return true;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

}  // namespace varnel
