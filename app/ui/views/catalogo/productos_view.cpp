/*
 * Builds the product catalogue page and turns what the user does on it into signals, leaving the
 * actual work to whoever is connected. Rows reach the table by one path: refrescar wraps a ready
 * list into the two callbacks that mostrar takes, and mostrar gives the model a source of ids plus
 * a function that turns ids into cells. The filters are only read and reset here: a change is
 * announced, and the rows stay as they are until refrescar or mostrar runs again. Row actions
 * resolve the row to a product id through the model before they emit.
 */
#include "ui/views/catalogo/productos_view.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

#include "domain/config/secciones.h"
#include "domain/repositories/producto_repository.h"
#include "ui/atajos.h"
#include "ui/mensajes.h"
#include "ui/resources/iconos.h"
#include "ui/widgets/lista_perezosa.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Text colour of inactive rows. It has the same value as the fallback in color_de_banda but is a
// separate literal, so changing one leaves the other alone.
const QString GRIS_INACTIVO = QStringLiteral("#94a3b8");
const QString FILTRO_EXCEL = QStringLiteral("Excel (*.xlsx)");

// An empty optional compares unequal to every literal, so stock without a band falls through to
// the last line and gets grey, as does any band name not listed here.
QString color_de_banda(const std::optional<std::string>& banda) {
    if (banda == "bajo") return QStringLiteral("#dc2626");
    if (banda == "revisar") return QStringLiteral("#eab308");
    if (banda == "optimo") return QStringLiteral("#16a34a");
    return QStringLiteral("#94a3b8");
}

// Draws and toggles a cell's check box in the middle of the cell.
class DelegadoCheckCentrado : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints in two passes: first the item panel over the full cell, then the base delegate inside
    // the narrow centred rectangle. Without the first pass the selection highlight would cover
    // only the strip around the check box.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem fondo = option;
        // Loads the index's own data, such as its background brush, into the copy, so that the
        // panel is drawn with it.
        initStyleOption(&fondo, index);
        const QWidget* vista = option.widget;
        QStyle* estilo = vista ? vista->style() : QApplication::style();
        estilo->drawPrimitive(QStyle::PE_PanelItemViewItem, &fondo, painter, vista);
        QStyledItemDelegate::paint(painter, centrada(option), index);
    }

    // The base class works out where the check box can be clicked from the rectangle it is given,
    // so it must get the same one as paint. With the full cell, the box would be drawn in the
    // middle but react at the edge.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        return QStyledItemDelegate::editorEvent(event, model, centrada(option), index);
    }

private:
    // Shrinks the rectangle to the width of the check box plus its margins and moves it to the
    // middle, keeping the full height. With a 16 px indicator and a focus margin of 2, lado is 16
    // + 2 * (2 + 1) = 22; in a cell from x 100 with width 120 the centre is 159, so the strip
    // starts at 159 - 11 = 148.
    static QStyleOptionViewItem centrada(const QStyleOptionViewItem& option) {
        QStyleOptionViewItem o = option;
        const QWidget* vista = option.widget;
        // An option may come without a widget; the application style then stands in for the
        // view's.
        QStyle* estilo = vista ? vista->style() : QApplication::style();
        const int lado = estilo->pixelMetric(QStyle::PM_IndicatorWidth, &option, vista) +
                         2 * (estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, vista) + 1);
        o.rect = QRect(option.rect.center().x() - lado / 2, option.rect.y(), lado, option.rect.height());
        return o;
    }
};

}  // namespace

