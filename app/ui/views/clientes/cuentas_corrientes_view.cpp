/*
 * Builds a search box, a three-column table and a button, and turns what the user does with them
 * into signals. It looks nothing up: rows arrive through refrescar with their texts already
 * formatted, and the customer's id travels with each row so that it can be sent back when a
 * statement is asked for.
 */
#include "ui/views/clientes/cuentas_corrientes_view.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/atajos.h"
#include "ui/resources/iconos.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

CuentasCorrientesView::CuentasCorrientesView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);
    busqueda_input = new QLineEdit(this);
    busqueda_input->setPlaceholderText(QStringLiteral("Buscar cliente por razón social... (Enter)"));
    busqueda_input->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    tarjeta->addWidget(busqueda_input);

    tabla_ = tabla_de_gestion({QStringLiteral("Cliente"), QStringLiteral("Documento"), QStringLiteral("Saldo")}, 0,
                              {-1, -1, -1}, this);
    tabla_->setColumnWidth(1, ANCHO_COLUMNA_DOCUMENTO);
    tarjeta->addWidget(tabla_, 1);
    limpiar_con_escape(busqueda_input);
    navegar_lista_con_flechas(busqueda_input, tabla_);

    ver_ = boton_con_icono(QStringLiteral("Ver movimientos"), "receipt_long", QStringLiteral("#ffffff"),
                           QStringLiteral("BotonPrimario"), this);
    auto* acciones = new QHBoxLayout();
    acciones->addStretch(1);
    acciones->addWidget(ver_);
    tarjeta->addLayout(acciones);

    // The search runs on Enter, not on each keystroke. A blank box still emits buscar, with an
    // empty text.
    connect(busqueda_input, &QLineEdit::returnPressed, this,
            [this] { emit buscar(busqueda_input->text().trimmed()); });
    // The button and the double click share this handler; without a selected row it emits nothing.
    const auto ver = [this] {
        if (auto id = id_seleccionado(tabla_)) emit solicitar_ver_detalle(*id);
    };
    connect(ver_, &QPushButton::clicked, this, ver);
    connect(tabla_, &QTableWidget::cellDoubleClicked, this, ver);
}

void CuentasCorrientesView::refrescar(const std::vector<FilaCuentaCorriente>& filas) {
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaCuentaCorriente& f = filas[r];
        // The id goes in the cell of column 0 and the other cells carry only text, so this column
        // must keep its celda_con_id if the columns change.
        tabla_->setItem(r, 0, celda_con_id(f.razon_social, f.cliente_id));
        tabla_->setItem(r, 1, new QTableWidgetItem(f.documento));
        auto* saldo = new QTableWidgetItem(f.saldo);
        saldo->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla_->setItem(r, 2, saldo);
    }
}

}  // namespace varnel
