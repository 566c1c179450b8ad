/*
 * Lays out a one-page form for changing many prices at once and turns its widgets into two plain
 * requests: filtros() says which products, modificacion() says how their prices change. It works
 * out no new price itself: edits emit filtros_cambiaron or modificacion_cambiada, and the results
 * are pushed back in through the refrescar and actualizar methods. The lists given to
 * poblar_opciones feed both the main selector and the removable filter chips. The constructor
 * builds the cards first, since the refresh helpers it calls at the end use widgets created there.
 */
#include "ui/views/catalogo/cambio_precio_masivo_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/value_objects/dinero.h"
#include "ui/atajos.h"
#include "ui/resources/iconos.h"
#include "ui/widgets/celda_tabla.h"
#include "ui/widgets/filtro_multiple_boton.h"
#include "ui/widgets/secciones.h"

namespace varnel {

namespace {

const QString COLOR_SECCION = QStringLiteral("#2563eb");

// One combo entry: texto is what the user reads, valor is the item data that valor_de() later
// parses into an enum. A valor must therefore be a spelling that parse accepts for that enum.
struct OpcionTexto {
    const char* texto;
    const char* valor;
};

// The first entry is the reset state, because restablecer() selects index 0. The valor strings are
// also compared literally in refrescar_valor_filtro().
constexpr OpcionTexto APLICAR_A[] = {{"— Todos los productos —", "todos"},
                                     {"Familia", "familia"},
                                     {"Marca", "marca"},
                                     {"Proveedor", "proveedor"}};
// The order carries meaning: refrescar_metodo() uses the index to pick a label from
// ETIQUETAS_VALOR and offers increase or decrease just for the first two. Moving or inserting an
// entry means changing both.
constexpr OpcionTexto METODOS[] = {{"Porcentaje (%)", "porcentaje"},
                                   {"Monto fijo ($)", "monto_fijo"},
                                   {"Margen sobre costo (%)", "margen_sobre_costo"},
                                   {"Precio final fijo ($)", "precio_final_fijo"}};
// Parallel to METODOS by index, so it needs as many entries in the same order. Index 3, the fixed
// final price, gives "Precio final ($)".
constexpr const char* ETIQUETAS_VALOR[] = {"Porcentaje de cambio (%)", "Monto de cambio ($)", "Margen sobre costo (%)",
                                           "Precio final ($)"};
constexpr OpcionTexto MODOS[] = {{"Al más cercano", "mas_cercano"}, {"Hacia arriba", "arriba"}, {"Hacia abajo", "abajo"}};
constexpr OpcionTexto TERMINACIONES[] = {{"Sin modificación", "ninguna"},
                                         {"Terminar en ,99", "termina_99"},
                                         {"Terminar en ,90", "termina_90"},
                                         {"Sin centavos (,00)", "termina_00"},
                                         {"Terminar en 9", "termina_9"}};

// Taking the array by reference lets N be deduced, so a new table entry reaches the combo with no
// size to update. Texts go through fromUtf8 because they hold accents and dashes.
template <std::size_t N>
void llenar(QComboBox* combo, const OpcionTexto (&opciones)[N]) {
    for (const auto& o : opciones) combo->addItem(QString::fromUtf8(o.texto), QString::fromUtf8(o.valor));
}

// Goes through the stored item data, not the visible text, so labels can be reworded without
// touching the parsing. With no current item, parse would receive an empty string.
template <class E>
E valor_de(const QComboBox* combo) {
    return parse<E>(combo->currentData().toString().toStdString());
}

// The column numbered estirada takes the spare width while the others fit their contents. Editing
// and selection are off, so rows respond through double clicks that the callers connect.
QTableWidget* tabla_de_lectura(const QStringList& columnas, int estirada, QWidget* parent) {
    auto* t = new QTableWidget(0, int(columnas.size()), parent);
    t->setHorizontalHeaderLabels(columnas);
    t->verticalHeader()->setVisible(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setAlternatingRowColors(true);
    for (int c = 0; c < int(columnas.size()); ++c)
        t->horizontalHeader()->setSectionResizeMode(c, c == estirada ? QHeaderView::Stretch
                                                                     : QHeaderView::ResizeToContents);
    t->setMinimumHeight(180);
    return t;
}

// ids runs parallel to filas, one id per row. columna_nombre is the text column, and
// columna_destacada is drawn bold and green; passing -1 there highlights nothing.
void llenar_tabla(QTableWidget* tabla, const std::vector<QStringList>& filas, const std::vector<int64_t>& ids,
                  int columna_nombre, int columna_destacada) {
    QFont negrita = tabla->font();
    negrita.setBold(true);
    // Dropping to zero rows first deletes the old items, so a shorter row in the new data can't
    // leave a stale cell behind.
    tabla->setRowCount(0);
    tabla->setRowCount(int(filas.size()));
    for (int f = 0; f < int(filas.size()); ++f) {
        const QStringList& fila = filas[std::size_t(f)];
        for (int c = 0; c < int(fila.size()); ++c) {
            auto* celda = new CeldaTabla(fila[c], c == columna_nombre);
            if (celda->clave() && c != columna_nombre) celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == columna_destacada) {
                celda->setFont(negrita);
                celda->setForeground(QColor(QStringLiteral("#16a34a")));
            }
            // The id sits on column 0 alone, where the double-click handlers look for it. The
            // bound check lets ids be shorter than filas; the extra rows then carry no id.
            if (c == 0 && f < int(ids.size())) celda->setData(Qt::UserRole, QVariant::fromValue<qint64>(ids[std::size_t(f)]));
            // The table takes ownership of the item. Sorting must be off at this point: with it
            // on, setItem may move the row at once and the remaining cells would land in another
            // product's row.
            tabla->setItem(f, c, celda);
        }
    }
}

QLabel* negrita(const QString& texto, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

QString texto_dinero(const Decimal& monto) { return QString::fromStdString(Dinero(monto).to_string()); }

// ---- ChipFiltro ----

const QStringList ChipFiltro::TIPOS{QStringLiteral("marca"), QStringLiteral("proveedor"), QStringLiteral("lista"),
                                    QStringLiteral("compras"), QStringLiteral("costo")};

// The last return is the fallback, so "costo" and any unknown type share its text. A type added to
// TIPOS needs a branch here, in the constructor and in aplicar().
QString ChipFiltro::entrada_menu(const QString& tipo) {
    if (tipo == QLatin1String("marca")) return QStringLiteral("Marca");
    if (tipo == QLatin1String("proveedor")) return QStringLiteral("Proveedor");
    if (tipo == QLatin1String("lista")) return QStringLiteral("Lista de precios");
    if (tipo == QLatin1String("compras")) return QStringLiteral("Con compras recientes");
    return QStringLiteral("Con cambio de costo");
}

// Builds one of two shapes: "compras" and "costo" get a day counter, the other types get a combo
// filled from opciones. Code that uses dias_ or lista_ must therefore check the type or the
// pointer first.
ChipFiltro::ChipFiltro(const QString& tipo, const OpcionesMasivo& opciones, QWidget* parent)
    : QFrame(parent), tipo_(tipo) {
    setObjectName(QStringLiteral("ChipFiltro"));
    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(8, 2, 4, 2);
    QString etiqueta;
    if (tipo == QLatin1String("marca")) etiqueta = QStringLiteral("Marca");
    else if (tipo == QLatin1String("proveedor")) etiqueta = QStringLiteral("Proveedor");
    else if (tipo == QLatin1String("lista")) etiqueta = QStringLiteral("Lista");
    else if (tipo == QLatin1String("compras")) etiqueta = QStringLiteral("Compras últ.");
    else etiqueta = QStringLiteral("Cambio costo últ.");
    capa->addWidget(new QLabel(etiqueta + QStringLiteral(":"), this));
    if (tipo == QLatin1String("compras") || tipo == QLatin1String("costo")) {
        dias_ = new QSpinBox(this);
        dias_->setRange(1, 3650);
        // Set before the connection below, so the starting 30 days raises no cambiado. The range
        // keeps the count at 1 or more.
        dias_->setValue(30);
        dias_->setSuffix(QStringLiteral(" días"));
        capa->addWidget(dias_);
        connect(dias_, &QSpinBox::valueChanged, this, &ChipFiltro::cambiado);
    } else {
        lista_ = new QComboBox(this);
        // The first addItem also makes that entry current, so a chip with options filters by the
        // first one as soon as it exists. Connecting after the loop keeps that selection silent.
        for (const auto& [id, nombre] : opciones) lista_->addItem(nombre, id);
        capa->addWidget(lista_);
        connect(lista_, &QComboBox::currentIndexChanged, this, &ChipFiltro::cambiado);
    }
    cerrar_ = new QPushButton(QStringLiteral("×"), this);
    cerrar_->setObjectName(QStringLiteral("ChipCerrar"));
    cerrar_->setFlat(true);
    capa->addWidget(cerrar_);
    // The chip doesn't remove itself; it passes its own pointer and the view drops it from the
    // list and deletes it in quitar_chip().
    connect(cerrar_, &QPushButton::clicked, this, [this] { emit quitado(this); });
}

// Writes only the fields of its own type and leaves the rest of f alone, which lets filtros() run
// several chips over the same object.
void ChipFiltro::aplicar(FiltrosPrecio& f) const {
    const auto id = [this]() -> std::optional<int64_t> {
        // Gives nullopt for a chip without a combo, an empty combo, or an entry whose data isn't a
        // number. The "Lista General" fallback has an invalid QVariant, so it yields nullopt
        // instead of a false id of 0.
        if (!lista_ || lista_->currentIndex() < 0) return std::nullopt;
        const QVariant v = lista_->currentData();
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!v.isValid() || !ok) return std::nullopt;
        return static_cast<int64_t>(n);
    };
    if (tipo_ == QLatin1String("marca")) f.marca_id = id();
    else if (tipo_ == QLatin1String("proveedor")) f.proveedor_id = id();
    else if (tipo_ == QLatin1String("lista")) f.lista_precio_id = id();
    else if (tipo_ == QLatin1String("compras")) {
        // The flag and the day count go together: the flag turns the condition on and the days
        // give its span.
        f.solo_con_compras_recientes = true;
        f.dias_compras_recientes = dias_->value();
    } else {
        f.con_cambio_costo = true;
        f.dias_cambio_costo = dias_->value();
    }
}

// ---- CambioPrecioMasivoView ----

CambioPrecioMasivoView::CambioPrecioMasivoView(QWidget* parent) : QWidget(parent) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);

