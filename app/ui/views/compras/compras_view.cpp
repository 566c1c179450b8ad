/*
 * Builds the purchases page and turns what the user does on it into signals; it loads and changes
 * no purchase itself. Filter changes are announced by filtros_cambiados without data, and the
 * listener calls filtros() to read the current choice. Rows come back through refrescar(), which
 * stores each purchase id in the first column. The row actions and the double click depend on that
 * id to say which purchase they mean.
 */
#include "ui/views/compras/compras_view.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/atajos.h"
#include "ui/resources/etiquetas.h"
#include "ui/resources/iconos.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Applied as the header's minimum section size, so a column fitted to short contents still gets
// 110 pixels.
constexpr int ANCHO_MINIMO_COLUMNA = 110;

// Starts disabled to match the "Filtrar fechas" box, which starts unticked; from then on the box's
// toggled handler keeps the two in step.
QDateEdit* campo_fecha_filtro(const QDate& fecha, QWidget* parent) {
    auto* campo = campo_fecha(fecha, parent);
    campo->setMinimumWidth(140);
    campo->setEnabled(false);
    return campo;
}

}  // namespace

ComprasView::ComprasView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);

    auto* titulo = new QLabel(QStringLiteral("Compras"), this);
    titulo->setObjectName(QStringLiteral("TituloPantalla"));
    auto* subtitulo = new QLabel(QStringLiteral("Registrá y confirmá las compras a tus proveedores"), this);
    subtitulo->setObjectName(QStringLiteral("SubtituloPantalla"));
    tarjeta->addWidget(titulo);
    tarjeta->addWidget(subtitulo);

    auto* filtros = new QHBoxLayout();
    filtro_estado_ = new FiltroMultipleBoton(QStringLiteral("Estado"), this);
    QList<FiltroMultipleBoton::Opcion> estados;
    // The value is what filtros() later returns for a ticked state, and the label is what the user
    // reads. The length is passed explicitly so that the conversion does not depend on a
    // terminating null.
    for (const auto& e : ETIQUETAS_ESTADO_COMPRA)
        estados.append({QString::fromUtf8(e.valor.data(), static_cast<qsizetype>(e.valor.size())),
                        QString::fromUtf8(e.etiqueta.data(), static_cast<qsizetype>(e.etiqueta.size()))});
    filtro_estado_->establecer_opciones(estados);
    // Gets no options here; they arrive through establecer_proveedores().
    filtro_proveedor_ = new FiltroMultipleBoton(QStringLiteral("Proveedor"), this);
    filtrar_fechas_ = new QCheckBox(QStringLiteral("Filtrar fechas"), this);
    const QDate hoy = QDate::currentDate();
    // The range proposed runs from the first of the current month to today: opened on 17 May, it
    // is 1 May to 17 May. It is worked out once, when the page is built, and has no effect until
    // the box is ticked.
    desde_ = campo_fecha_filtro(QDate(hoy.year(), hoy.month(), 1), this);
    hasta_ = campo_fecha_filtro(hoy, this);
    contador_ = new QLabel(this);
    contador_->setObjectName(QStringLiteral("Etiqueta"));
    filtros->addWidget(filtro_estado_);
    filtros->addWidget(filtro_proveedor_);
    filtros->addWidget(filtrar_fechas_);
    filtros->addWidget(new QLabel(QStringLiteral("Desde"), this));
    filtros->addWidget(desde_);
    filtros->addWidget(new QLabel(QStringLiteral("Hasta"), this));
    filtros->addWidget(hasta_);
    filtros->addStretch(1);
    filtros->addWidget(contador_);
    tarjeta->addLayout(filtros);

    auto* barra = new QHBoxLayout();
    busqueda_input = new QLineEdit(this);
    busqueda_input->setPlaceholderText(QStringLiteral("Buscar por proveedor o comprobante..."));
    busqueda_input->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    nueva_ = boton_con_icono(QStringLiteral("Nueva compra"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    exportar_ = new QPushButton(QStringLiteral("Exportar Excel"), this);
    barra->addWidget(busqueda_input, 1);
    barra->addWidget(nueva_);
    barra->addWidget(exportar_);
    tarjeta->addLayout(barra);

    tabla_ = tabla_de_gestion({QStringLiteral("Nro. comprobante"), QStringLiteral("Proveedor"), QStringLiteral("Fecha"),
                               QStringLiteral("Total"), QStringLiteral("Estado")},
                              1, {}, this);
    tabla_->verticalHeader()->setDefaultSectionSize(28);
    auto* cabecera = tabla_->horizontalHeader();
    cabecera->setMinimumSectionSize(ANCHO_MINIMO_COLUMNA);
    // Column 1, the supplier, is left out on purpose of this loop and keeps the sizing
    // tabla_de_gestion gave it.
    for (int c : {0, 2, 3, 4}) cabecera->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    tarjeta->addWidget(tabla_, 1);
    limpiar_con_escape(busqueda_input);
    navegar_lista_con_flechas(busqueda_input, tabla_);

    auto* pie = new QHBoxLayout();
    editar_ = boton_con_icono(QStringLiteral("Editar"), "edit", QStringLiteral("#475569"), QString(), this);
    confirmar_ = boton_con_icono(QStringLiteral("Confirmar"), "play_arrow", QStringLiteral("#16a34a"), QString(), this);
    anular_ = boton_con_icono(QStringLiteral("Anular"), "close", QStringLiteral("#dc2626"), QStringLiteral("BotonPeligro"),
                              this);
    eliminar_ = boton_con_icono(QStringLiteral("Eliminar"), "close", QStringLiteral("#dc2626"),
                                QStringLiteral("BotonPeligro"), this);
    eliminar_->setToolTip(QStringLiteral("Elimina una compra en borrador"));
    auto* ayuda = new QLabel(QStringLiteral("Doble click para ver e imprimir el resumen"), this);
    ayuda->setObjectName(QStringLiteral("Etiqueta"));
    for (QPushButton* b : {editar_, confirmar_, anular_, eliminar_}) pie->addWidget(b);
    pie->addStretch(1);
    pie->addWidget(ayuda);
    tarjeta->addLayout(pie);

    // textEdited fires for changes the user makes, not for setText() from code. Each edit emits at
    // once, trimmed: "  acme " searches for "acme", and blanks alone send an empty text.
    connect(busqueda_input, &QLineEdit::textEdited, this, [this](const QString& t) { emit buscar(t.trimmed()); });
    connect(nueva_, &QPushButton::clicked, this, &ComprasView::solicitar_nueva);
    connect(exportar_, &QPushButton::clicked, this, &ComprasView::solicitar_exportar);
    // Makes one click handler per signal. The selected id is looked up at the moment of the click,
    // and without a selection nothing is emitted. senal is captured by copy because the parameter
    // is gone by the time the button is pressed.
    const auto con_seleccion = [this](void (ComprasView::*senal)(qint64)) {
        return [this, senal] {
            if (auto id = id_seleccionado(tabla_)) emit(this->*senal)(*id);
        };
    };
    connect(editar_, &QPushButton::clicked, this, con_seleccion(&ComprasView::solicitar_editar));
    connect(confirmar_, &QPushButton::clicked, this, con_seleccion(&ComprasView::solicitar_confirmar));
    connect(anular_, &QPushButton::clicked, this, con_seleccion(&ComprasView::solicitar_anular));
    connect(eliminar_, &QPushButton::clicked, this, con_seleccion(&ComprasView::solicitar_eliminar));
    // Uses the row that was clicked rather than the selection, and reads the id from column 0
    // whichever column was hit. A row without that cell is ignored.
    connect(tabla_, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) {
        if (QTableWidgetItem* celda = tabla_->item(fila, 0)) emit solicitar_ver(celda->data(Qt::UserRole).toLongLong());
    });
    connect(filtro_estado_, &FiltroMultipleBoton::cambiado, this, &ComprasView::filtros_cambiados);
    connect(filtro_proveedor_, &FiltroMultipleBoton::cambiado, this, &ComprasView::filtros_cambiados);
    // The date fields are switched before the signal goes out, so a listener finds the page
    // already in its new state.
    connect(filtrar_fechas_, &QCheckBox::toggled, this, [this](bool activo) {
        desde_->setEnabled(activo);
        hasta_->setEnabled(activo);
        emit filtros_cambiados();
    });
    // A date changed from code emits even while the box is unticked; filtros() then still leaves
    // the dates out.
    connect(desde_, &QDateEdit::dateChanged, this, &ComprasView::filtros_cambiados);
    connect(hasta_, &QDateEdit::dateChanged, this, &ComprasView::filtros_cambiados);
}

