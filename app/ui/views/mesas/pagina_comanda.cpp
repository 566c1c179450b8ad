/*
 * Lays out one table's order and turns typing, clicks and Enter into signals; the order itself
 * changes only when refrescar_carrito and the other setters are called with new texts. Search text
 * goes out through signals and products come back through mostrar_resultados, whose list rows
 * match resultados_ by index. Lines are reported by the model's line number, not by the grid row,
 * with -1 for no selection. Two pieces of state cross the setters: bloqueada_ and tiene_menus_
 * together decide the included/extra button, and pendientes_mostrados_ decides whether the unsent
 * notice blinks again. al_abrir_mesa has to run when the table changes.
 */
#include "ui/views/mesas/pagina_comanda.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include "ui/atajos.h"
#include "ui/resources/iconos.h"
#include "ui/views/mesas/carrito_comanda_modelo.h"
#include "ui/views/mesas/estilo_mesas.h"
#include "ui/views/ventas/celdas_carrito.h"
#include "ui/widgets/sugerencias_productos.h"

namespace varnel {

namespace {

constexpr int FILAS_SUGERENCIAS_VISIBLES = 4;  // keeps the list within 150 px
constexpr const char* ESTILO_PENDIENTES =
    "font-size: 12px; font-weight: 700; color: #1f2937; border-radius: 6px; padding: 4px 10px;";
constexpr const char* ESTILO_ERROR_COMANDA =
    "background: #fef2f2; color: #b91c1c; border: 1px solid #fca5a5; border-radius: 6px; padding: 4px 8px;";

// The two lock modes that set_bloqueo knows. Another text, the empty one included, leaves the page
// unlocked.
constexpr const char* MODO_CERRADA = "cerrada";
constexpr const char* MODO_PARCIAL = "parcial";

QPushButton* boton(const QString& texto, QWidget* parent, const QString& ayuda = {}, const QString& nombre = {}) {
    auto* b = new QPushButton(texto, parent);
    if (!ayuda.isEmpty()) b->setToolTip(ayuda);
    if (!nombre.isEmpty()) b->setObjectName(nombre);
    // Inside a dialog, an auto-default button would answer Enter by itself; here Enter has its own
    // meaning, handled in eventFilter.
    b->setAutoDefault(false);
    return b;
}

// Plain text is forced because QLabel guesses the format by default: a client or table name such
// as "<b>Ana</b>" shows with its tags instead of turning bold.
QLabel* etiqueta(const QString& texto, QWidget* parent, const QString& nombre = {}) {
    auto* l = new QLabel(texto, parent);
    l->setTextFormat(Qt::PlainText);
    if (!nombre.isEmpty()) l->setObjectName(nombre);
    return l;
}

// Text fields keep Enter for themselves.
bool es_campo_de_texto(const QWidget* w) {
    // Covers single-line and multi-line editors and spin boxes. A new kind of editor has to be
    // added here, or Enter inside it is swallowed and counted as an empty one.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

struct BloqueMenu {
    const char* titulo;
    const char* ayuda;
};
// The position is the block's index in bloques_ and valores_, and mostrar and pintar_bloque use
// the same numbers: 0 menus, 1 included consumption, 2 difference.
constexpr BloqueMenu BLOQUES_MENU[3] = {
    {"\U0001F37D Menús", "Menús por persona vendidos en la mesa y lo que se cobra por ellos"},
    {"Consumo incluido",
     "Valor a precio de lista de lo consumido dentro del menú. Es de referencia: no se cobra (las líneas incluidas "
     "van a $ 0)."},
    {"Diferencia",
     "Lo cobrado por los menús menos el valor de lista de lo consumido. Verde: el menú cubre lo consumido. Rojo: se "
     "consumió más de lo que se cobró por el menú. Es orientativa."},
};

}  // namespace

// ---- menu strip ----

_FranjaResumenMenu::_FranjaResumenMenu(QWidget* parent) : QWidget(parent) {
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(8);
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        auto* bloque = new QFrame(this);
        bloque->setObjectName(QStringLiteral("BloqueResumenMenu"));
        bloque->setFixedHeight(46);
        bloque->setToolTip(QString::fromUtf8(BLOQUES_MENU[i].ayuda));
        auto* capa = new QVBoxLayout(bloque);
        capa->setContentsMargins(12, 4, 12, 4);
        capa->setSpacing(0);
        auto* titulo = etiqueta(QString::fromUtf8(BLOQUES_MENU[i].titulo).toUpper(), bloque);
        aplicar_letra(titulo, 10, 700);
        auto* valor = etiqueta(QString(), bloque);
        aplicar_letra(valor, 15, 800);
        capa->addWidget(titulo);
        capa->addWidget(valor);
        fila->addWidget(bloque);
        bloques_[k] = bloque;
        valores_[k] = valor;
    }
    fila->addStretch(1);
    // First colours of the blocks. Blocks 0 and 1 keep theirs, while mostrar repaints block 2 by
    // the sign of the difference.
    pintar_bloque(0, "#3b82f6", "#ffffff");
    pintar_bloque(1, "#f59e0b", "#1f2937");
    pintar_bloque(2, "#22c55e", "#ffffff");
}

// The background rule names the object because QLabel is itself a QFrame: a bare QFrame rule would
// also draw the rounded box around both texts. The labels are transparent so that the block's
// colour shows through.
void _FranjaResumenMenu::pintar_bloque(int bloque, const char* fondo, const char* texto) {
    bloques_[static_cast<std::size_t>(bloque)]->setStyleSheet(
        QStringLiteral("QFrame#BloqueResumenMenu { background: %1; border-radius: 8px; }"
                       "QLabel { background: transparent; color: %2; }")
            .arg(QString::fromLatin1(fondo), QString::fromLatin1(texto)));
}

// Joins ready-written texts and calculates nothing. The sign is added here because `diferencia`
// comes without one: "$ 500,00" with diferencia_negativa set gives "− $ 500,00" on red, and
// without it "+ $ 500,00" on green. A difference of zero that is not flagged as negative therefore
// shows as "+" on green.
void _FranjaResumenMenu::mostrar(const ResumenMenuMesa& resumen) {
    valores_[0]->setText(resumen.cantidad_menus + QStringLiteral(" \u00B7 ") + resumen.cobrado_menus);
    valores_[1]->setText(resumen.consumo_incluido);
    valores_[2]->setText((resumen.diferencia_negativa ? QStringLiteral("\u2212 ") : QStringLiteral("+ ")) +
                         resumen.diferencia);
    if (resumen.diferencia_negativa) {
        pintar_bloque(2, "#ef4444", "#ffffff");
    } else {
        pintar_bloque(2, "#22c55e", "#ffffff");
    }
}

// ---- the page ----

_PaginaComanda::_PaginaComanda(QWidget* parent, RelojMonotonico reloj, int periodo_parpadeo_ms)
    : QWidget(parent), reloj_(std::move(reloj)), periodo_parpadeo_ms_(periodo_parpadeo_ms) {
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(24, 24, 24, 24);
    fila->setSpacing(24);
    fila->addWidget(construir_tarjeta_izquierda(), 1);
    fila->addWidget(construir_columna_derecha());
    // Enter on a button or on the grid counts as an empty Enter; the application-wide filter
    // sees the key before the widget with the focus does.
    qApp->installEventFilter(this);
}

// Builds the notices, the client row, the search, the grid and the bottom buttons from top to
// bottom. Widgets for a state that may not apply start hidden, and the setters below show them, so
// a new page looks like an unlocked order with no errors.
QWidget* _PaginaComanda::construir_tarjeta_izquierda() {
    auto* tarjeta = new QFrame(this);
    tarjeta->setProperty("card", "true");
    auto* capa = new QVBoxLayout(tarjeta);
    capa->setContentsMargins(16, 16, 16, 16);
    capa->setSpacing(12);

    auto* fila_titulo = new QHBoxLayout();
    franja_ = new _FranjaResumenMenu(tarjeta);
    franja_->hide();
    contador_items_ = etiqueta(QString(), tarjeta, QStringLiteral("EtiquetaDestacada"));
    contador_items_->hide();
    fila_titulo->addWidget(franja_);
    fila_titulo->addStretch(1);
    fila_titulo->addWidget(contador_items_);
    capa->addLayout(fila_titulo);

    auto* fila_aviso = new QHBoxLayout();
    aviso_bloqueo_ = etiqueta(QString(), tarjeta, QStringLiteral("EtiquetaDestacada"));
    aviso_bloqueo_->hide();
    reabrir_ = boton(QStringLiteral("Reabrir mesa"), tarjeta,
                     QStringLiteral("Requiere el código de supervisor — vuelve la mesa a «Ocupada»"),
                     QStringLiteral("BotonExito"));
    reabrir_->hide();
    connect(reabrir_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_reabrir_mesa);
    fila_aviso->addWidget(aviso_bloqueo_);
    fila_aviso->addStretch(1);
    fila_aviso->addWidget(reabrir_);
    capa->addLayout(fila_aviso);

    auto* fila_error = new QHBoxLayout();
    error_comanda_ = etiqueta(QString(), tarjeta, QStringLiteral("EtiquetaDestacada"));
    error_comanda_->setStyleSheet(QString::fromLatin1(ESTILO_ERROR_COMANDA));
    error_comanda_->setWordWrap(true);
    // The message and its retry button are shown and hidden as a pair by mostrar_error_comanda.
    error_comanda_->hide();
    reintentar_ = boton(QStringLiteral("Reintentar impresión"), tarjeta, {}, QStringLiteral("BotonAdvertencia"));
    reintentar_->hide();
    connect(reintentar_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_reintentar_comandas);
    fila_error->addWidget(error_comanda_, 1);
    fila_error->addWidget(reintentar_);
    capa->addLayout(fila_error);

    auto* fila_cliente = new QHBoxLayout();
    fila_cliente->addWidget(etiqueta(QStringLiteral("Cliente:"), tarjeta, QStringLiteral("Etiqueta")));
    cliente_ = etiqueta(QStringLiteral("Consumidor Final"), tarjeta);
    cliente_->setStyleSheet(QStringLiteral("font-weight: 700;"));
    fila_cliente->addWidget(cliente_);
    detalle_cliente_ = etiqueta(QString(), tarjeta, QStringLiteral("DescripcionModulo"));
    detalle_cliente_->hide();
    fila_cliente->addWidget(detalle_cliente_);
    fila_cliente->addStretch(1);
    cambiar_cliente_ = boton(QStringLiteral("Cambiar cliente"), tarjeta,
                             QStringLiteral("Asignar un cliente a la mesa — atajo Ctrl+E"),
                             QStringLiteral("BotonEditarCliente"));
    connect(cambiar_cliente_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_cambiar_cliente);
    fila_cliente->addWidget(cambiar_cliente_);
    capa->addLayout(fila_cliente);

    auto* ayuda = etiqueta(
        QStringLiteral("Buscar producto (F2) · ↑ ↓ seleccionar · Enter agregar · 3*código = 3 unidades"), tarjeta,
        QStringLiteral("Etiqueta"));
    ayuda->setWordWrap(true);
    capa->addWidget(ayuda);

    busqueda_ = new QLineEdit(tarjeta);
    busqueda_->setPlaceholderText(QStringLiteral("Buscar producto, código o código de barras…"));
    busqueda_->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    // textEdited fires for the user's typing and not for clear() or setText(), so emptying the
    // field in limpiar_busqueda does not start another search.
    connect(busqueda_, &QLineEdit::textEdited, this, &_PaginaComanda::texto_busqueda_cambiado);
    connect(busqueda_, &QLineEdit::returnPressed, this, &_PaginaComanda::enter_busqueda);
    capa->addWidget(busqueda_);

    // The list works on the search field, so the field is created first. A product picked in the
    // list goes out through the same signal as one taken with Enter.
    sugerencias_ = new SugerenciasProductos(busqueda_, FILAS_SUGERENCIAS_VISIBLES, SugerenciasProductos::Tercera::PRECIO);
    connect(sugerencias_, &SugerenciasProductos::elegido, this, &_PaginaComanda::producto_elegido);
    navegar_lista_con_flechas(busqueda_, sugerencias_);

    tabla_ = new QTableView(tarjeta);
    modelo_ = new CarritoComandaModelo(this);
    tabla_->setModel(modelo_);
    tabla_->verticalHeader()->hide();
    tabla_->verticalHeader()->setDefaultSectionSize(36);
    tabla_->setAlternatingRowColors(true);
    // No click or key opens an editor in the grid. The quantity editors are there because the
    // rowsInserted connection further down opens them.
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the product cell wraps, in its own painter; the amounts keep one line and their
    // columns fit them.
    tabla_->setWordWrap(false);
    auto* cabecera = tabla_->horizontalHeader();
    // The product column takes what the others leave, so its width changes with the window and
    // also when an amount gets longer. That is why row heights are tied to sectionResized below.
    cabecera->setSectionResizeMode(CarritoComandaModelo::COL_PRODUCTO, QHeaderView::Stretch);
    cabecera->setSectionResizeMode(CarritoComandaModelo::COL_PRECIO, QHeaderView::ResizeToContents);
    cabecera->setSectionResizeMode(CarritoComandaModelo::COL_SUBTOTAL, QHeaderView::ResizeToContents);
    const std::pair<int, int> fijas[] = {{CarritoComandaModelo::COL_CANTIDAD, 130}, {CarritoComandaModelo::COL_HORA, 68},
                                         {CarritoComandaModelo::COL_NOTA, 40},      {CarritoComandaModelo::COL_QUITAR, 40},
                                         {CarritoComandaModelo::COL_TRASLADAR, 40}};
    for (const auto& [columna, ancho] : fijas) {
        cabecera->setSectionResizeMode(columna, QHeaderView::Fixed);
        cabecera->resizeSection(columna, ancho);
    }
    tabla_->setItemDelegateForColumn(CarritoComandaModelo::COL_PRODUCTO, new _DelegadoTextoRico(tabla_));
    // One delegate serves three columns. A view does not own its delegates, so the table is made
    // their parent and they live as long as it does.
    auto* fijo = new _DelegadoTextoFijo(tabla_);
    for (int c : {CarritoComandaModelo::COL_PRECIO, CarritoComandaModelo::COL_SUBTOTAL, CarritoComandaModelo::COL_HORA}) {
        tabla_->setItemDelegateForColumn(c, fijo);
    }
    auto* cantidad = new _DelegadoCantidad(tabla_);
    tabla_->setItemDelegateForColumn(CarritoComandaModelo::COL_CANTIDAD, cantidad);
    // The delegate knows the grid row; the listeners expect the line's position in the order.
    // linea_de_fila makes the change, and every signal about a line has to go through it, since a
    // row is not to be taken for a line number.
    connect(cantidad, &_DelegadoCantidad::cantidad_editada, this, [this](int fila, const QString& texto) {
        emit cantidad_editada(modelo_->linea_de_fila(fila), texto);
    });
    // Columns drawn as buttons, with the signal that a press on them emits. Another button column
    // needs an entry here and a fixed width in the table above.
    const std::pair<int, void (_PaginaComanda::*)(int)> botones[] = {
        {CarritoComandaModelo::COL_NOTA, &_PaginaComanda::solicitar_editar_nota},
        {CarritoComandaModelo::COL_QUITAR, &_PaginaComanda::solicitar_quitar_item},
        {CarritoComandaModelo::COL_TRASLADAR, &_PaginaComanda::solicitar_trasladar_item}};
    for (const auto& [columna, senal] : botones) {
        auto* delegado = new _DelegadoBotonCelda(tabla_);
        tabla_->setItemDelegateForColumn(columna, delegado);
        // The signal pointer is copied into the lambda, because the array it comes from ends with
        // this method.
        connect(delegado, &_DelegadoBotonCelda::pulsado, this,
                [this, senal = senal](int fila) { emit(this->*senal)(modelo_->linea_de_fila(fila)); });
    }
    // Opens the quantity editor in each inserted row, which keeps the steppers on screen without a
    // click. The connection is made while the grid is still empty, so the first cart gets them
    // too.
    connect(modelo_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int primera, int ultima) {
        for (int r = primera; r <= ultima; ++r) tabla_->openPersistentEditor(modelo_->index(r, CarritoComandaModelo::COL_CANTIDAD));
    });
    // Only the product column holds text that wraps, so a change in another column leaves the
    // heights alone.
    connect(cabecera, &QHeaderView::sectionResized, this, [this](int seccion, int, int) {
        if (seccion == CarritoComandaModelo::COL_PRODUCTO) ajustar_alturas();
    });
    capa->addWidget(tabla_, 1);