    auto* barra = new QFrame(this);
    barra->setObjectName(QStringLiteral("BarraPantalla"));
    auto* capa_barra = new QHBoxLayout(barra);
    volver_ = new QPushButton(QStringLiteral("← Volver a Precios"), barra);
    auto* titulos = new QVBoxLayout();
    auto* titulo = new QLabel(QStringLiteral("Cambio masivo de precios"), barra);
    titulo->setObjectName(QStringLiteral("TituloPantalla"));
    subtitulo_ = new QLabel(QStringLiteral("Punto de venta —"), barra);
    subtitulo_->setObjectName(QStringLiteral("SubtituloPantalla"));
    titulos->addWidget(titulo);
    titulos->addWidget(subtitulo_);
    auto* fecha = new QLabel(QStringLiteral("Todas las fechas"), barra);
    fecha->setObjectName(QStringLiteral("PildoraFecha"));
    historial_ = new QPushButton(QStringLiteral("Historial de cambios"), barra);
    aplicar_ = new QPushButton(QStringLiteral("Aplicar cambios"), barra);
    aplicar_->setObjectName(QStringLiteral("BotonPrimario"));
    // Stays disabled until actualizar_resumen() reports at least one price going up or down.
    aplicar_->setEnabled(false);
    capa_barra->addWidget(volver_);
    capa_barra->addLayout(titulos, 1);
    capa_barra->addWidget(fecha);
    capa_barra->addWidget(historial_);
    capa_barra->addWidget(aplicar_);
    capa->addWidget(barra);