ProductosView::ProductosView(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* tarjeta = tarjeta_de_gestion(this);

    auto* titulo = new QLabel(QStringLiteral("Filtros"), this);
    titulo->setObjectName(QStringLiteral("TituloFiltros"));
    tarjeta->addWidget(titulo);
    auto* fila_filtros = new QHBoxLayout();
    filtro_rubro_ = new FiltroMultipleBoton(QStringLiteral("Rubro"), this);
    filtro_rubro_->establecer_accion_abm(QStringLiteral("ABM Rubro"));
    filtro_marca_ = new FiltroMultipleBoton(QStringLiteral("Familia"), this);
    filtro_marca_->establecer_accion_abm(QStringLiteral("ABM Familia"));
    filtro_proveedor_ = new FiltroMultipleBoton(QStringLiteral("Proveedor"), this);
    filtro_estado_ = new FiltroMultipleBoton(QStringLiteral("Estado de stock"), this);
    // The first string of each pair is the value that filtros_seleccionados returns, the second is
    // what the user reads. The first three values are the band names that color_de_banda knows.
    filtro_estado_->establecer_opciones({{QStringLiteral("bajo"), QStringLiteral("Bajo")},
                                         {QStringLiteral("revisar"), QStringLiteral("A revisar")},
                                         {QStringLiteral("optimo"), QStringLiteral("Óptimo")},
                                         {QStringLiteral("sin_clasificar"), QStringLiteral("Sin clasificar")}});
    for (FiltroMultipleBoton* f : {filtro_rubro_, filtro_marca_, filtro_proveedor_, filtro_estado_}) {
        fila_filtros->addWidget(f);
        connect(f, &FiltroMultipleBoton::cambiado, this, &ProductosView::filtros_cambiados);
    }
    fila_filtros->addStretch(1);
    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("TotalFiltros"));
    fila_filtros->addWidget(total_);
    tarjeta->addLayout(fila_filtros);
    establecer_total(0);

    auto* barra = new QHBoxLayout();
    busqueda_input = new QLineEdit(this);
    busqueda_input->setPlaceholderText(QStringLiteral("Buscar producto, código o código de barras..."));
    busqueda_input->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    importar_ = new QToolButton(this);
    importar_->setObjectName(QStringLiteral("BotonImportarExcel"));
    importar_->setText(QStringLiteral("Importar Excel"));
    importar_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    importar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Splits the button: the main part emits clicked and starts an import, while the arrow opens
    // the menu with the template download.
    importar_->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu_importar = new QMenu(importar_);
    QAction* plantilla = menu_importar->addAction(QStringLiteral("Descargar plantilla"));
    importar_->setMenu(menu_importar);
    exportar_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Exportar Excel"), this);
    exportar_->setObjectName(QStringLiteral("BotonExportarExcel"));
    nuevo_ = boton_con_icono(QStringLiteral("Nuevo producto"), "add", QStringLiteral("#ffffff"),
                             QStringLiteral("BotonPrimario"), this);
    barra->addWidget(busqueda_input, 1);
    barra->addWidget(importar_);
    barra->addWidget(exportar_);
    barra->addWidget(nuevo_);
    tarjeta->addLayout(barra);

    modelo_ = new ModeloListaPerezosa({QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Unidad"),
                                       QStringLiteral("Precio"), QStringLiteral("Stock"), QStringLiteral("Estado"),
                                       QStringLiteral("Pedir (mozos)")},
                                      this);
    tabla_ = new QTableView(this);
    tabla_->setModel(modelo_);
    // This list has one entry per heading of the model, in the same order. Adding or moving a
    // column means changing the headings, this list, the cells built in mostrar and COLUMNA_MOZOS
    // together.
    preparar_tabla_de_gestion(tabla_, 1, {110, -1, 80, 130, 120, 90, 120});
    // The view does not take ownership of a column delegate; the table as its parent is what
    // deletes it.
    tabla_->setItemDelegateForColumn(COLUMNA_MOZOS, new DelegadoCheckCentrado(tabla_));
    tarjeta->addWidget(tabla_, 1);
    limpiar_con_escape(busqueda_input);
    navegar_lista_con_flechas(busqueda_input, tabla_);
    setTabOrder(busqueda_input, tabla_);

    auto* acciones = new QHBoxLayout();
    editar_ = boton_con_icono(QStringLiteral("Editar"), "edit", QStringLiteral("#475569"), QString(), this);
    baja_ = boton_con_icono(QStringLiteral("Dar de baja"), "close", QStringLiteral("#dc2626"),
                            QStringLiteral("BotonPeligro"), this);
    reactivar_ = boton_con_icono(QStringLiteral("Reactivar"), "play_arrow", QStringLiteral("#16a34a"), QString(), this);
    acciones->addWidget(editar_);
    acciones->addWidget(baja_);
    acciones->addWidget(reactivar_);
    acciones->addStretch(1);
    tarjeta->addLayout(acciones);
    // The waiters' column starts hidden and appears only when the mode is switched on. The call
    // needs tabla_ and its model to be in place already.
    establecer_modo_mesas(false);

    // textEdited fires only for changes the user makes, so setting the text from code starts no
    // search.
    connect(busqueda_input, &QLineEdit::textEdited, this, [this] { emit buscar(busqueda_input->text().trimmed()); });
    connect(filtro_rubro_, &FiltroMultipleBoton::administrar, this, &ProductosView::solicitar_agregar_rubro);
    connect(filtro_marca_, &FiltroMultipleBoton::administrar, this, &ProductosView::solicitar_agregar_familia);
    connect(nuevo_, &QPushButton::clicked, this, &ProductosView::solicitar_nuevo);
    // Makes a click handler for a given signal: it emits that signal with the selected product's
    // id, or does nothing when no row is selected. The signal pointer is captured by value because
    // the handler outlives this constructor.
    const auto con_seleccion = [this](void (ProductosView::*senal)(qint64)) {
        return [this, senal] {
            if (auto id = id_seleccionado()) emit(this->*senal)(*id);
        };
    };
    connect(editar_, &QPushButton::clicked, this, con_seleccion(&ProductosView::solicitar_editar));
    connect(baja_, &QPushButton::clicked, this, con_seleccion(&ProductosView::solicitar_baja));
    connect(reactivar_, &QPushButton::clicked, this, con_seleccion(&ProductosView::solicitar_reactivar));
    // Activating a row asks for the product to be loaded into the sale, except on the waiters'
    // column, where the click is meant for the check box.
    connect(tabla_, &QTableView::activated, this, [this](const QModelIndex& celda) {
        if (celda.column() == COLUMNA_MOZOS) return;
        if (auto id = modelo_->id_en(celda.row())) emit solicitar_cargar_en_venta(*id);
    });
    // Only marks in the waiters' column are reported, and only while that column is shown. The new
    // state travels with the id, so the receiver need not ask the model for it.
    connect(modelo_, &ModeloListaPerezosa::marca_cambiada, this, [this](int fila, int columna, bool marcada) {
        if (columna != COLUMNA_MOZOS || tabla_->isColumnHidden(COLUMNA_MOZOS)) return;
        if (auto id = modelo_->id_en(fila)) emit solicitar_disponibilidad_mozos(*id, marcada);
    });
    connect(importar_, &QToolButton::clicked, this, [this] {
        const auto ruta = mensajes().elegir_archivo_abrir(this, QStringLiteral("Importar productos desde Excel"), FILTRO_EXCEL);
        if (ruta) emit solicitar_importar_excel(*ruta);
    });
    connect(plantilla, &QAction::triggered, this, [this] {
        elegir_destino(QStringLiteral("Descargar plantilla de importación"), QStringLiteral("plantilla_productos.xlsx"),
                       &ProductosView::solicitar_descargar_plantilla);
    });
    connect(exportar_, &QPushButton::clicked, this, [this] {
        elegir_destino(QStringLiteral("Exportar productos a Excel"), QStringLiteral("productos.xlsx"),
                       &ProductosView::solicitar_exportar_excel);
    });
}