    auto* fila_acciones = new QHBoxLayout();
    volver_ = boton(QStringLiteral("← Volver al salón (Esc / F8)"), tarjeta);
    connect(volver_, &QPushButton::clicked, this, &_PaginaComanda::volver);
    anular_ = boton(QStringLiteral("Anular mesa (F9)"), tarjeta,
                    QStringLiteral("Descartar la comanda sin cobrar — pide el código de supervisor"));
    connect(anular_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_anular);
    fila_acciones->addWidget(volver_);
    fila_acciones->addWidget(anular_);
    fila_acciones->addStretch(1);
    capa->addLayout(fila_acciones);
    return tarjeta;
}

// Builds the fixed 300 px column with title, note, total and actions. It sits in a vertical scroll
// area so that the lower buttons can still be reached in a low window.
QWidget* _PaginaComanda::construir_columna_derecha() {
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFixedWidth(300);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    auto* contenido = new QWidget(area);
    contenido->setAutoFillBackground(false);
    auto* capa = new QVBoxLayout(contenido);
    capa->setContentsMargins(0, 0, 4, 0);
    capa->setSpacing(10);

    titulo_ = etiqueta(QStringLiteral("Mesa"), contenido, QStringLiteral("TituloModulo"));
    capa->addWidget(titulo_);
    cambiar_mozo_ = boton(QStringLiteral("Cambiar mozo"), contenido, QStringLiteral("Reasignar la mesa a otro mozo"),
                          QStringLiteral("BotonEditarCliente"));
    connect(cambiar_mozo_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_cambiar_mozo);
    capa->addWidget(cambiar_mozo_);

    capa->addWidget(etiqueta(QStringLiteral("Nota de la mesa"), contenido, QStringLiteral("Etiqueta")));
    nota_ = new QPlainTextEdit(contenido);
    nota_->setPlaceholderText(QStringLiteral("Agregá una nota para esta mesa…"));
    nota_->setFixedHeight(44);
    capa->addWidget(nota_);
    guardar_nota_ = boton(QStringLiteral("Guardar nota"), contenido);
    // The note goes out as typed, untrimmed. An empty field emits an empty text, so the receiver
    // decides whether that removes the note.
    connect(guardar_nota_, &QPushButton::clicked, this, [this] { emit solicitar_guardar_nota_mesa(nota_->toPlainText()); });
    capa->addWidget(guardar_nota_);

    auto* tarjeta_total = new QFrame(contenido);
    tarjeta_total->setProperty("card", "true");
    auto* capa_total = new QVBoxLayout(tarjeta_total);
    capa_total->setContentsMargins(14, 12, 14, 12);
    capa_total->setSpacing(6);
    promociones_ = boton(QStringLiteral("🏷️ Promociones"), tarjeta_total, {}, QStringLiteral("BotonPromociones"));
    promociones_->hide();
    connect(promociones_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_ver_promociones);
    descuento_ = boton(QStringLiteral("💲 Descuento (Ctrl+D)"), tarjeta_total,
                       QStringLiteral("Descuento manual sobre el total de la mesa, por % o por monto. Mientras esté "
                                      "aplicado reemplaza a las promociones; con 0 se quita."));
    connect(descuento_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_descuento);
    descuento_linea_ = boton(QStringLiteral("Descuento de línea (Ctrl+L)"), tarjeta_total,
                             QStringLiteral("Descuento (%) solo sobre la línea seleccionada — con 0 se quita"));
    // Shares its slot with the keyboard path, so the button and the shortcut behave alike, also
    // with no line selected.
    connect(descuento_linea_, &QPushButton::clicked, this, &_PaginaComanda::descuento_linea_seleccionada);
    incluido_ = boton(QStringLiteral("🍽 Incluido / adicional"), tarjeta_total,
                      QStringLiteral("Pasa la línea seleccionada de «incluida en el menú» (sin cargo) a «consumo "
                                     "adicional» (se cobra), o al revés"));
    incluido_->hide();
    // Sends -1 when no line is selected, so the receiver has to handle that value.
    connect(incluido_, &QPushButton::clicked, this, [this] { emit solicitar_alternar_incluido(linea_seleccionada()); });
    promo_aplicada_ = etiqueta(QString(), tarjeta_total, QStringLiteral("Etiqueta"));
    promo_aplicada_->setWordWrap(true);
    promo_aplicada_->setMaximumWidth(240);
    promo_aplicada_->hide();
    total_ = etiqueta(QStringLiteral("$ 0,00"), tarjeta_total, QStringLiteral("MontoTotal"));
    aplicar_letra(total_, 26, 700, true);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QWidget* w : std::initializer_list<QWidget*>{promociones_, descuento_, descuento_linea_, incluido_, promo_aplicada_}) {
        capa_total->addWidget(w);
    }
    capa_total->addWidget(etiqueta(QStringLiteral("Total de la mesa"), tarjeta_total, QStringLiteral("Etiqueta")));
    capa_total->addWidget(total_);
    capa->addWidget(tarjeta_total);

    enviar_ = boton(QStringLiteral("Enviar comanda (F3)"), contenido,
                    QStringLiteral("Manda a las comanderas los ítems que todavía no se enviaron"));
    // Dynamic property that a style sheet can select on; actualizar_pendientes_comanda changes it
    // with the number of unsent items.
    enviar_->setProperty("pendiente", "false");
    connect(enviar_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_enviar_comanda);
    capa->addWidget(enviar_);
    pendientes_ = etiqueta(QString(), contenido, QStringLiteral("AvisoSinEnviar"));
    pendientes_->setAlignment(Qt::AlignCenter);
    parpadeo_ = new _Parpadeo(pendientes_, QString::fromLatin1(ESTILO_PENDIENTES), periodo_parpadeo_ms_);
    parpadeo_->fijar();
    pendientes_->hide();
    capa->addWidget(pendientes_);
    reimprimir_ = boton(QStringLiteral("Reimprimir comandas"), contenido,
                        QStringLiteral("Reimprime en cocina/barra lo ya enviado — pide el código de supervisor"));
    connect(reimprimir_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_reimprimir_comandas);
    trasladar_ = boton(QStringLiteral("Trasladar mesa…"), contenido,
                       QStringLiteral("Mover todos los ítems a otra mesa — si está ocupada, se unifican"));
    connect(trasladar_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_trasladar_mesa);
    cerrar_ = boton(QStringLiteral("Cierre de mesa (F10)"), contenido,
                    QStringLiteral("Imprime el resumen de la cuenta y la pasa a «A pagar»"), QStringLiteral("BotonAdvertencia"));
    connect(cerrar_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_cerrar_mesa);
    cobrar_ = boton(QStringLiteral("Cobrar (F12)"), contenido, {}, QStringLiteral("BotonExito"));
    connect(cobrar_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_cobrar);
    dividir_ = boton(QStringLiteral("Dividir cuenta (F7)"), contenido);
    connect(dividir_, &QPushButton::clicked, this, &_PaginaComanda::solicitar_dividir);
    for (QWidget* w : std::initializer_list<QWidget*>{reimprimir_, trasladar_, cerrar_, cobrar_, dividir_}) capa->addWidget(w);
    capa->addStretch(1);

    area->setWidget(contenido);
    // Nothing is sold yet: the buttons that need a line wait for the first cart.
    for (QPushButton* b : {cobrar_, anular_, trasladar_, cerrar_}) b->setEnabled(false);
    return area;
}