    auto* desplazable = new QScrollArea(this);
    // Lets the content widget grow with the viewport, so the tables use the spare height and
    // scrolling starts only when the cards no longer fit.
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    auto* contenido = new QWidget(desplazable);
    auto* columnas = new QHBoxLayout(contenido);
    columnas->setContentsMargins(16, 16, 16, 16);
    columnas->setSpacing(16);
    auto* izquierda = new QVBoxLayout();
    // The number in each card title gives the working order, not the position: steps 1 and 4 share
    // the wide left column with the tables, and steps 2 and 3 go on the right.
    izquierda->addWidget(construir_tarjeta_productos());
    izquierda->addWidget(construir_tarjeta_preview(), 1);
    auto* derecha = new QVBoxLayout();
    derecha->addWidget(construir_tarjeta_precio());
    derecha->addWidget(construir_tarjeta_metodo());
    derecha->addWidget(construir_tarjeta_resumen());
    derecha->addWidget(construir_tarjeta_informacion());
    derecha->addStretch(1);
    // The stretch factors split the spare width 3 to 2 in favour of the tables.
    columnas->addLayout(izquierda, 3);
    columnas->addLayout(derecha, 2);
    desplazable->setWidget(contenido);
    capa->addWidget(desplazable, 1);

    auto* inferior = new QFrame(this);
    inferior->setObjectName(QStringLiteral("BarraInferior"));
    auto* capa_inferior = new QHBoxLayout(inferior);
    // These labels are hints and bind no key. Esc is handled by event() and keyPressEvent() below.
    for (const auto& [tecla, texto] : {std::pair{" F5 ", "Actualizar"}, std::pair{" Esc ", "Cancelar / cerrar panel"}}) {
        auto* cap = new QLabel(QString::fromUtf8(tecla), inferior);
        cap->setObjectName(QStringLiteral("TeclaAtajo"));
        auto* t = new QLabel(QString::fromUtf8(texto), inferior);
        t->setObjectName(QStringLiteral("SubtituloPantalla"));
        capa_inferior->addWidget(cap);
        capa_inferior->addWidget(t);
    }
    capa_inferior->addStretch(1);
    contexto_ = new QLabel(inferior);
    contexto_->setObjectName(QStringLiteral("SubtituloPantalla"));
    capa_inferior->addWidget(contexto_);
    capa->addWidget(inferior);

    // Button clicks are forwarded as signals; leaving the page, opening the history and saving
    // prices are up to whoever listens.
    connect(volver_, &QPushButton::clicked, this, &CambioPrecioMasivoView::solicitar_volver);
    connect(historial_, &QPushButton::clicked, this, &CambioPrecioMasivoView::solicitar_historial);
    connect(aplicar_, &QPushButton::clicked, this, &CambioPrecioMasivoView::solicitar_cambio);
    refrescar_valor_filtro(false);
    refrescar_metodo();
}

