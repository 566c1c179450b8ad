/*
 * Shows the price list and turns what the user does in it into signals, leaving queries and edits
 * to whoever listens. A change of search, filter or sort emits consulta_cambiada; the listener
 * reads consulta(), the ticks and orden(), and answers through mostrar() with functions that
 * deliver ids and rows. The lazy model calls those functions, and the footer uses the same row
 * function for the current product. While reiniciando_ is set, search and filter changes stay
 * silent, so a method that alters several of them can emit one signal at the end.
 */
#include "ui/views/catalogo/precios_masivos_view.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <tuple>

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "log/log.h"
#include "ui/atajos.h"
#include "ui/resources/iconos.h"
#include "ui/widgets/lista_perezosa.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

using Columna = ConsultaListaPrecios::Columna;

// Indexed by grid column in ordenar_por, so this order must match the model's headers and the
// cells built in mostrar.
constexpr Columna COLUMNAS[] = {Columna::CODIGO, Columna::NOMBRE, Columna::COSTO, Columna::VENTA, Columna::MARGEN};

// The added entry carries an invalid QVariant, which tildados turns into nullopt. That keeps "has
// no family" apart from any real id.
QList<FiltroMultipleBoton::Opcion> con_sin_asignar(const QList<FiltroMultipleBoton::Opcion>& opciones) {
    QList<FiltroMultipleBoton::Opcion> r{{QVariant(), QStringLiteral("Sin asignar")}};
    r.append(opciones);
    return r;
}

// An empty result means nothing is ticked, while a nullopt element means that "Sin asignar" is
// ticked.
std::vector<std::optional<int64_t>> tildados(const FiltroMultipleBoton* filtro) {
    std::vector<std::optional<int64_t>> r;
    for (const QVariant& t : filtro->seleccionados())
        r.push_back(t.isValid() ? std::optional<int64_t>(t.toLongLong()) : std::nullopt);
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
        // The flag is read when the signal arrives, so establecer_opciones_filtros and restablecer
        // can mute it for the length of their changes.
        connect(f, &FiltroMultipleBoton::cambiado, this, [this] {
            if (!reiniciando_) emit consulta_cambiada();
        });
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

    modelo_ = new ModeloListaPerezosa({QStringLiteral("Código"), QStringLiteral("Descripción"),
                                       QStringLiteral("Precio Costo"), QStringLiteral("Precio Venta"),
                                       QStringLiteral("Margen")},
                                      this);
    grilla_ = new QTableView(this);
    grilla_->setModel(modelo_);
    // Fixed widths: sizing to contents would build rows that are not shown.
    preparar_tabla_de_gestion(grilla_, 1, {120, -1, 130, 130, 100});
    grilla_->horizontalHeader()->setSortIndicatorShown(true);
    // setSortingEnabled(true) sorts at once by the section the indicator points to. Section -1
    // leaves the list without a header order at the start.
    grilla_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // The model does not sort: a header click asks the controller for the answer in that order.
    grilla_->setSortingEnabled(true);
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

    connect(busqueda_, &QLineEdit::textChanged, this, [this] {
        if (!reiniciando_) emit consulta_cambiada();
    });
    // Connected after the indicator was set up, so construction itself records no sort key.
    connect(grilla_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &PreciosMasivosView::ordenar_por);
    // The selection model belongs to the model set above. Calling setModel again would create
    // another one and leave this connection on the old.
    connect(grilla_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PreciosMasivosView::refrescar_pie);
    // A reset clears the current row without currentRowChanged being emitted, so the footer needs
    // this second trigger.
    connect(modelo_, &QAbstractItemModel::modelReset, this, &PreciosMasivosView::refrescar_pie);
    connect(grilla_, &QTableView::doubleClicked, this, [this](const QModelIndex& celda) {
        if (auto id = id_de_fila(celda.row())) emit solicitar_editar_precio(*id);
    });
    connect(editar_, &QPushButton::clicked, this, [this] {
        // With no current cell the row is -1; the signal goes out only if the model returns an id
        // for the row.
        if (auto id = id_de_fila(grilla_->currentIndex().row())) emit solicitar_editar_precio(*id);
    });
    connect(masivo, &QPushButton::clicked, this, &PreciosMasivosView::solicitar_cambio_masivo);
    connect(etiquetas, &QPushButton::clicked, this, &PreciosMasivosView::solicitar_imprimir_etiquetas);
    connect(exportar, &QPushButton::clicked, this, &PreciosMasivosView::solicitar_exportar);
}

void PreciosMasivosView::establecer_opciones_filtros(const QList<FiltroMultipleBoton::Opcion>& familias,
                                                     const QList<FiltroMultipleBoton::Opcion>& marcas,
                                                     const QList<FiltroMultipleBoton::Opcion>& proveedores) {
    // Replacing the options can drop ticks whose option is gone. Comparing the ticks before and
    // after gives one signal if the query really changed, and none if the same ticks survived.
    const auto antes = std::make_tuple(tildados_familia(), tildados_marca(), tildados_proveedor());
    reiniciando_ = true;
    filtro_familia_->establecer_opciones(con_sin_asignar(familias));
    filtro_marca_->establecer_opciones(con_sin_asignar(marcas));
    filtro_proveedor_->establecer_opciones(con_sin_asignar(proveedores));
    reiniciando_ = false;
    if (antes != std::make_tuple(tildados_familia(), tildados_marca(), tildados_proveedor())) emit consulta_cambiada();
}