// ---- search ----

void _PaginaComanda::mostrar_resultados(const std::vector<Producto>& productos) {
    // Keeps at most _MAX_RESULTADOS products and gives the list that same shortened copy. Row n of
    // the list is then resultados_[n], which enter_busqueda relies on.
    const auto n = std::min<std::size_t>(productos.size(), _MAX_RESULTADOS);
    resultados_.assign(productos.begin(), productos.begin() + static_cast<std::ptrdiff_t>(n));
    sugerencias_->mostrar(resultados_);
}

// Empties the products and the list together; a row left behind could point to a product that is
// no longer held. The row count is set to 0 so that no current row remains for Enter to take.
void _PaginaComanda::ocultar_resultados() {
    resultados_.clear();
    sugerencias_->mostrar({});
    sugerencias_->setRowCount(0);
}

// Emptying the field emits no search, so the old suggestions have to be dropped explicitly. The
// focus returns to the field, ready for the next product.
void _PaginaComanda::limpiar_busqueda() {
    busqueda_->clear();
    ocultar_resultados();
    busqueda_->setFocus(Qt::OtherFocusReason);
}

// isHidden tells whether the list itself was hidden and does not depend on its parents being on
// screen, as isVisible would.
bool _PaginaComanda::buscador_tiene_contenido() const {
    return !busqueda_->text().isEmpty() || !sugerencias_->isHidden();
}