QWidget* CambioPrecioMasivoView::construir_tarjeta_productos() {
    auto [tarjeta, capa] = seccion(COLOR_SECCION, QStringLiteral("1. PRODUCTOS A MODIFICAR"), true, this);
    aplicar_a_ = new QComboBox(tarjeta);
    llenar(aplicar_a_, APLICAR_A);
    valor_filtro_ = new FiltroMultipleBoton(QStringLiteral("Elegir…"), tarjeta);
    // The wrapper holds caption and button together, so refrescar_valor_filtro() can hide both by
    // hiding this one widget.
    valor_campo_ = campo(QStringLiteral("Valor"), valor_filtro_, tarjeta);
    auto* fila_aplicar = new QHBoxLayout();
    fila_aplicar->addWidget(campo(QStringLiteral("Aplicar a"), aplicar_a_, tarjeta), 1);
    fila_aplicar->addWidget(valor_campo_, 1);
    capa->addLayout(fila_aplicar);

    auto* fila_botones = new QHBoxLayout();
    agregar_filtro_ = new QPushButton(QStringLiteral("  + Agregar filtro"), tarjeta);
    menu_filtros_ = new QMenu(agregar_filtro_);
    agregar_filtro_->setMenu(menu_filtros_);
    limpiar_ = new QPushButton(QStringLiteral("Limpiar filtros"), tarjeta);
    limpiar_->setObjectName(QStringLiteral("EnlaceSutil"));
    limpiar_->setFlat(true);
    fila_botones->addWidget(agregar_filtro_);
    fila_botones->addStretch(1);
    fila_botones->addWidget(limpiar_);
    capa->addLayout(fila_botones);
    fila_chips_ = new QHBoxLayout();
    // This stretch must remain the last item: agregar_chip() inserts each chip just before it,
    // which keeps the chips packed to the left.
    fila_chips_->addStretch(1);
    capa->addLayout(fila_chips_);

    busqueda_ = new QLineEdit(tarjeta);
    busqueda_->setPlaceholderText(QStringLiteral("Buscar producto, código o código de barras..."));
    busqueda_->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    capa->addWidget(busqueda_);
    tabla_afectados_ = tabla_de_lectura({QStringLiteral("Código"), QStringLiteral("Producto"), QStringLiteral("Familia"),
                                         QStringLiteral("Precio Costo"), QStringLiteral("Precio Venta")},
                                        1, tarjeta);
    // No order of its own until the user clicks a header.
    tabla_afectados_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tabla_afectados_->setSortingEnabled(true);
    capa->addWidget(tabla_afectados_, 1);
    afectados_label_ = new QLabel(QStringLiteral("Sin productos seleccionados"), tarjeta);
    afectados_label_->setObjectName(QStringLiteral("CajaInfo"));
    capa->addWidget(afectados_label_);
    limpiar_con_escape(busqueda_);
    navegar_lista_con_flechas(busqueda_, tabla_afectados_);

    // The value list is swapped before the signal goes out, so a listener that calls filtros() at
    // once doesn't read ids chosen under the previous kind.
    connect(aplicar_a_, &QComboBox::currentIndexChanged, this, [this] {
        refrescar_valor_filtro(true);
        emit filtros_cambiaron();
    });
    connect(valor_filtro_, &FiltroMultipleBoton::cambiado, this, &CambioPrecioMasivoView::filtros_cambiaron);
    connect(busqueda_, &QLineEdit::textChanged, this, &CambioPrecioMasivoView::filtros_cambiaron);
    // Rebuilt at each opening, so the entries enabled match the chips present at that moment.
    connect(menu_filtros_, &QMenu::aboutToShow, this, &CambioPrecioMasivoView::reconstruir_menu_filtros);
    connect(limpiar_, &QPushButton::clicked, this, &CambioPrecioMasivoView::restablecer);
    connect(tabla_afectados_, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) {
        // Whichever column is double-clicked, the id is read from column 0. Sorting moves an item
        // together with its data, so the id still belongs to the row shown. The null check covers
        // a row without that cell.
        if (auto* c = tabla_afectados_->item(fila, 0)) emit solicitar_editar_producto(c->data(Qt::UserRole).toLongLong());
    });
    reconstruir_menu_filtros();
    return tarjeta;
}

QWidget* CambioPrecioMasivoView::construir_tarjeta_preview() {
    auto [tarjeta, capa] = seccion(COLOR_SECCION, QStringLiteral("4. VISTA PREVIA DE CAMBIOS (aproximado)"), true, this);
    // Unlike the affected products table, this one never enables sorting, so the rows stay in the
    // order they were given and can be refilled directly.
    tabla_preview_ = tabla_de_lectura({QStringLiteral("Producto"), QStringLiteral("Precio actual"),
                                       QStringLiteral("Nuevo precio"), QStringLiteral("Variación"),
                                       QStringLiteral("Variación (%)")},
                                      0, tarjeta);
    capa->addWidget(tabla_preview_, 1);
    connect(tabla_preview_, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) {
        if (auto* c = tabla_preview_->item(fila, 0)) emit solicitar_editar_producto(c->data(Qt::UserRole).toLongLong());
    });
    return tarjeta;
}

QWidget* CambioPrecioMasivoView::construir_tarjeta_precio() {
    auto [tarjeta, capa] = seccion(COLOR_SECCION, QStringLiteral("2. ¿QUÉ PRECIO MODIFICAR?"), true, this);
    radio_costo_ = new QRadioButton(QStringLiteral("Precio de costo"), tarjeta);
    radio_venta_ = new QRadioButton(QStringLiteral("Precio de venta"), tarjeta);
    radio_ambos_ = new QRadioButton(QStringLiteral("Ambos precios"), tarjeta);
    // Checked before the connections below, so building the card emits nothing.
    radio_venta_->setChecked(true);
    auto* grupo = new QButtonGroup(tarjeta);
    auto* fila = new QHBoxLayout();
    for (QRadioButton* r : {radio_costo_, radio_venta_, radio_ambos_}) {
        grupo->addButton(r);
        fila->addWidget(r);
        // Switching choice toggles two buttons, the one going off and the one going on, so
        // modificacion_cambiada is emitted twice for one click. Listeners must tolerate the
        // repeat.
        connect(r, &QRadioButton::toggled, this, &CambioPrecioMasivoView::modificacion_cambiada);
    }
    fila->addStretch(1);
    capa->addLayout(fila);
    return tarjeta;
}