void ComprasView::establecer_proveedores(const QList<FiltroMultipleBoton::Opcion>& opciones) {
    filtro_proveedor_->establecer_opciones(opciones);
}

// Reads the widgets afresh on each call and keeps no copy. States travel as their stored values,
// not their labels, and suppliers as ids. The two dates are either both set or both empty,
// depending on the box.
FiltrosCompras ComprasView::filtros() const {
    FiltrosCompras f;
    for (const QVariant& v : filtro_estado_->seleccionados()) f.estados.insert(v.toString().toStdString());
    for (const QVariant& v : filtro_proveedor_->seleccionados()) f.proveedores.insert(v.toLongLong());
    if (filtrar_fechas_->isChecked()) {
        f.desde = desde_->date();
        f.hasta = hasta_->date();
    }
    return f;
}

// refrescar() ends by calling this with its row count, so a different figure has to be set after
// it, not before.
void ComprasView::establecer_contador(int cantidad) {
    contador_->setText(QString::number(cantidad) + QStringLiteral(" COMPRA(S)"));
}

// The texts arrive already formatted and are shown as they are. clearContents() deletes the old
// cells but keeps the headings, and an empty list leaves zero rows and a count of 0. Cells are
// placed by row number, so sorting must stay off while the loop runs; otherwise a row could move
// between one setItem and the next.
void ComprasView::refrescar(const std::vector<FilaCompra>& filas) {
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const FilaCompra& f = filas[static_cast<std::size_t>(r)];
        // Column 0 has to carry the id: both the row buttons and the double click get it from the
        // table.
        tabla_->setItem(r, 0, celda_con_id(f.nro_comprobante, f.id));
        tabla_->setItem(r, 1, new QTableWidgetItem(f.proveedor));
        tabla_->setItem(r, 2, new QTableWidgetItem(f.fecha));
        auto* total = new QTableWidgetItem(f.total);
        total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla_->setItem(r, 3, total);
        tabla_->setItem(r, 4, new QTableWidgetItem(f.estado));
    }
    establecer_contador(static_cast<int>(filas.size()));
}

}  // namespace varnel
