#include "ui/views/promociones/promociones_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/widgets/vista_gestion.h"

namespace varnel {

PromocionesView::PromocionesView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);

    auto* barra = new QHBoxLayout();
    nueva_ = boton_con_icono(QStringLiteral("Nueva promoción"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    barra->addStretch(1);
    barra->addWidget(nueva_);
    tarjeta->addLayout(barra);

    tabla_ = tabla_de_gestion({QStringLiteral("Estado"), QStringLiteral("Promoción"), QStringLiteral("Vigencia"),
                               QStringLiteral("Tipo"), QStringLiteral("Beneficio"), QStringLiteral("Prioridad")},
                              1, {70, -1, 130, 60, 120, 90}, this);
    tarjeta->addWidget(tabla_, 1);

    auto* acciones = new QHBoxLayout();
    editar_ = boton_con_icono(QStringLiteral("Editar"), "edit", QStringLiteral("#475569"), QString(), this);
    activar_ = boton_con_icono(QStringLiteral("Activar"), "play_arrow", QStringLiteral("#16a34a"), QString(), this);
    desactivar_ = boton_con_icono(QStringLiteral("Desactivar"), "close", QStringLiteral("#dc2626"), QString(), this);
    duplicar_ = new QPushButton(QStringLiteral("Duplicar"), this);
    eliminar_ = boton_con_icono(QStringLiteral("Eliminar"), "delete", QStringLiteral("#dc2626"),
                                QStringLiteral("BotonPeligro"), this);
    for (QPushButton* b : {editar_, activar_, desactivar_, duplicar_, eliminar_}) acciones->addWidget(b);
    acciones->addStretch(1);
    tarjeta->addLayout(acciones);

    connect(nueva_, &QPushButton::clicked, this, &PromocionesView::solicitar_nueva);
    const auto con_fila = [this](void (PromocionesView::*senal)(qint64)) {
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

void PromocionesView::refrescar(const std::vector<FilaPromocion>& filas) {
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaPromocion& f = filas[static_cast<std::size_t>(r)];
        auto* estado = celda_con_id(f.estado, f.id);
        estado->setTextAlignment(Qt::AlignCenter);
        tabla_->setItem(r, 0, estado);
        tabla_->setItem(r, 1, new QTableWidgetItem(f.nombre));
        tabla_->setItem(r, 2, new QTableWidgetItem(f.vigencia));
        auto* tipo = new QTableWidgetItem(f.tipo);
        tipo->setTextAlignment(Qt::AlignCenter);
        tabla_->setItem(r, 3, tipo);
        auto* beneficio = new QTableWidgetItem(f.beneficio);
        beneficio->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla_->setItem(r, 4, beneficio);
        auto* prioridad = new QTableWidgetItem(f.prioridad);
        prioridad->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla_->setItem(r, 5, prioridad);
    }
}

}  // namespace varnel