QWidget* CambioPrecioMasivoView::construir_tarjeta_metodo() {
    auto [tarjeta, capa] = seccion(COLOR_SECCION, QStringLiteral("3. ¿CÓMO MODIFICAR EL PRECIO?"), true, this);
    metodo_ = new QComboBox(tarjeta);
    llenar(metodo_, METODOS);
    capa->addWidget(campo(QStringLiteral("Método de cambio"), metodo_, tarjeta));
    auto* radios = new QWidget(tarjeta);
    auto* capa_radios = new QHBoxLayout(radios);
    capa_radios->setContentsMargins(0, 0, 0, 0);
    aumentar_ = new QRadioButton(QStringLiteral("Aumentar"), radios);
    disminuir_ = new QRadioButton(QStringLiteral("Disminuir"), radios);
    aumentar_->setChecked(true);
    // The group makes the pair exclusive, which is why connecting aumentar_ alone is enough
    // further down: it toggles whichever of the two is clicked.
    auto* grupo = new QButtonGroup(radios);
    grupo->addButton(aumentar_);
    grupo->addButton(disminuir_);
    capa_radios->addWidget(aumentar_);
    capa_radios->addWidget(disminuir_);
    capa_radios->addStretch(1);
    // Wrapped as a single widget so that refrescar_metodo() can hide the caption and both buttons
    // in one call.
    tipo_cambio_ = campo(QStringLiteral("Tipo de cambio"), radios, tarjeta);
    capa->addWidget(tipo_cambio_);
    auto* bloque_valor = new QWidget(tarjeta);
    auto* capa_valor = new QVBoxLayout(bloque_valor);
    capa_valor->setContentsMargins(0, 0, 0, 0);
    valor_label_ = new QLabel(bloque_valor);
    valor_label_->setObjectName(QStringLiteral("Etiqueta"));
    // Free text with no validator here; a_decimal() interprets it when modificacion() is called,
    // and blank or unreadable input counts as 0.
    valor_ = new QLineEdit(QStringLiteral("0"), bloque_valor);
    capa_valor->addWidget(valor_label_);
    capa_valor->addWidget(valor_);
    capa->addWidget(bloque_valor);
    redondeo_ = new QComboBox(tarjeta);
    // The invalid QVariant is the mark for no rounding: modificacion() tests isValid() instead of
    // comparing an index or a label. Giving this entry a number would switch rounding on.
    redondeo_->addItem(QStringLiteral("Sin redondeo"), QVariant());
    for (int m : {1, 5, 10, 50, 100}) redondeo_->addItem(QStringLiteral("Redondear a $ %1").arg(m), m);
    tipo_redondeo_ = new QComboBox(tarjeta);
    llenar(tipo_redondeo_, MODOS);
    capa->addWidget(fila({campo(QStringLiteral("Redondeo"), redondeo_, tarjeta),
                          campo(QStringLiteral("Tipo de redondeo"), tipo_redondeo_, tarjeta)},
                         tarjeta));
    terminacion_ = new QComboBox(tarjeta);
    llenar(terminacion_, TERMINACIONES);
    capa->addWidget(campo(QStringLiteral("Aplicar terminación"), terminacion_, tarjeta));
    previsualizar_ = new QCheckBox(QStringLiteral("Previsualizar antes de aplicar los cambios"), tarjeta);
    // Changing this box emits no signal; its state is read on demand through
    // previsualizar_activado().
    previsualizar_->setChecked(true);
    capa->addWidget(previsualizar_);

    // The label and the direction row are updated first, so the form already matches the new
    // method when listeners react.
    connect(metodo_, &QComboBox::currentIndexChanged, this, [this] {
        refrescar_metodo();
        emit modificacion_cambiada();
    });
    connect(aumentar_, &QRadioButton::toggled, this, &CambioPrecioMasivoView::modificacion_cambiada);
    connect(valor_, &QLineEdit::textChanged, this, &CambioPrecioMasivoView::modificacion_cambiada);
    for (QComboBox* c : {redondeo_, tipo_redondeo_, terminacion_})
        connect(c, &QComboBox::currentIndexChanged, this, &CambioPrecioMasivoView::modificacion_cambiada);
    return tarjeta;
}

