#include "ui/views/compras/proveedores_view.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/atajos.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

ProveedoresView::ProveedoresView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);

    nuevo_ = boton_con_icono(QStringLiteral("Nuevo proveedor"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    busqueda_input = barra_de_busqueda(tarjeta, QStringLiteral("Buscar por razón social..."), nuevo_, this);

    tabla_ = tabla_de_gestion({QStringLiteral("Código"), QStringLiteral("Razón social"), QStringLiteral("CUIT"),
                               QStringLiteral("Condición IVA"), QStringLiteral("Teléfono"), QStringLiteral("Estado")},
                              1, {}, this);
    for (int c : {0, 2, 3, 4, 5}) tabla_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    tarjeta->addWidget(tabla_, 1);
    limpiar_con_escape(busqueda_input);
    navegar_lista_con_flechas(busqueda_input, tabla_);

    const BotonesDeEstado pie = pie_editar_baja_reactivar(tarjeta, this);
    editar_ = pie.editar;
    baja_ = pie.baja;
    reactivar_ = pie.reactivar;

    connect(busqueda_input, &QLineEdit::textEdited, this, [this](const QString& t) { emit buscar(t.trimmed()); });
    connect(nuevo_, &QPushButton::clicked, this, &ProveedoresView::solicitar_nuevo);
    const auto con_seleccion = [this](void (ProveedoresView::*senal)(qint64)) {
        return [this, senal] {
            if (auto id = id_seleccionado(tabla_)) emit(this->*senal)(*id);
        };
    };
    connect(editar_, &QPushButton::clicked, this, con_seleccion(&ProveedoresView::solicitar_editar));
    connect(baja_, &QPushButton::clicked, this, con_seleccion(&ProveedoresView::solicitar_baja));
    connect(reactivar_, &QPushButton::clicked, this, con_seleccion(&ProveedoresView::solicitar_reactivar));
}

void ProveedoresView::refrescar(const std::vector<FilaProveedor>& filas) {
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    const QBrush gris{QColor(QStringLiteral("#94a3b8"))};
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaProveedor& f = filas[r];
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
            tabla_->setItem(r, c, celdas[c]);
        }
    }
}

}  // namespace varnel
