/*
 * Lists the payment methods in a table with two buttons per row, and turns clicks into signals
 * that carry the method's id. The view changes no data: after handling a request, its owner calls
 * `refrescar` with new rows, which rebuilds the cells, buttons and connections. The column order
 * and the button order are fixed, and the lookups at the end depend on both.
 */
#include "ui/views/configuracion/formas_pago_view.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/entities/forma_pago.h"
#include "ui/resources/etiquetas.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Index of the last title below. It also ends the resize loop, so a column added before the
// actions must move it.
constexpr int COLUMNA_ACCIONES = 4;

}  // namespace

FormasPagoView::FormasPagoView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);
    // Uses the layout that the call above installs on this widget, so it has to come after it.
    layout()->setContentsMargins(0, 0, 0, 0);

    auto* titulo = new QLabel(QStringLiteral("Formas de pago"), this);
    titulo->setObjectName(QStringLiteral("TituloSeccion"));
    auto* descripcion = new QLabel(
        QStringLiteral("Condiciones de pago que se ofrecen al cobrar una venta. Las de tipo Crédito pueden tener un "
                       "plan de cuotas con recargo.\nMercado Pago se configura en Configuración > Mercado Pago y "
                       "Cuenta Corriente es fija por cliente — ninguna de las dos se gestiona acá."),
        this);
    descripcion->setObjectName(QStringLiteral("DescripcionModulo"));
    descripcion->setWordWrap(true);
    tarjeta->addWidget(titulo);
    tarjeta->addWidget(descripcion);

    nueva_ = boton_con_icono(QStringLiteral("Nueva forma de pago"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    tarjeta->addWidget(nueva_, 0, Qt::AlignLeft);

    tabla_ = tabla_de_gestion({QStringLiteral("Nombre"), QStringLiteral("Tipo de aplicación"),
                               QStringLiteral("Cuotas configuradas"), QStringLiteral("Estado"),
                               QStringLiteral("Acciones")},
                              0, {}, this);
    tabla_->verticalHeader()->setDefaultSectionSize(38);
    // Every column but the name fits its title and values, so no title is cut.
    for (int columna = 1; columna <= COLUMNA_ACCIONES; ++columna) {
        tabla_->horizontalHeader()->setSectionResizeMode(columna, QHeaderView::ResizeToContents);
    }
    tabla_->setMinimumHeight(160);
    tarjeta->addWidget(tabla_, 1);

    connect(nueva_, &QPushButton::clicked, this, &FormasPagoView::solicitar_nueva);
}

void FormasPagoView::refrescar(const std::vector<FilaFormaPago>& filas) {
    // Dropping the rows releases their action buttons later, so a button may start a refresh.
    tabla_->setRowCount(0);
    tabla_->setRowCount(static_cast<int>(filas.size()));
    const QBrush gris{QColor(QStringLiteral("#94a3b8"))};
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaFormaPago& f = filas[r];
        // Only credit has a plan: a credit method without instalments shows 0, while the other
        // types show a dash.
        const bool credito = f.tipo_aplicacion == QLatin1String(tipo_forma_pago::CREDITO.data());
        QTableWidgetItem* celdas[] = {
            celda_con_id(f.nombre, f.id),
            new QTableWidgetItem(ETIQUETAS_TIPO_APLICACION_PAGO.etiqueta(f.tipo_aplicacion)),
            new QTableWidgetItem(credito ? QString::number(f.cantidad_cuotas) : QStringLiteral("—")),
            new QTableWidgetItem(f.activa ? QStringLiteral("Activa") : QStringLiteral("Inactiva")),
        };
        // Covers the four text columns; column 4 gets its buttons below and is not greyed.
        for (int c = 0; c < 4; ++c) {
            if (!f.activa) celdas[c]->setForeground(gris);
            tabla_->setItem(r, c, celdas[c]);
        }

        QPushButton* editar = nullptr;
        QPushButton* estado = nullptr;
        // The callback fills `editar` and `estado` through captured references, and both are used
        // right after this call. The order of the returned vector gives the positions, 0 and 1,
        // that `boton_editar` and `boton_estado` look up.
        celda_de_acciones(tabla_, r, COLUMNA_ACCIONES, [&](QWidget* acciones) {
            editar = boton_accion_fila(QStringLiteral("Editar"), f.nombre, "edit", QStringLiteral("#475569"), acciones);
            estado = boton_estado_fila(f.activa, f.nombre, acciones);
            return std::vector<QPushButton*>{editar, estado};
        });

        // Copied for the lambdas, since `f` refers to the caller's vector, which may be gone by
        // the time of a click.
        const qint64 id = f.id;
        connect(editar, &QPushButton::clicked, this, [this, id] { emit solicitar_editar(id); });
        // The button's action is fixed from the state at refresh time: an active method asks for
        // removal and an inactive one for reactivation. After a state change the list must be
        // refreshed, or the button would repeat the old request.
        if (f.activa) {
            connect(estado, &QPushButton::clicked, this, [this, id] { emit solicitar_baja(id); });
        } else {
            connect(estado, &QPushButton::clicked, this, [this, id] { emit solicitar_reactivar(id); });
        }
    }
}

QPushButton* FormasPagoView::boton_editar(int fila) const { return boton_de_celda(tabla_, fila, COLUMNA_ACCIONES, 0); }
QPushButton* FormasPagoView::boton_estado(int fila) const { return boton_de_celda(tabla_, fila, COLUMNA_ACCIONES, 1); }

}  // namespace varnel