QWidget* CambioPrecioMasivoView::construir_tarjeta_resumen() {
    auto [tarjeta, capa] = seccion(COLOR_SECCION, QStringLiteral("RESUMEN DEL CAMBIO"), false, this);
    // The order fixes the meaning of conteos_: selected, up, down, unchanged. actualizar_resumen()
    // fills it by the same index. A null colour means a row without a dot.
    const std::pair<const char*, const char*> filas[] = {{"Productos seleccionados", nullptr},
                                                         {"Aumentan", "#16a34a"},
                                                         {"Disminuyen", "#dc2626"},
                                                         {"Sin cambios", "#94a3b8"}};
    for (int i = 0; i < 4; ++i) {
        auto* f = new QHBoxLayout();
        if (filas[i].second) f->addWidget(punto_color(QString::fromUtf8(filas[i].second), tarjeta));
        f->addWidget(new QLabel(QString::fromUtf8(filas[i].first), tarjeta));
        f->addStretch(1);
        conteos_[std::size_t(i)] = negrita(QStringLiteral("0"), tarjeta);
        f->addWidget(conteos_[std::size_t(i)]);
        capa->addLayout(f);
    }
    auto* caja = new QFrame(tarjeta);
    caja->setObjectName(QStringLiteral("CajaPasos"));
    auto* capa_caja = new QGridLayout(caja);
    auto* titulo = new QLabel(QStringLiteral("Impacto total estimado"), caja);
    titulo->setObjectName(QStringLiteral("CajaPasosTitulo"));
    capa_caja->addWidget(titulo, 0, 0, 1, 2);
    const char* textos[] = {"Precio venta actual total", "Nuevo precio venta total", "Variación total"};
    // Slots of totales_ are current total, new total and variation, in that order. Grid row 0
    // holds the title across both columns, hence i + 1.
    for (int i = 0; i < 3; ++i) {
        auto* t = new QLabel(QString::fromUtf8(textos[i]), caja);
        t->setObjectName(QStringLiteral("CajaPasosTexto"));
        totales_[std::size_t(i)] = new QLabel(QStringLiteral("$ 0,00"), caja);
        totales_[std::size_t(i)]->setObjectName(QStringLiteral("CajaPasosTexto"));
        totales_[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        capa_caja->addWidget(t, i + 1, 0);
        capa_caja->addWidget(totales_[std::size_t(i)], i + 1, 1);
    }
    capa->addWidget(caja);
    return tarjeta;
}

QWidget* CambioPrecioMasivoView::construir_tarjeta_informacion() {
    auto [tarjeta, capa] = seccion(COLOR_SECCION, QStringLiteral("INFORMACIÓN IMPORTANTE"), false, this);
    informacion_ = new QVBoxLayout();
    capa->addLayout(informacion_);
    // An empty list makes the default hint appear, so the card has a message from the start.
    // informacion_ must exist before this call.
    actualizar_informacion({});
    return tarjeta;
}

// Shows or hides the value field and loads the list that matches the chosen kind. Pass limpiar as
// true when the kind or the lists changed, since ids picked from one list mean nothing in another.
void CambioPrecioMasivoView::refrescar_valor_filtro(bool limpiar) {
    const QString tipo = aplicar_a_->currentData().toString();
    valor_campo_->setVisible(tipo != QLatin1String("todos"));
    if (tipo == QLatin1String("todos")) return;
    if (limpiar) valor_filtro_->limpiar();
    const OpcionesMasivo& opciones = tipo == QLatin1String("familia") ? familias_
                                     : tipo == QLatin1String("marca") ? marcas_
                                                                      : proveedores_;
    valor_filtro_->establecer_opciones(opciones);
}

void CambioPrecioMasivoView::refrescar_metodo() {
    // currentIndex() is -1 when nothing is selected; clamping to 0 keeps the array access in
    // range.
    const int i = std::max(0, metodo_->currentIndex());
    valor_label_->setText(QString::fromUtf8(ETIQUETAS_VALOR[i]));
    // A percentage or an amount can go either way, while a margin or a final price sets the result
    // directly. The hidden buttons keep their state, and modificacion() still reports it as
    // sentido.
    tipo_cambio_->setVisible(i <= 1);
}

void CambioPrecioMasivoView::reconstruir_menu_filtros() {
    // clear() deletes the actions the menu owns, along with their connections, so repeated
    // rebuilds don't pile up handlers.
    menu_filtros_->clear();
    for (const QString& tipo : ChipFiltro::TIPOS) {
        QAction* a = menu_filtros_->addAction(ChipFiltro::entrada_menu(tipo));
        const bool presente = std::any_of(chips_.begin(), chips_.end(), [&](ChipFiltro* c) { return c->tipo() == tipo; });
        a->setEnabled(!presente);
        // tipo is captured by copy because the action outlives this loop.
        connect(a, &QAction::triggered, this, [this, tipo] { agregar_chip(tipo); });
    }
}

// Allows one chip per type. Two of the same type would write the same fields in filtros(), and the
// later one would silently win.
void CambioPrecioMasivoView::agregar_chip(const QString& tipo) {
    for (ChipFiltro* c : chips_)
        if (c->tipo() == tipo) return;
    OpcionesMasivo opciones;
    // The chip gets its options when created, so a later poblar_opciones() doesn't alter chips
    // already on screen. With no price lists loaded, a single "Lista General" entry without an id
    // stands in. "compras" and "costo" leave the list empty, as they show days instead.
    if (tipo == QLatin1String("marca")) opciones = marcas_;
    else if (tipo == QLatin1String("proveedor")) opciones = proveedores_;
    else if (tipo == QLatin1String("lista"))
        opciones = listas_.isEmpty() ? OpcionesMasivo{{QVariant(), QStringLiteral("Lista General")}} : listas_;
    auto* chip = new ChipFiltro(tipo, opciones, this);
    chips_.append(chip);
    // count() - 1 is the position of the trailing stretch. With two chips present the count is 3,
    // so the new one goes in at index 2.
    fila_chips_->insertWidget(fila_chips_->count() - 1, chip);
    connect(chip, &ChipFiltro::cambiado, this, &CambioPrecioMasivoView::filtros_cambiaron);
    connect(chip, &ChipFiltro::quitado, this, &CambioPrecioMasivoView::quitar_chip);
    // Announced right away because a new chip already filters, with its first option or its 30
    // days.
    emit filtros_cambiaron();
}

void CambioPrecioMasivoView::quitar_chip(ChipFiltro* chip) {
    // A chip no longer in the list is ignored, so a second call for the same one neither deletes
    // it again nor emits.
    if (!chips_.removeOne(chip)) return;
    chip->hide();
    // Deletion waits for the event loop because this usually runs inside the chip's own quitado
    // signal, and deleting the sender there would pull it from under the running call. Hiding it
    // first makes it vanish at once.
    chip->deleteLater();
    emit filtros_cambiaron();
}

// Replaces the lists and reloads the visible selector, dropping any choice made from the old list.
// The lists must be stored before the refresh, which reads them from the members.
void CambioPrecioMasivoView::poblar_opciones(const OpcionesMasivo& familias, const OpcionesMasivo& marcas,
                                             const OpcionesMasivo& proveedores, const OpcionesMasivo& listas) {
    familias_ = familias;
    marcas_ = marcas;
    proveedores_ = proveedores;
    listas_ = listas;
    refrescar_valor_filtro(true);
}

void CambioPrecioMasivoView::set_contexto(int punto_venta, const QString& usuario_caja) {
    subtitulo_->setText(QStringLiteral("Punto de venta ") + QString::number(punto_venta));
    contexto_->setText(usuario_caja);
}

// Accepts a comma or a dot as the decimal mark: " 12,5 " is trimmed and becomes "12.5" before
// parsing. Blank text, or text that try_parse rejects, returns defecto, so the caller gets no sign
// of a typing error.
Decimal CambioPrecioMasivoView::a_decimal(const QString& texto, const Decimal& defecto) {
    const QString t = texto.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) return defecto;
    return Decimal::try_parse(t.toStdString()).value_or(defecto);
}

