#include "ui/views/catalogo/precios_masivos_view.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/atajos.h"
#include "ui/busqueda.h"
#include "ui/resources/iconos.h"
#include "ui/widgets/celda_tabla.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

QVariant opcional(const std::optional<int64_t>& id) {
    return id ? QVariant::fromValue<qint64>(*id) : QVariant();
}

// Whether the filter lets a row with reference `valor` through: nothing ticked, or its id (or
// "Sin asignar" for none) among the ticks.
bool pasa(const FiltroMultipleBoton* filtro, const QVariant& valor) {
    const QList<QVariant> tildados = filtro->seleccionados();
    if (tildados.isEmpty()) return true;
    for (const QVariant& t : tildados) {
        if (!t.isValid() && !valor.isValid()) return true;
        if (t.isValid() && valor.isValid() && t.toLongLong() == valor.toLongLong()) return true;
    }
    return false;
}

QList<FiltroMultipleBoton::Opcion> con_sin_asignar(const QList<FiltroMultipleBoton::Opcion>& opciones) {
    QList<FiltroMultipleBoton::Opcion> r{{QVariant(), QStringLiteral("Sin asignar")}};
    r.append(opciones);
    return r;
}

}  // namespace

PreciosMasivosView::PreciosMasivosView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);
    auto* titulo = new QLabel(QStringLiteral("Lista de precios"), this);
    titulo->setObjectName(QStringLiteral("TituloPantalla"));
    auto* subtitulo = new QLabel(QStringLiteral("Gestioná los precios de venta de tus productos"), this);
    subtitulo->setObjectName(QStringLiteral("SubtituloPantalla"));
    tarjeta->addWidget(titulo);
    tarjeta->addWidget(subtitulo);

    auto* fila_filtros = new QHBoxLayout();
    filtro_familia_ = new FiltroMultipleBoton(QStringLiteral("Familia"), this);
    filtro_marca_ = new FiltroMultipleBoton(QStringLiteral("Marca"), this);
    filtro_proveedor_ = new FiltroMultipleBoton(QStringLiteral("Proveedor"), this);
    for (FiltroMultipleBoton* f : {filtro_familia_, filtro_marca_, filtro_proveedor_}) {
        f->establecer_opciones(con_sin_asignar({}));
        fila_filtros->addWidget(f);
        connect(f, &FiltroMultipleBoton::cambiado, this, &PreciosMasivosView::aplicar_filtros);
    }
    fila_filtros->addStretch(1);
    contador_ = new QLabel(this);
    contador_->setObjectName(QStringLiteral("TotalFiltros"));
    fila_filtros->addWidget(contador_);
    tarjeta->addLayout(fila_filtros);

    auto* barra = new QHBoxLayout();
    busqueda_ = new QLineEdit(this);
    busqueda_->setPlaceholderText(QStringLiteral("Buscar producto, código o código de barras..."));
    busqueda_->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    auto* masivo = new QPushButton(QStringLiteral("Cambio de precio masivo"), this);
    masivo->setObjectName(QStringLiteral("BotonPrimario"));
    auto* etiquetas = boton_con_icono(QStringLiteral("Imprimir etiquetas"), "print", QStringLiteral("#475569"),
                                      QString(), this);
    auto* exportar = new QPushButton(QStringLiteral("Exportar Excel"), this);
    exportar->setObjectName(QStringLiteral("BotonExportarExcel"));
    barra->addWidget(busqueda_, 1);
    barra->addWidget(masivo);
    barra->addWidget(etiquetas);
    barra->addWidget(exportar);
    tarjeta->addLayout(barra);

    grilla_ = tabla_de_gestion({QStringLiteral("Código"), QStringLiteral("Descripción"), QStringLiteral("Precio Costo"),
                                QStringLiteral("Precio Venta"), QStringLiteral("Margen")},
                               1, {}, this);
    for (int c : {0, 2, 3, 4}) grilla_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    grilla_->setSortingEnabled(true);
    grilla_->horizontalHeader()->setSortIndicatorShown(true);
    grilla_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tarjeta->addWidget(grilla_, 1);
    limpiar_con_escape(busqueda_);
    navegar_lista_con_flechas(busqueda_, grilla_);

    auto* pie = new QHBoxLayout();
    editar_ = boton_con_icono(QStringLiteral("Editar precio manual"), "edit", QStringLiteral("#ffffff"),
                              QStringLiteral("BotonPrimario"), this);
    editar_->setEnabled(false);
    ultima_ = new QLabel(this);
    ultima_->setObjectName(QStringLiteral("SubtituloPantalla"));
    pie->addWidget(editar_);
    pie->addStretch(1);
    pie->addWidget(ultima_);
    tarjeta->addLayout(pie);

    connect(busqueda_, &QLineEdit::textChanged, this, &PreciosMasivosView::aplicar_filtros);
    // Hidden state belongs to row positions: a re-sort moves the rows, so filter again.
    connect(grilla_->model(), &QAbstractItemModel::layoutChanged, this, &PreciosMasivosView::aplicar_filtros);
    connect(grilla_, &QTableWidget::currentCellChanged, this, &PreciosMasivosView::refrescar_pie);
    connect(grilla_, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) {
        if (auto id = id_de_fila(fila)) emit solicitar_editar_precio(*id);
    });
    connect(editar_, &QPushButton::clicked, this, [this] {
        if (auto id = id_de_fila(grilla_->currentRow())) emit solicitar_editar_precio(*id);
    });
    connect(masivo, &QPushButton::clicked, this, &PreciosMasivosView::solicitar_cambio_masivo);
    connect(etiquetas, &QPushButton::clicked, this, &PreciosMasivosView::solicitar_imprimir_etiquetas);
    connect(exportar, &QPushButton::clicked, this, &PreciosMasivosView::solicitar_exportar);
}

