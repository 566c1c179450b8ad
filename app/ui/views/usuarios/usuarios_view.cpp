#include "ui/views/usuarios/usuarios_view.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/atajos.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

UsuariosView::UsuariosView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);

    nuevo_ = boton_con_icono(QStringLiteral("Nuevo usuario"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    busqueda_input = barra_de_busqueda(tarjeta, QStringLiteral("Buscar por nombre o usuario... (Enter)"), nuevo_, this);

    tabla_ = tabla_de_gestion({QStringLiteral("Usuario"), QStringLiteral("Nombre completo"), QStringLiteral("Rol"),
                               QStringLiteral("Estado")},
                              1, {-1, -1, 130, 90}, this);
    tarjeta->addWidget(tabla_, 1);
    limpiar_con_escape(busqueda_input);
    navegar_lista_con_flechas(busqueda_input, tabla_);

    const BotonesDeEstado pie = pie_editar_baja_reactivar(tarjeta, this);
    editar_ = pie.editar;
    baja_ = pie.baja;
    reactivar_ = pie.reactivar;

    connect(busqueda_input, &QLineEdit::returnPressed, this, [this] { emit buscar(busqueda_input->text().trimmed()); });
    connect(nuevo_, &QPushButton::clicked, this, &UsuariosView::solicitar_nuevo);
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

}  // namespace varnel