// Takes a fresh snapshot of the widgets on each call and stores nothing, so it can be called at
// any time after construction.
FiltrosPrecio CambioPrecioMasivoView::filtros() const {
    FiltrosPrecio f;
    f.tipo_aplicacion = valor_de<TipoAplicacion>(aplicar_a_);
    if (f.tipo_aplicacion != TipoAplicacion::TODOS) {
        for (const QVariant& v : valor_filtro_->seleccionados()) {
            bool ok = false;
            const qint64 id = v.toLongLong(&ok);
            // Entries without a numeric id are skipped. If none remains, objetivo_ids is empty
            // although tipo_aplicacion still names a kind.
            if (v.isValid() && ok) f.objetivo_ids.push_back(id);
        }
    }
    f.busqueda = busqueda_->text().trimmed().toStdString();
    // Chips write to their own fields, so a brand chip can be combined with brands picked in the
    // main selector: one sets marca_id, the other objetivo_ids.
    for (const ChipFiltro* c : chips_) c->aplicar(f);
    return f;
}

ModificacionPrecio CambioPrecioMasivoView::modificacion() const {
    ModificacionPrecio m;
    // The sale price is the fallback, reached when neither of the other two buttons is checked.
    m.que_precio = radio_costo_->isChecked() ? QuePrecio::COSTO
                   : radio_ambos_->isChecked() ? QuePrecio::AMBOS
                                               : QuePrecio::VENTA;
    m.metodo = valor_de<MetodoCambio>(metodo_);
    m.sentido = aumentar_->isChecked() ? SentidoCambio::AUMENTAR : SentidoCambio::DISMINUIR;
    m.valor = a_decimal(valor_->text(), Decimal(0));
    const QVariant multiplo = redondeo_->currentData();
    // Choosing "Redondear a $ 50" gives aplicar_redondeo true and a multiple of 50. "Sin redondeo"
    // gives false and a multiple of 1, so the field is never zero even when unused.
    m.aplicar_redondeo = multiplo.isValid();
    m.redondeo_multiplo = multiplo.isValid() ? Decimal(multiplo.toInt()) : Decimal(1);
    m.redondeo_modo = valor_de<ModoRedondeo>(tipo_redondeo_);
    m.terminacion = valor_de<Terminacion>(terminacion_);
    return m;
}

bool CambioPrecioMasivoView::previsualizar_activado() const { return previsualizar_->isChecked(); }

void CambioPrecioMasivoView::refrescar_afectados(const std::vector<QStringList>& filas, const std::vector<int64_t>& ids) {
    // Sorting is suspended while refilling and restored, so the user's column stays in force.
    tabla_afectados_->setSortingEnabled(false);
    // Column 1 holds the product name, and -1 matches no column, so nothing is highlighted.
    llenar_tabla(tabla_afectados_, filas, ids, 1, -1);
    tabla_afectados_->setSortingEnabled(true);
}

void CambioPrecioMasivoView::refrescar_preview(const std::vector<QStringList>& filas, const std::vector<int64_t>& ids) {
    // Column 0 is the product name and column 2 the new price, which is the one highlighted.
    llenar_tabla(tabla_preview_, filas, ids, 0, 2);
}

void CambioPrecioMasivoView::actualizar_afectados_label(int cantidad) {
    if (cantidad == 0) {
        afectados_label_->setText(QStringLiteral("Ningún producto coincide con los criterios actuales"));
        return;
    }
    // The second and third arguments carry the plural: 1 gives "Mostrando 1 producto que será
    // afectado", 5 gives "Mostrando 5 productos que serán afectados".
    afectados_label_->setText(QStringLiteral("Mostrando %1 producto%2 que %3")
                                  .arg(cantidad)
                                  .arg(cantidad == 1 ? QString() : QStringLiteral("s"))
                                  .arg(cantidad == 1 ? QStringLiteral("será afectado") : QStringLiteral("serán afectados")));
}