void PreciosMasivosView::establecer_opciones_filtros(const QList<FiltroMultipleBoton::Opcion>& familias,
                                                     const QList<FiltroMultipleBoton::Opcion>& marcas,
                                                     const QList<FiltroMultipleBoton::Opcion>& proveedores) {
    filtro_familia_->establecer_opciones(con_sin_asignar(familias));
    filtro_marca_->establecer_opciones(con_sin_asignar(marcas));
    filtro_proveedor_->establecer_opciones(con_sin_asignar(proveedores));
    aplicar_filtros();
}

void PreciosMasivosView::refrescar_grilla(const std::vector<FilaPrecio>& filas) {
    grilla_->setSortingEnabled(false);
    grilla_->setRowCount(0);
    grilla_->setRowCount(static_cast<int>(filas.size()));
    QFont negrita = grilla_->font();
    negrita.setBold(true);
    for (int f = 0; f < static_cast<int>(filas.size()); ++f) {
        const FilaPrecio& fila = filas[std::size_t(f)];
        auto* codigo = new CeldaTabla(fila.codigo);
        codigo->setData(ROL_ID, QVariant::fromValue<qint64>(fila.producto_id));
        codigo->setData(ROL_RUBRO, opcional(fila.rubro_id));
        codigo->setData(ROL_MARCA, opcional(fila.marca_id));
        codigo->setData(ROL_PROVEEDOR, opcional(fila.proveedor_id));
        codigo->setData(ROL_ULTIMA, fila.ultima_actualizacion);
        grilla_->setItem(f, 0, codigo);
        grilla_->setItem(f, 1, new CeldaTabla(fila.nombre, true));
        auto* costo = new CeldaTabla(fila.costo, fila.clave_costo);
        costo->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grilla_->setItem(f, 2, costo);
        auto* venta = new CeldaTabla(fila.venta, fila.clave_venta);
        venta->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        venta->setFont(negrita);
        venta->setForeground(QColor(QStringLiteral("#16a34a")));
        grilla_->setItem(f, 3, venta);
        auto* margen = new CeldaTabla(fila.margen, fila.clave_margen);
        margen->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (fila.color_margen) {
            margen->setFont(negrita);
            margen->setForeground(QColor(*fila.color_margen));
        }
        grilla_->setItem(f, 4, margen);
    }
    grilla_->setSortingEnabled(true);
    aplicar_filtros();
    grilla_->clearSelection();
    grilla_->setCurrentCell(-1, -1);
    refrescar_pie();
}

void PreciosMasivosView::actualizar_contador(const QString& texto) { contador_->setText(texto); }

std::optional<int64_t> PreciosMasivosView::id_de_fila(int fila) const {
    const QTableWidgetItem* celda = fila >= 0 ? grilla_->item(fila, 0) : nullptr;
    if (!celda) return std::nullopt;
    return celda->data(ROL_ID).toLongLong();
}

std::vector<int64_t> PreciosMasivosView::ids_visibles() const {
    std::vector<int64_t> ids;
    for (int f = 0; f < grilla_->rowCount(); ++f) {
        if (grilla_->isRowHidden(f)) continue;
        if (auto id = id_de_fila(f)) ids.push_back(*id);
    }
    return ids;
}

void PreciosMasivosView::aplicar_filtros() {
    const QString consulta = busqueda_->text().trimmed().toLower();
    for (int f = 0; f < grilla_->rowCount(); ++f) {
        const QTableWidgetItem* codigo = grilla_->item(f, 0);
        const QTableWidgetItem* nombre = grilla_->item(f, 1);
        if (!codigo) continue;
        const bool visible = coincide_busqueda(consulta, {codigo->text(), nombre ? nombre->text() : QString()}) &&
                             pasa(filtro_familia_, codigo->data(ROL_RUBRO)) &&
                             pasa(filtro_marca_, codigo->data(ROL_MARCA)) &&
                             pasa(filtro_proveedor_, codigo->data(ROL_PROVEEDOR));
        grilla_->setRowHidden(f, !visible);
    }
}

void PreciosMasivosView::refrescar_pie() {
    const int fila = grilla_->currentRow();
    const QTableWidgetItem* codigo = fila >= 0 ? grilla_->item(fila, 0) : nullptr;
    editar_->setEnabled(codigo != nullptr);
    ultima_->setText(codigo ? QStringLiteral("Última actualización: ") + codigo->data(ROL_ULTIMA).toString()
                            : QString());
}

void PreciosMasivosView::restablecer() {
    busqueda_->clear();
    for (FiltroMultipleBoton* f : {filtro_familia_, filtro_marca_, filtro_proveedor_}) f->limpiar();
    grilla_->clearSelection();
    grilla_->setCurrentCell(-1, -1);
    aplicar_filtros();
    refrescar_pie();
}

}  // namespace varnel