// Shared by the template and export actions, which differ only in title, proposed name and signal.
// Cancelling the chooser emits nothing. A chosen "lista" is emitted as "lista.xlsx", while
// "LISTA.XLSX" goes out unchanged.
void ProductosView::elegir_destino(const QString& titulo, const QString& propuesto,
                                   void (ProductosView::*senal)(const QString&)) {
    auto ruta = mensajes().elegir_archivo_guardar(this, titulo, propuesto, FILTRO_EXCEL);
    if (!ruta) return;
    if (!ruta->endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) *ruta += QStringLiteral(".xlsx");
    emit(this->*senal)(*ruta);
}

// Hiding the column also silences it, since the handler of marca_cambiada checks whether it is
// hidden.
void ProductosView::establecer_modo_mesas(bool habilitado) { tabla_->setColumnHidden(COLUMNA_MOZOS, !habilitado); }

void ProductosView::establecer_opciones_filtros(const QList<FiltroMultipleBoton::Opcion>& rubros,
                                                const QList<FiltroMultipleBoton::Opcion>& marcas,
                                                const QList<FiltroMultipleBoton::Opcion>& proveedores) {
    filtro_rubro_->establecer_opciones(rubros);
    filtro_marca_->establecer_opciones(marcas);
    filtro_proveedor_->establecer_opciones(proveedores);
}