QString _PaginaComanda::texto_busqueda() const { return busqueda_->text(); }

void _PaginaComanda::enfocar_busqueda() { busqueda_->setFocus(Qt::ShortcutFocusReason); }

// Enter in the search field has three meanings, tried in order: take the highlighted suggestion,
// search the typed text, or count as an empty Enter. A highlighted row wins over the text, so
// "3*12" with a row selected emits that product and not the text.
void _PaginaComanda::enter_busqueda() {
    const int fila = sugerencias_->currentRow();
    if (fila >= 0 && fila < static_cast<int>(resultados_.size())) {
        // An Enter that does something breaks the pair: empty, product, empty is not a double
        // Enter.
        ultimo_enter_vacio_.reset();
        emit producto_elegido(resultados_[static_cast<std::size_t>(fila)]);
        return;
    }
    // Spaces alone count as no text and fall through to the empty Enter.
    const QString texto = busqueda_->text().trimmed();
    if (!texto.isEmpty()) {
        ultimo_enter_vacio_.reset();
        emit buscar_producto(texto);
        return;
    }
    enter_vacio();
}

// Two empty Enters within VENTANA_DOBLE_ENTER send the order and go back. With a window W and
// presses at 0, 1.5 W and 2 W, the second comes too late and becomes the new first one, and the
// third, 0.5 W after it, sends. An interval of exactly W still counts.
void _PaginaComanda::enter_vacio() {
    const auto ahora = reloj_();
    if (ultimo_enter_vacio_ && ahora - *ultimo_enter_vacio_ <= VENTANA_DOBLE_ENTER) {
        // Forgetting the time makes a third quick Enter start a new pair instead of sending twice.
        ultimo_enter_vacio_.reset();
        emit solicitar_enviar_y_volver();
        return;
    }
    ultimo_enter_vacio_ = ahora;
}