// Takes counts and totals already worked out and derives only the difference and its percentage.
// It also decides whether the apply button can be pressed, so it must be called after each
// recalculation.
void CambioPrecioMasivoView::actualizar_resumen(int seleccionados, int aumentan, int disminuyen, int sin_cambios,
                                                const Decimal& total_actual, const Decimal& total_nuevo) {
    const int cuentas[] = {seleccionados, aumentan, disminuyen, sin_cambios};
    for (int i = 0; i < 4; ++i) conteos_[std::size_t(i)]->setText(QString::number(cuentas[i]));
    // Unchanged products don't count: with 20 selected and all 20 unchanged there is nothing to
    // apply and the button stays off.
    aplicar_->setEnabled(aumentan + disminuyen > 0);
    const Decimal variacion = total_nuevo - total_actual;
    const bool positiva = !variacion.es_negativo();
    // A current total of zero would mean dividing by zero, so the percentage is then 0. Otherwise,
    // going from 1000 to 1100 gives 100 * 100 / 1000 = 10, kept to two decimals.
    const Decimal porcentaje =
        total_actual.es_cero() ? Decimal(0).cuantizar(2) : (variacion * Decimal(100)).dividir(total_actual, 2);
    // Zero counts as positive, so an unchanged total shows a plus sign and the green colour.
    const QString signo = positiva ? QStringLiteral("+") : QString();
    totales_[0]->setText(texto_dinero(total_actual));
    totales_[1]->setText(texto_dinero(total_nuevo));
    totales_[2]->setText(signo + texto_dinero(variacion) + QStringLiteral("  (") + signo +
                         QString::fromStdString(porcentaje.to_string()).replace(QLatin1Char('.'), QLatin1Char(',')) +
                         QStringLiteral("%)"));
    const QString color = positiva ? QStringLiteral("#16a34a") : QStringLiteral("#dc2626");
    for (QLabel* l : {totales_[1], totales_[2]})
        l->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(color));
}

// Replaces the whole set of messages instead of adding to it. Each item is a level and its text,
// and they appear in the order given.
void CambioPrecioMasivoView::actualizar_informacion(const std::vector<std::pair<QString, QString>>& items) {
    for (QLabel* l : mensajes_informacion_) {
        informacion_->removeWidget(l);
        // removeWidget() only detaches the label from the layout and doesn't destroy it, so the
        // delete is needed as well. The list is cleared afterwards to leave no dangling pointers.
        delete l;
    }
    mensajes_informacion_.clear();
    // Works on a copy so the default hint can be added when items is empty.
    std::vector<std::pair<QString, QString>> mostrados = items;
    if (mostrados.empty())
        mostrados.emplace_back(QStringLiteral("info"), QStringLiteral("Configurá los criterios para ver el impacto del cambio."));
    for (const auto& [nivel, texto] : mostrados) {
        // Blue is the starting point, so "info" and any level other than "warning" or "success"
        // are drawn this way.
        const char* fondo = "#eff6ff";
        const char* borde = "#bfdbfe";
        const char* letra = "#1e40af";
        if (nivel == QLatin1String("warning")) {
            fondo = "#fffbeb";
            borde = "#fde68a";
            letra = "#92400e";
        } else if (nivel == QLatin1String("success")) {
            fondo = "#f0fdf4";
            borde = "#bbf7d0";
            letra = "#166534";
        }
        auto* l = new QLabel(texto, this);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; color: %3; border-radius: 6px; padding: 8px;")
                             .arg(QString::fromUtf8(fondo), QString::fromUtf8(borde), QString::fromUtf8(letra)));
        informacion_->addWidget(l);
        mensajes_informacion_.append(l);
    }
}

// Returns the texts as displayed, including the default hint when no messages were supplied.
QStringList CambioPrecioMasivoView::informacion() const {
    QStringList r;
    for (const QLabel* l : mensajes_informacion_) r << l->text();
    return r;
}

// Returns the whole form to its initial state, so the "Limpiar filtros" button also resets the
// method, value, rounding and price choice. Widgets that actually change emit their usual signals,
// so one reset can notify listeners several times.
void CambioPrecioMasivoView::restablecer() {
    // Loops over a copy because quitar_chip() removes entries from chips_ while the loop runs.
    for (ChipFiltro* c : QList<ChipFiltro*>(chips_)) quitar_chip(c);
    aplicar_a_->setCurrentIndex(0);
    valor_filtro_->limpiar();
    busqueda_->clear();
    metodo_->setCurrentIndex(0);
    aumentar_->setChecked(true);
    valor_->setText(QStringLiteral("0"));
    redondeo_->setCurrentIndex(0);
    tipo_redondeo_->setCurrentIndex(0);
    terminacion_->setCurrentIndex(0);
    radio_venta_->setChecked(true);
    previsualizar_->setChecked(true);
    // Repeated explicitly because the combos emit nothing when they were already at index 0.
    refrescar_valor_filtro(false);
    refrescar_metodo();
}

bool CambioPrecioMasivoView::event(QEvent* evento) {
    // Esc leaves the page; taken before the window's shortcuts so it acts once, here.
    if (evento->type() == QEvent::ShortcutOverride) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() == Qt::Key_Escape && tecla->modifiers() == Qt::NoModifier) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press
            // instead of matching shortcuts. Nothing is emitted here; keyPressEvent() does the
            // work when that press arrives.
            evento->accept();
            return true;
        }
    }
    return QWidget::event(evento);
}

// Acts on plain Esc only. Other keys, and Esc with a modifier, go to the base class so they can
// still reach the parent widget.
void CambioPrecioMasivoView::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
        emit solicitar_volver();
        return;
    }
    QWidget::keyPressEvent(evento);
}

}  // namespace varnel
