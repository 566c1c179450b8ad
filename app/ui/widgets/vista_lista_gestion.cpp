/*
 * Builds the shared list screen and turns its widgets' events into signals. The full constructor
 * creates the card's parts from top to bottom, then hands over to the wiring step. Row buttons
 * pass through one helper that looks up the selected id and forwards it to the matching signal.
 */
#include "ui/widgets/vista_lista_gestion.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/atajos.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

VistaListaGestion::VistaListaGestion(QWidget* parent) : QWidget(parent) {}

VistaListaGestion::VistaListaGestion(const Forma& forma, QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);
    nuevo_ = boton_con_icono(forma.nuevo, "add", QStringLiteral("#ffffff"), QStringLiteral("BotonPrimario"), this);
    busqueda_input = barra_de_busqueda(tarjeta, forma.placeholder, nuevo_, this);
    tabla_ = tabla_de_gestion(forma.columnas, forma.estirada, forma.anchos, this);
    tarjeta->addWidget(tabla_, 1);
    const BotonesDeEstado pie = pie_editar_baja_reactivar(tarjeta, this);
    editar_ = pie.editar;
    baja_ = pie.baja;
    reactivar_ = pie.reactivar;
    // Comes last because the wiring uses the field, table and buttons assigned above, which start
    // as nullptr.
    conectar(forma.busqueda);
}

void VistaListaGestion::conectar(Busqueda busqueda) {
    limpiar_con_escape(busqueda_input);
    navegar_lista_con_flechas(busqueda_input, tabla_);
    if (busqueda == Busqueda::AL_ESCRIBIR) {
        // textEdited fires for user edits but not for setText, so filling the field from code
        // emits no search.
        connect(busqueda_input, &QLineEdit::textEdited, this, [this](const QString& t) { emit buscar(t.trimmed()); });
    } else {
        connect(busqueda_input, &QLineEdit::returnPressed, this,
                [this] { emit buscar(busqueda_input->text().trimmed()); });
    }
    connect(nuevo_, &QPushButton::clicked, this, &VistaListaGestion::solicitar_nuevo);
    pedir_con_seleccion(editar_, &VistaListaGestion::solicitar_editar);
    pedir_con_seleccion(baja_, &VistaListaGestion::solicitar_baja);
    pedir_con_seleccion(reactivar_, &VistaListaGestion::solicitar_reactivar);
}

void VistaListaGestion::conectar_seleccion(QPushButton* boton, std::function<void(qint64)> emitir) {
    connect(boton, &QPushButton::clicked, this, [this, emitir = std::move(emitir)] {
        // The id is read at click time, so it follows the current selection even after the rows
        // are refilled.
        if (auto id = id_seleccionado(tabla_)) emitir(*id);
    });
}

}  // namespace varnel