// Sees the key presses of the whole application, so it first narrows them to this page. Returning
// true ends the event there; everything else goes on to its receiver untouched.
bool _PaginaComanda::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() != QEvent::KeyPress) return QWidget::eventFilter(objeto, evento);
    QWidget* foco = QApplication::focusWidget();
    // Qt can offer the same key press to several objects, such as the window and then the widget's
    // parents. Accepting it only for the focused widget counts it once, and isAncestorOf leaves
    // dialogs and other screens alone.
    if (foco == nullptr || objeto != foco || !isAncestorOf(foco)) return QWidget::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    const int clave = tecla->key();

    // Arrows with Shift, Ctrl or Alt held also move through the open suggestions; without
    // suggestions they keep their usual meaning in the field. Plain arrows are not handled here.
    if (objeto == busqueda_ && (clave == Qt::Key_Up || clave == Qt::Key_Down) &&
        (tecla->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && !sugerencias_->isHidden() &&
        sugerencias_->rowCount() > 0) {
        sugerencias_->mover(clave == Qt::Key_Down ? 1 : -1);
        if (auto* actual = sugerencias_->currentItem()) sugerencias_->scrollToItem(actual);
        return true;
    }
    if ((clave == Qt::Key_Return || clave == Qt::Key_Enter) && !es_campo_de_texto(foco)) {
        // A held key repeats, and its repeats would look like a double Enter and send the order.
        // They are still consumed, so they do not reach the button or the grid either.
        if (!tecla->isAutoRepeat()) enter_vacio();
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

void _PaginaComanda::hideEvent(QHideEvent* evento) {
    // The list floats over the window: it must not stay behind when the page goes.
    sugerencias_->hide();
    QWidget::hideEvent(evento);
}

// ---- selected line ----

int _PaginaComanda::linea_seleccionada() const {
    // The view can have a current cell whose row is not selected, so both are checked; the current
    // cell alone would let an action hit a line that is not highlighted. Returns -1 when nothing
    // is selected.
    const QModelIndex actual = tabla_->currentIndex();
    if (!actual.isValid() || !tabla_->selectionModel()->isRowSelected(actual.row(), QModelIndex())) return -1;
    return modelo_->linea_de_fila(actual.row());
}

void _PaginaComanda::quitar_item_seleccionado() {
    const int linea = linea_seleccionada();
    // Without a selected line nothing is emitted, and the same holds for the note below.
    if (linea >= 0) emit solicitar_quitar_item(linea);
}

void _PaginaComanda::editar_nota_seleccionada() {
    const int linea = linea_seleccionada();
    if (linea >= 0) emit solicitar_editar_nota(linea);
}

// Unlike the two methods above, this one emits even with no selection and passes -1, which leaves
// the answer to the receiver.
void _PaginaComanda::descuento_linea_seleccionada() { emit solicitar_descuento_linea(linea_seleccionada()); }

// ---- cart and totals ----

void _PaginaComanda::refrescar_carrito(const std::vector<LineaComandaVista>& lineas, const QString& total,
                                       const std::vector<QStringList>& promociones,
                                       const std::vector<QString>& marcas_menu) {
    // The three lists go to the model together. Rows it inserts get their quantity editor through
    // the rowsInserted connection, so the loop below can find a stepper in them.
    modelo_->actualizar(lineas, promociones, marcas_menu);
    // As after a rebuild: every quantity field shows the line's quantity and no line is selected.
    for (int r = 0; r < modelo_->rowCount(); ++r) {
        const QModelIndex celda = modelo_->index(r, CarritoComandaModelo::COL_CANTIDAD);
        // indexWidget gives the editor opened on that cell. Rows that stayed keep their old
        // editor, which may hold a typed quantity that was not accepted, so the model's value is
        // written back into it.
        if (auto* stepper = qobject_cast<_StepperCantidad*>(tabla_->indexWidget(celda))) {
            stepper->establecer(celda.data(Qt::EditRole).toString());
        }
    }
    tabla_->selectionModel()->clear();
    // The header sized these when the grid was empty; new amounts may be wider.
    tabla_->resizeColumnToContents(CarritoComandaModelo::COL_PRECIO);
    tabla_->resizeColumnToContents(CarritoComandaModelo::COL_SUBTOTAL);
    // Comes after the amount columns are sized, because their width decides how much is left for
    // the product text and so how many lines it takes.
    ajustar_alturas();
    total_->setText(total);
    const bool hay_lineas = !lineas.empty();
    // Having lines decides whether these buttons are enabled, while set_bloqueo decides whether
    // three of them are visible. Keeping the two apart lets the calls come in either order.
    for (QPushButton* b : {cobrar_, anular_, trasladar_, cerrar_}) b->setEnabled(hay_lineas);
}

// Gives every row the largest of three heights: 36 px, the measured text plus 6, and 24 px for the
// first line with 20 for each further one plus 6. One line with a text 20 px high gives max(36,
// 26, 30) = 36; three lines with a text of 50 px give max(36, 56, 70) = 70.
void _PaginaComanda::ajustar_alturas() {
    // Keeps the width at 1 or more when the column has no width yet, so the text is not measured
    // against a negative one.
    const int ancho = std::max(1, tabla_->columnWidth(CarritoComandaModelo::COL_PRODUCTO) - 1);
    const QFont fuente = tabla_->font();
    for (int r = 0; r < modelo_->rowCount(); ++r) {
        const QModelIndex celda = modelo_->index(r, CarritoComandaModelo::COL_PRODUCTO);
        const int lineas = celda.data(CarritoComandaModelo::ROL_LINEAS).toInt();
        const int texto = _DelegadoTextoRico::alto_texto(celda.data().toString(), fuente, ancho);
        tabla_->setRowHeight(r, std::max({36, texto + 6, 24 + (lineas - 1) * 20 + 6}));
    }
}

// The button shows only with at least one applicable promotion, while the applied text depends on
// `aplicada` alone, so it can show without the button. A missing value and an empty text both hide
// the label.
void _PaginaComanda::establecer_promociones(int cantidad_aplicables, const std::optional<QString>& aplicada) {
    promociones_->setText(QStringLiteral("🏷️ Promociones (%1)").arg(cantidad_aplicables));
    promociones_->setVisible(cantidad_aplicables > 0);
    const QString texto = aplicada.value_or(QString());
    promo_aplicada_->setText(texto);
    promo_aplicada_->setVisible(!texto.isEmpty());
}

void _PaginaComanda::establecer_resumen_menu(const std::optional<ResumenMenuMesa>& resumen) {
    // Stored because the included/extra button also depends on the lock, which arrives through
    // another call. Without a summary the strip keeps its old texts, but hidden.
    tiene_menus_ = resumen.has_value();
    if (resumen) franja_->mostrar(*resumen);
    franja_->setVisible(tiene_menus_);
    actualizar_boton_incluido();
}

// Visible only for an order with menus on an unlocked page. Both setters that change one of these
// flags call it, so the order of the calls does not matter.
void _PaginaComanda::actualizar_boton_incluido() { incluido_->setVisible(tiene_menus_ && !bloqueada_); }

void _PaginaComanda::establecer_titulo(const QString& titulo) { titulo_->setText(titulo); }

// Replaces whatever is in the field, including a note being typed and not yet saved.
void _PaginaComanda::mostrar_nota_mesa(const std::optional<QString>& nota) {
    nota_->setPlainText(nota.value_or(QString()));
}

void _PaginaComanda::al_abrir_mesa() {
    // Back to 0 so that the new table's notice blinks. If the last table had 3 unsent items and
    // this one has 3 as well, the counts would be equal and actualizar_pendientes_comanda would
    // not start the blinking.
    pendientes_mostrados_ = 0;
    parpadeo_->detener();
    pendientes_->hide();
    contador_items_->hide();
}

void _PaginaComanda::detener_parpadeo() { parpadeo_->detener(); }

// Works on the written count: "1" gives "· 1 ítem", "3" gives "· 3 ítems" and "1,5" gives "· 1,5
// ítems". An empty text or exactly "0" hides the label.
void _PaginaComanda::establecer_contador_items(const QString& texto) {
    if (texto.isEmpty() || texto == QLatin1String("0")) {
        contador_items_->hide();
        return;
    }
    contador_items_->setText(QStringLiteral("· ") + texto + QStringLiteral(" ítem") +
                             (texto == QLatin1String("1") ? QString() : QStringLiteral("s")));
    contador_items_->show();
}

void _PaginaComanda::mostrar_cliente(const QString& nombre, const std::optional<QString>& detalle) {
    cliente_->setText(nombre);
    const QString texto = detalle.value_or(QString());
    detalle_cliente_->setText(texto);
    detalle_cliente_->setVisible(!texto.isEmpty());
}

// The list is the full current state, not an addition: a new call replaces the names, and an empty
// list removes the message and the retry button.
void _PaginaComanda::mostrar_error_comanda(const QStringList& comanderas) {
    if (comanderas.isEmpty()) {
        error_comanda_->hide();
        reintentar_->hide();
        return;
    }
    error_comanda_->setText(QStringLiteral("⚠ No se pudo imprimir la comanda en: ") + comanderas.join(QStringLiteral(", ")) +
                            QStringLiteral(". Quedó pendiente."));
    error_comanda_->show();
    reintentar_->show();
}

void _PaginaComanda::actualizar_pendientes_comanda(int pendientes) {
    if (pendientes > 0) {
        pendientes_->setText(QStringLiteral("● %1 %2 sin enviar")
                                 .arg(pendientes)
                                 .arg(pendientes == 1 ? QStringLiteral("ítem") : QStringLiteral("ítems")));
        pendientes_->show();
        // The blinking starts when the number changes, up or down, and a refresh with the same
        // number does not restart it. Going from 2 to 3 starts it; a second call with 3 only
        // rewrites the text.
        if (pendientes != pendientes_mostrados_) parpadeo_->iniciar();
    } else {
        pendientes_->hide();
        parpadeo_->detener();
    }
    // Saved after the comparison above, which needs the earlier number. It is saved for 0 as well,
    // so the next unsent item counts as a change.
    pendientes_mostrados_ = pendientes;
    enviar_->setProperty("pendiente", pendientes > 0 ? "true" : "false");
    // Qt does not apply style rules again when a dynamic property changes. Removing and restoring
    // the style makes the button take the look for the new value.
    enviar_->style()->unpolish(enviar_);
    enviar_->style()->polish(enviar_);
}

// Sets everything that depends on the lock in one pass, so it can go from one mode to another
// directly. "cerrada" stops edits of the lines but still allows the client, the table discount and
// reopening; "parcial" blocks those too, leaving payment of the balance and further splitting.
// `saldo_texto` is used in "parcial" only.
void _PaginaComanda::set_bloqueo(const QString& modo, const QString& saldo_texto) {
    const bool cerrada = modo == QLatin1String(MODO_CERRADA);
    const bool parcial = modo == QLatin1String(MODO_PARCIAL);
    bloqueada_ = cerrada || parcial;

    if (cerrada) {
        aviso_bloqueo_->setText(QStringLiteral("Mesa cerrada — lista para cobrar"));
    } else if (parcial) {
        aviso_bloqueo_->setText(QStringLiteral("Cuenta en pago — saldo pendiente ") + saldo_texto);
    }
    // When unlocked the old text stays in the label, but hidden.
    aviso_bloqueo_->setVisible(bloqueada_);
    reabrir_->setVisible(cerrada);
    busqueda_->setVisible(!bloqueada_);
    // Disabled as well as hidden, so a shortcut that focuses the search cannot put the cursor in
    // it while the page is locked.
    busqueda_->setEnabled(!bloqueada_);
    // Hidden but not forgotten: Enter in the field still takes the current row.
    sugerencias_->hide();
    // Disabling the grid also disables its quantity editors and cell buttons, which are its
    // children or draw inside it.
    tabla_->setEnabled(!bloqueada_);
    cambiar_cliente_->setEnabled(!parcial);
    // Payment is not in this list: cobrar_ and dividir_ stay visible in every mode and only change
    // their text below.
    for (QPushButton* b : {anular_, trasladar_, cerrar_}) b->setVisible(!bloqueada_);
    descuento_->setVisible(!parcial);
    descuento_linea_->setVisible(!bloqueada_);
    actualizar_boton_incluido();
    cobrar_->setText(parcial ? QStringLiteral("Cobrar saldo (F12)") : QStringLiteral("Cobrar (F12)"));
    dividir_->setText(parcial ? QStringLiteral("Seguir dividiendo (F7)") : QStringLiteral("Dividir cuenta (F7)"));
}

}  // namespace varnel