// Only exactly 1 takes the singular: 0 gives "0 productos" and 1 gives "1 producto".
void ProductosView::establecer_total(int cantidad) {
    total_->setText(QString::number(cantidad) + (cantidad == 1 ? QStringLiteral(" producto") : QStringLiteral(" productos")));
}

// The values are matched to FiltrosProductos by position, and its four members share one type, so
// two swapped entries would still compile and filter by the wrong thing.
FiltrosProductos ProductosView::filtros_seleccionados() const {
    return {filtro_rubro_->seleccionados(), filtro_marca_->seleccionados(), filtro_proveedor_->seleccionados(),
            filtro_estado_->seleccionados()};
}

// Since nothing is emitted, the rows on screen do not change; the caller has to ask for the new
// list itself.
void ProductosView::restablecer_busqueda_y_filtros() {
    {
        // Clearing emits textChanged, which could reach anyone connected to this public field. The
        // inner block ends the silence as soon as the text is gone.
        const QSignalBlocker silencio(busqueda_input);
        busqueda_input->clear();
    }
    for (FiltroMultipleBoton* f : {filtro_rubro_, filtro_marca_, filtro_proveedor_, filtro_estado_}) {
        const QSignalBlocker silencio(f);
        f->limpiar();
    }
}

// The list is filled in steps, so completar runs before the lookup; otherwise a product further
// down than the rows fetched so far could be missed.
bool ProductosView::seleccionar_producto(int64_t producto_id) {
    modelo_->completar();
    const auto fila = modelo_->fila_de(producto_id);
    if (!fila) return false;
    const QModelIndex celda = modelo_->index(*fila, 0);
    tabla_->selectRow(*fila);
    tabla_->scrollTo(celda, QAbstractItemView::PositionAtCenter);
    return true;
}

// Empty both when nothing is selected and when the model has no id for the selected row.
std::optional<int64_t> ProductosView::id_seleccionado() const {
    const QModelIndexList filas = tabla_->selectionModel()->selectedRows();
    if (filas.isEmpty()) return std::nullopt;
    return modelo_->id_en(filas.first().row());
}

// Draws a dot the first time a colour is asked for and returns the kept one afterwards. The
// returned reference stays valid while other colours are added, because inserting into a std::map
// does not move its elements.
const QIcon& ProductosView::punto(const QString& color) {
    auto it = puntos_.find(color);
    if (it != puntos_.end()) return it->second;
    QPixmap dibujo(10, 10);
    dibujo.fill(Qt::transparent);
    QPainter pintor(&dibujo);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(QColor(color));
    pintor.drawEllipse(0, 0, 10, 10);
    // Painting has to end before the icon copies the pixmap, which should not be copied while a
    // painter is active on it.
    pintor.end();
    return puntos_.emplace(color, QIcon(dibujo)).first->second;
}

