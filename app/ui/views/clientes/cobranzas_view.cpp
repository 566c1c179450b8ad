/*
 * Shows customers with their balances and turns user actions into signals, holding no data beyond
 * the table's cells. Typing emits buscar, and whoever listens is expected to answer with
 * refrescar. The button and a double click both emit solicitar_registrar with the selected
 * customer's id.
 */
#include "ui/views/clientes/cobranzas_view.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/atajos.h"
#include "ui/resources/iconos.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

CobranzasView::CobranzasView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);
    busqueda_input = new QLineEdit(this);
    busqueda_input->setPlaceholderText(
        QStringLiteral("Buscar cliente por código, razón social, nombre de fantasía, DNI o CUIT..."));
    busqueda_input->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    tarjeta->addWidget(busqueda_input);

    tabla_ = tabla_de_gestion({QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Documento"),
                               QStringLiteral("Saldo")},
                              1, {-1, -1, -1, -1}, this);
    // Set after the table is built, since it replaces the width given to that column in the list
    // above.
    tabla_->setColumnWidth(2, ANCHO_COLUMNA_DOCUMENTO);
    tarjeta->addWidget(tabla_, 1);
    limpiar_con_escape(busqueda_input);
    navegar_lista_con_flechas(busqueda_input, tabla_);

    registrar_ = boton_con_icono(QStringLiteral("Registrar cobranza"), "payments", QStringLiteral("#ffffff"),
                                 QStringLiteral("BotonPrimario"), this);
    auto* acciones = new QHBoxLayout();
    acciones->addStretch(1);
    acciones->addWidget(registrar_);
    tarjeta->addLayout(acciones);

    // Emitted on each change of the text, including when it becomes empty, so clearing the field
    // also asks for a new list. Outer spaces are dropped first.
    connect(busqueda_input, &QLineEdit::textChanged, this,
            [this](const QString& texto) { emit buscar(texto.trimmed()); });
    // Shared by the button and the double click. With no row selected there is no id and nothing
    // is emitted.
    const auto registrar = [this] {
        if (auto id = id_seleccionado(tabla_)) emit solicitar_registrar(*id);
    };
    connect(registrar_, &QPushButton::clicked, this, registrar);
    connect(tabla_, &QTableWidget::cellDoubleClicked, this, registrar);
}

// Replaces all rows in the order given; an empty list leaves an empty table.
void CobranzasView::refrescar(const std::vector<FilaCobranzaCliente>& filas) {
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaCobranzaCliente& f = filas[r];
        // The customer id goes into the first cell with the code, so a selected row can be traced
        // back to its customer whatever its position.
        tabla_->setItem(r, 0, celda_con_id(f.codigo, f.cliente_id));
        tabla_->setItem(r, 1, new QTableWidgetItem(f.razon_social));
        tabla_->setItem(r, 2, new QTableWidgetItem(f.documento));
        auto* saldo = new QTableWidgetItem(f.saldo);
        saldo->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla_->setItem(r, 3, saldo);
    }
}

}  // namespace varnel