// The row function is stored before the model is reset, because a footer refresh set off by the
// reset reads through filas_.
void PreciosMasivosView::mostrar(SiguientesIds siguientes, FilasDeIds filas) {
    filas_ = std::move(filas);
    QFont negrita = grilla_->font();
    negrita.setBold(true);
    // The lambda holds its own copy of the row function, so it does not depend on this view or on
    // a later change of filas_.
    auto celdas = [filas = filas_, negrita = QVariant(negrita)](const std::vector<int64_t>& ids) {
        const QVariant derecha = int(Qt::AlignRight | Qt::AlignVCenter);
        const QVariant verde = QColor(QStringLiteral("#16a34a"));
        std::vector<ModeloListaPerezosa::Fila> r;
        for (const FilaPrecio& f : filas(ids)) {
            ModeloListaPerezosa::Fila fila{
                {.texto = f.codigo},
                {.texto = f.nombre},
                {.texto = f.costo, .alineacion = derecha},
                {.texto = f.venta, .color = verde, .alineacion = derecha, .fuente = negrita},
                {.texto = f.margen, .alineacion = derecha},
            };
            // The margin cell is bold only when the row brings a colour for it; otherwise it keeps
            // the model's defaults.
            if (f.color_margen) {
                fila[4].color = QColor(*f.color_margen);
                fila[4].fuente = negrita;
            }
            r.push_back(std::move(fila));
        }
        return r;
    };
    modelo_->reiniciar({std::move(siguientes), std::move(celdas)});
    sin_fila_actual();
}

void PreciosMasivosView::actualizar_contador(const QString& texto) { contador_->setText(texto); }

std::optional<int64_t> PreciosMasivosView::id_de_fila(int fila) const { return modelo_->id_en(fila); }

std::vector<int64_t> PreciosMasivosView::ids_visibles() const {
    // The model loads ids in slices, so the remaining ones are fetched first. Without this the
    // result would stop at what has been scrolled to so far.
    modelo_->completar();
    return modelo_->ids();
}

QString PreciosMasivosView::consulta() const { return busqueda_->text().trimmed().toLower(); }
std::vector<std::optional<int64_t>> PreciosMasivosView::tildados_familia() const { return tildados(filtro_familia_); }
std::vector<std::optional<int64_t>> PreciosMasivosView::tildados_marca() const { return tildados(filtro_marca_); }
std::vector<std::optional<int64_t>> PreciosMasivosView::tildados_proveedor() const {
    return tildados(filtro_proveedor_);
}

void PreciosMasivosView::ordenar_por(int columna, Qt::SortOrder sentido) {
    // A stable sort over the order shown: the new key first, the earlier ones break its ties.
    if (columna >= 0 && columna < int(std::size(COLUMNAS))) {
        const Columna c = COLUMNAS[columna];
        // The column's earlier key is removed before the new one goes in front, so each column
        // appears at most once. Sorting by Margen and then by Nombre gives {Nombre, Margen};
        // clicking Margen again gives {Margen, Nombre}.
        std::erase_if(orden_, [c](const ConsultaListaPrecios::Orden& o) { return o.columna == c; });
        orden_.insert(orden_.begin(), {c, sentido == Qt::DescendingOrder});
    } else {
        // A section outside the table, such as -1 for no indicator, means no sort keys.
        orden_.clear();
    }
    emit consulta_cambiada();
}

// Emits nothing: the caller is expected to use the shortened orden() in the query it is preparing.
// The key kept is the front one, which ordenar_por put there last.
bool PreciosMasivosView::olvidar_ordenes_previos() {
    if (orden_.size() <= 1) return false;
    orden_.resize(1);
    return true;
}

void PreciosMasivosView::refrescar_filas() {
    modelo_->olvidar_filas();
    sin_fila_actual();
}

// clearSelection leaves the current index in place, so that is reset too. The footer is refreshed
// explicitly because no signal comes when there was no current row to begin with.
void PreciosMasivosView::sin_fila_actual() {
    grilla_->clearSelection();
    grilla_->setCurrentIndex(QModelIndex());
    refrescar_pie();
}

// Runs on each change of current row and on each model reset. The edit button follows the id
// alone, so a failed read of the row does not disable it.
void PreciosMasivosView::refrescar_pie() {
    const auto id = id_de_fila(grilla_->currentIndex().row());
    editar_->setEnabled(id.has_value());
    QString ultima;
    if (id && filas_) {
        try {
            // Asks for this single product, and an empty answer leaves the label blank.
            const auto filas = filas_({*id});
            if (!filas.empty()) ultima = QStringLiteral("Última actualización: ") + filas.front().ultima_actualizacion;
        } catch (const std::exception& e) {
            // The exception stops here because this runs as a Qt slot, and exceptions must not
            // escape into the event loop.
            log_excepcion(e, "No se pudo leer la fila del producto {}", *id);
        }
    }
    ultima_->setText(ultima);
}

void PreciosMasivosView::restablecer() {
    // Taken before anything is cleared, since afterwards there would be nothing left to compare.
    // The sort keys are not part of it and stay as they are.
    const bool habia = !busqueda_->text().isEmpty() || !tildados_familia().empty() || !tildados_marca().empty() ||
                       !tildados_proveedor().empty();
    reiniciando_ = true;
    busqueda_->clear();
    for (FiltroMultipleBoton* f : {filtro_familia_, filtro_marca_, filtro_proveedor_}) f->limpiar();
    reiniciando_ = false;
    sin_fila_actual();
    if (habia) emit consulta_cambiada();
}

}  // namespace varnel