// For a list that is already complete in memory: it keeps the order in ids and the data in por_id,
// then goes through the same path as a lazy search. If an id comes twice, emplace keeps the data
// of its first row.
void ProductosView::refrescar(const std::vector<FilaProducto>& filas, RangoStock rango_bajo, RangoStock rango_revisar,
                              RangoStock rango_optimo) {
    std::vector<int64_t> ids;
    std::map<int64_t, FilaProducto> por_id;
    for (const FilaProducto& f : filas) {
        ids.push_back(f.id);
        por_id.emplace(f.id, f);
    }
    // std::function needs a callable that can be copied, and copies of it must go on from the same
    // place in the list, hence the shared pointer.
    auto lista = std::make_shared<BusquedaEnLista>(std::move(ids));
    mostrar([lista](std::size_t maximo) { return lista->siguientes(maximo); },
            [por_id = std::move(por_id)](const std::vector<int64_t>& pedidos) {
                std::vector<FilaProducto> r;
                // at() throws on an unknown id, which does not arise as long as the ids asked for
                // come from the list built above.
                for (int64_t id : pedidos) r.push_back(por_id.at(id));
                return r;
            },
            rango_bajo, rango_revisar, rango_optimo);
}

// Only prepares and hands over: no row is built during this call by the code here. The functions
// given to the model own all they use, so they can run long after the arguments are gone.
void ProductosView::mostrar(SiguientesIds siguientes, FilasDeIds filas, RangoStock rango_bajo, RangoStock rango_revisar,
                            RangoStock rango_optimo) {
    StockConfig bandas;
    // Each range is a pair of lower and upper bound, in that order, unpacked straight into the
    // matching fields.
    std::tie(bandas.bajo_desde, bandas.bajo_hasta) = rango_bajo;
    std::tie(bandas.revisar_desde, bandas.revisar_hasta) = rango_revisar;
    std::tie(bandas.optimo_desde, bandas.optimo_hasta) = rango_optimo;
    // The dot of each colour is drawn once, here, for every row to share.
    std::map<QString, QIcon> puntos;
    // The empty string stands for no band and yields the grey dot. These four entries cover every
    // colour that color_de_banda can return, so the at() in the cell builder finds its icon; a new
    // colour there needs an entry here.
    for (const char* banda : {"bajo", "revisar", "optimo", ""}) {
        const QString color = color_de_banda(*banda ? std::optional<std::string>(banda) : std::nullopt);
        puntos.emplace(color, punto(color));
    }
    // Turns a batch of ids into table rows. Stock classified as "revisar" gets the #eab308 dot,
    // and stock that no band covers gets the grey one. The bands are captured by value, so new
    // ranges take effect only through another call to mostrar.
    auto celdas = [bandas, puntos = std::move(puntos), filas = std::move(filas)](const std::vector<int64_t>& ids) {
        const QVariant gris = QColor(GRIS_INACTIVO);
        std::vector<ModeloListaPerezosa::Fila> r;
        for (const FilaProducto& p : filas(ids)) {
            // The cells follow the order of the headings. The check cell is the seventh, index 6,
            // which is what COLUMNA_MOZOS says.
            ModeloListaPerezosa::Fila fila{
                {.texto = p.codigo},
                {.texto = p.nombre},
                {.texto = p.es_pesable ? QStringLiteral("KG") : QStringLiteral("UNI"), .alineacion = int(Qt::AlignCenter)},
                {.texto = p.precio},
                {.texto = p.stock_texto, .icono = puntos.at(color_de_banda(bandas.clasificar(p.stock)))},
                {.texto = p.activo ? QStringLiteral("Activo") : QStringLiteral("Inactivo")},
                {.marcada = p.disponible_mozos},
            };
            // Greys the text of the whole row; the stock dot is an icon of its own and keeps the
            // colour of its band.
            if (!p.activo)
                for (auto& c : fila) c.color = gris;
            r.push_back(std::move(fila));
        }
        return r;
    };
    modelo_->reiniciar({std::move(siguientes), std::move(celdas)});
}

}  // namespace varnel
