/*
 * Shows the tables as a grid of cards that can be filtered, walked with the arrow keys and opened.
 * establecer() takes in a new list of tables, refreshes the waiter filter and the counters, and
 * then calls repintar(), which also runs on every filter change. repintar() picks the tables that
 * pass all the filters, takes their cards from cache_ or builds them, and leaves them in grid
 * order in visibles_. reflujo() then places visibles_ in as many columns as fit and records the
 * number in columnas_, which arrow movement relies on. Opening a table, by card or by Enter, ends
 * in the mesa_elegida signal.
 */
#include "ui/views/mesas/pagina_salon.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/resources/iconos.h"
#include "ui/views/mesas/tarjeta_mesa.h"
#include "ui/widgets/filtro_mozo.h"

namespace varnel {

namespace {

constexpr const char* ESTILO_CAMPO_NUMERO =
    "QLineEdit {  color: #0f172a;  border: 2px solid #16a34a;  border-radius: 8px;  background: #f0fdf4;  "
    "padding: 2px 8px;}QLineEdit:focus { border: 2px solid #15803d; }";
// The application style sheet gives every widget its letter; the field's own goes after it.
constexpr const char* LETRA_CAMPO_NUMERO = "QLineEdit { font-size: 24pt; font-weight: 700; }";
// While the field is empty its placeholder shows whole, in a letter still large (13 pt bold) and
// dark on the field's own light green in either look (the placeholder takes the text colour at
// half strength); a typed number takes the large letter and its colour again.
constexpr const char* LETRA_PISTA_CAMPO_NUMERO =
    "QLineEdit[vacio=\"true\"] { font-size: 13pt; font-weight: 700; color: #000000; }";

// Marks the number field empty or not and restyles it when that changed.
void marcar_vacio(QLineEdit* campo) {
    const bool vacio = campo->text().isEmpty();
    // The isValid() test matters on the first call: an unset property reads as false, so without
    // it a field that already had text would look up to date and never be marked.
    if (campo->property("vacio").toBool() == vacio && campo->property("vacio").isValid()) return;
    campo->setProperty("vacio", vacio);
    // Qt does not re-evaluate property selectors such as [vacio="true"] when a property changes;
    // removing and reapplying the style forces it.
    campo->style()->unpolish(campo);
    campo->style()->polish(campo);
}

// Compatibility decomposition, combining marks dropped, case folded.
QString normalizar(const QString& texto) {
    // Decomposing splits an accented letter into its base and a separate mark, which the loop then
    // drops: "Café" becomes "cafe", and "Ñandú" becomes "nandu". Both sides of a comparison must
    // go through here.
    const QString descompuesto = texto.normalized(QString::NormalizationForm_KD);
    QString r;
    r.reserve(descompuesto.size());
    for (const QChar c : descompuesto) {
        if (!c.isMark()) r.append(c);
    }
    return r.toCaseFolded();
}

bool solo_digitos(const QString& texto) {
    // Only ASCII digits pass, so "12" is accepted while "-5", "1a" and an empty text are not. The
    // empty check is needed because all_of is true for an empty range.
    return !texto.isEmpty() &&
           std::all_of(texto.begin(), texto.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

}  // namespace

// ---- counters and shortcut bar ----

_ChipTotal::_ChipTotal(const QString& palabra, const char* fondo, const char* texto, QWidget* parent)
    : QLabel(parent), palabra_(palabra) {
    setAlignment(Qt::AlignCenter);
    // establecer() writes HTML for the two text sizes, so the format is fixed here instead of
    // being left to detection.
    setTextFormat(Qt::RichText);
    setFixedHeight(56);
    setMinimumWidth(60);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; font-size: 12px;")
                      .arg(QString::fromLatin1(fondo), QString::fromLatin1(texto)));
    establecer(0);
}

void _ChipTotal::establecer(int cantidad) {
    cantidad_ = cantidad;
    // The number fills %1 first and, being digits, cannot bring in a new place marker for the
    // second arg(). The word is escaped so that a character such as "<" is shown and not read as
    // markup.
    setText(QStringLiteral("<span style=\"font-size: 20px; font-weight: 700;\">%1</span><br>%2")
                .arg(cantidad)
                .arg(palabra_.toHtmlEscaped()));
}

// Lays out key and description pairs in one row inside a scroll area, so a narrow window scrolls
// the row sideways instead of forcing the page to be wider.
QWidget* _barra_atajos(const std::vector<std::pair<QString, QString>>& pares, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("BarraAtajosMesas"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps Tab and clicks from moving the focus here, since the bar is only for reading.
    area->setFocusPolicy(Qt::NoFocus);
    auto* fila = new QFrame(area);
    fila->setObjectName(QStringLiteral("BarraAtajosMesas"));
    auto* capa = new QHBoxLayout(fila);
    capa->setContentsMargins(4, 4, 4, 0);
    capa->setSpacing(14);
    for (const auto& [tecla, accion] : pares) {
        auto* t = new QLabel(tecla, fila);
        t->setTextFormat(Qt::PlainText);
        t->setProperty("atajo", "true");
        auto* a = new QLabel(accion, fila);
        a->setTextFormat(Qt::PlainText);
        a->setObjectName(QStringLiteral("DescripcionModulo"));
        capa->addWidget(t);
        capa->addWidget(a);
    }
    capa->addStretch(1);
    area->setWidget(fila);
    // The scroll bar's height is always reserved. It appears only when needed, and without this
    // room it would cover part of the row, with vertical scrolling turned off.
    area->setFixedHeight(fila->sizeHint().height() + 10 + area->horizontalScrollBar()->sizeHint().height());
    return area;
}

ReflujoMapa calcular_reflujo(int ancho_viewport) {
    // A viewport not laid out yet can report zero width; the minimum of 1 keeps the results
    // positive.
    const int w = std::max(1, ancho_viewport);
    const int s = ESPACIO_GRILLA_MAPA;
    // n cards need n widths and n - 1 gaps, so adding one gap to the viewport lets a plain
    // division count them. If cards were 200 wide with gaps of 10, a viewport of 850 would give
    // 860 / 210 = 4 columns. At least one column is always returned, as reflujo() divides by it.
    const int columnas = std::max(1, (w + s) / (ANCHO_TARJETA_MESA + s));
    // Shares out what the gaps leave, so cards grow to fill the row: in the same example (850 -
    // 30) / 4 = 205. Rounding down means the row never exceeds the viewport, and a single column
    // takes its full width.
    const int ancho = std::max(1, (w - s * (columnas - 1)) / columnas);
    return {columnas, ancho};
}

// ---- the page ----

_PaginaSalon::_PaginaSalon(QWidget* parent, int periodo_parpadeo_ms)
    : QWidget(parent), periodo_parpadeo_ms_(periodo_parpadeo_ms) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(24, 24, 24, 24);
    capa->setSpacing(16);

    auto* cabecera = new QHBoxLayout();
    auto* titulo = new QLabel(QStringLiteral("Salón"), this);
    titulo->setObjectName(QStringLiteral("TituloModulo"));
    cabecera->addWidget(titulo);
    cabecera->addSpacing(20);

    numero_ = new QLineEdit(this);
    numero_->setPlaceholderText(QStringLiteral("N.º de mesa…"));
    numero_->setFixedSize(200, 56);
    QFont grande = numero_->font();
    grande.setPointSize(24);
    grande.setBold(true);
    numero_->setFont(grande);
    numero_->setStyleSheet(QString::fromLatin1(ESTILO_CAMPO_NUMERO) + QString::fromLatin1(LETRA_CAMPO_NUMERO) +
                           QString::fromLatin1(LETRA_PISTA_CAMPO_NUMERO));
    // Marks the field once by hand, because textChanged does not fire for the empty text it starts
    // with and the placeholder style depends on the property.
    marcar_vacio(numero_);
    connect(numero_, &QLineEdit::textChanged, this, [this] { marcar_vacio(numero_); });
    numero_->addAction(icon("search", 20, QStringLiteral("#16a34a")), QLineEdit::LeadingPosition);
    connect(numero_, &QLineEdit::textChanged, this, &_PaginaSalon::repintar);
    connect(numero_, &QLineEdit::returnPressed, this, &_PaginaSalon::enter_numero);
    cabecera->addWidget(numero_);
    cabecera->addSpacing(20);

    solo_ocupadas_ = new QCheckBox(QStringLiteral("Solo ocupadas"), this);
    solo_a_cobrar_ = new QCheckBox(QStringLiteral("Solo a cobrar"), this);
    connect(solo_ocupadas_, &QCheckBox::toggled, this, &_PaginaSalon::repintar);
    connect(solo_a_cobrar_, &QCheckBox::toggled, this, &_PaginaSalon::repintar);
    cabecera->addWidget(solo_ocupadas_);
    cabecera->addWidget(solo_a_cobrar_);

    mozo_ = new QComboBox(this);
    mozo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The entry for all waiters goes in before the signal is connected. Adding the first item
    // moves the current index from -1 to 0, which would otherwise run repintar() while the grid
    // and the product field do not exist yet.
    mozo_->addItem(QString::fromUtf8(ETIQUETA_TODOS_LOS_MOZOS), QString());
    // Stays hidden until reconstruir_filtro_mozo() finds a waiter; repintar() ignores the filter
    // while it is hidden.
    mozo_->hide();
    connect(mozo_, &QComboBox::currentIndexChanged, this, &_PaginaSalon::repintar);
    cabecera->addWidget(mozo_);
    cabecera->addStretch(1);

    chip_ocupadas_ = new _ChipTotal(QStringLiteral("ocupadas"), COLOR_MESA_OCUPADA.fondo, COLOR_MESA_OCUPADA.texto, this);
    chip_a_cobrar_ =
        new _ChipTotal(QStringLiteral("a cobrar"), COLOR_MESA_A_COBRAR.fondo, COLOR_MESA_A_COBRAR.texto, this);
    chip_libres_ = new _ChipTotal(QStringLiteral("libres"), COLOR_MESA_LIBRE.fondo, COLOR_MESA_LIBRE.texto, this);
    cabecera->addWidget(chip_ocupadas_);
    cabecera->addWidget(chip_a_cobrar_);
    cabecera->addWidget(chip_libres_);
    capa->addLayout(cabecera);

    auto* fila_producto = new QHBoxLayout();
    producto_ = new QLineEdit(this);
    producto_->setPlaceholderText(QStringLiteral("Buscar producto en las mesas…"));
    producto_->setToolTip(QStringLiteral("Muestra solo las mesas que tienen cargado ese producto (nombre o código)."));
    producto_->setClearButtonEnabled(true);
    producto_->setFixedHeight(40);
    producto_->setMaximumWidth(320);
    producto_->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    connect(producto_, &QLineEdit::textChanged, this, &_PaginaSalon::repintar);
    connect(producto_, &QLineEdit::returnPressed, this, &_PaginaSalon::enter_producto);
    fila_producto->addWidget(producto_, 1);
    fila_producto->addSpacing(12);
    sin_coincidencias_ = new QLabel(this);
    sin_coincidencias_->setObjectName(QStringLiteral("DescripcionModulo"));
    // The message repeats what the user typed, so it must be shown as plain text and not
    // interpreted as HTML.
    sin_coincidencias_->setTextFormat(Qt::PlainText);
    sin_coincidencias_->hide();
    fila_producto->addWidget(sin_coincidencias_);
    fila_producto->addStretch(3);
    capa->addLayout(fila_producto);

    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    area_->setMinimumWidth(200);
    area_->setFocusPolicy(Qt::NoFocus);
    // No sideways scrolling is needed because reflujo() sizes the cards to the viewport's width.
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->viewport()->setAutoFillBackground(false);
    contenido_ = new QWidget(area_);
    contenido_->setAutoFillBackground(false);
    grilla_ = new QGridLayout(contenido_);
    grilla_->setSpacing(ESPACIO_GRILLA_MAPA);
    grilla_->setContentsMargins(0, 0, 0, 0);
    // Without this alignment a grid with few cards would spread them over the free space instead
    // of packing them from the top left corner.
    grilla_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    area_->setWidget(contenido_);
    // The viewport is watched, not the page, because its width also changes when the vertical
    // scroll bar appears or goes away.
    area_->viewport()->installEventFilter(this);
    capa->addWidget(area_, 1);

    capa->addWidget(_barra_atajos({{QStringLiteral("F2"), QStringLiteral("Buscar mesa")},
                                   {QStringLiteral("↑ ↓ ← →"), QStringLiteral("Moverse")},
                                   {QStringLiteral("Enter"), QStringLiteral("Abrir mesa")},
                                   {QStringLiteral("F5"), QStringLiteral("Refrescar")}},
                                  this));

    // With a zero interval the timer fires once control returns to the event loop. Each resize
    // restarts it, so a burst of resizes ends in one new layout, done outside the resize handling.
    timer_reflujo_.setSingleShot(true);
    timer_reflujo_.setInterval(0);
    connect(&timer_reflujo_, &QTimer::timeout, this, &_PaginaSalon::reflujo);
}

void _PaginaSalon::establecer(const std::vector<MesaVista>& mesas, const QString& color_primario) {
    mesas_ = mesas;
    primario_ = color_primario;
    std::set<int> pendientes;
    for (const MesaVista& m : mesas_) {
        if (m.tiene_items_sin_enviar) pendientes.insert(m.numero);
    }
    // Forgets tables that no longer have unsent items, so they can blink again. Table 5 blinks
    // when its unsent items first appear, not on later refreshes; once they are sent it leaves the
    // set, and its next unsent item makes it blink anew.
    std::erase_if(parpadeadas_, [&](int n) { return !pendientes.contains(n); });
    // Must come before repintar(), which reads both the selected waiter and whether the filter is
    // hidden.
    reconstruir_filtro_mozo();
    actualizar_contadores();
    repintar();
}

void _PaginaSalon::enfocar_buscador() {
    numero_->setFocus(Qt::ShortcutFocusReason);
    // With the old number selected, the next key typed replaces it.
    numero_->selectAll();
}

void _PaginaSalon::limpiar_buscador() { numero_->clear(); }

// Returns null if no card has been built for the table. A card returned may be hidden, since cards
// filtered out stay in the cache.
_TarjetaMesa* _PaginaSalon::tarjeta(int numero) const {
    const auto it = cache_.find(numero);
    return it == cache_.end() ? nullptr : it->second.tarjeta;
}

// A product matches by name when every word of the query appears in it, in any order and ignoring
// case and accents: "leche cafe" finds "Café con leche". It also matches when one of its codes
// starts with the query. A blank query matches nothing.
std::vector<ProductoMesaVista> _PaginaSalon::coincidencias_producto(const MesaVista& mesa, const QString& consulta) {
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    const QStringList palabras = normalizar(consulta).split(blancos, Qt::SkipEmptyParts);
    if (palabras.isEmpty()) return {};
    const QString tal_cual = consulta.trimmed();
    std::vector<ProductoMesaVista> r;
    for (const ProductoMesaVista& p : mesa.productos) {
        const QString nombre = normalizar(p.nombre);
        const bool por_nombre =
            std::all_of(palabras.begin(), palabras.end(), [&](const QString& w) { return nombre.contains(w); });
        const bool por_codigo = !tal_cual.isEmpty() && std::any_of(p.codigos.begin(), p.codigos.end(), [&](const QString& c) {
                                    // Codes are compared with the whole trimmed query, case
                                    // included: "AB1" finds the code "AB12", but "ab1" and "B12"
                                    // do not.
                                    return c.startsWith(tal_cual, Qt::CaseSensitive);
                                });
        if (por_nombre || por_codigo) r.push_back(p);
    }
    return r;
}

// Works on positions counted row by row and returns nothing when the move would leave the grid.
// With 10 cards in 4 columns, 5 goes up to 1, 3 cannot go right because 4 is in the next row, and
// 7 cannot go down because 11 does not exist.
std::optional<int> _PaginaSalon::_indice_destino(int actual, const QString& direccion, int cantidad, int columnas) {
    if (actual < 0 || actual >= cantidad) return std::nullopt;
    const int c = std::max(1, columnas);
    int destino = 0;
    if (direccion == QLatin1String("izquierda") || direccion == QLatin1String("derecha")) {
        destino = actual + (direccion == QLatin1String("izquierda") ? -1 : 1);
        // The sign has to be tested apart from the row: integer division rounds toward zero, so -1
        // / 4 is 0 and a step left from the first card would seem to stay in row 0.
        if (destino < 0 || destino / c != actual / c) return std::nullopt;
    } else if (direccion == QLatin1String("arriba")) {
        destino = actual - c;
    } else if (direccion == QLatin1String("abajo")) {
        destino = actual + c;
    } else {
        return std::nullopt;
    }
    if (destino < 0 || destino >= cantidad) return std::nullopt;
    return destino;
}

bool _PaginaSalon::eventFilter(QObject* objeto, QEvent* evento) {
    // Only schedules the new layout; the event still goes on to the viewport, which needs it.
    if (objeto == area_->viewport() && evento->type() == QEvent::Resize) timer_reflujo_.start();
    return QWidget::eventFilter(objeto, evento);
}

void _PaginaSalon::repintar() {
    const QString numero = numero_->text().trimmed();
    const bool solo_ocupadas = solo_ocupadas_->isChecked();
    const bool solo_a_cobrar = solo_a_cobrar_->isChecked();
    const QString todos = QString::fromUtf8(ETIQUETA_TODOS_LOS_MOZOS);
    // isHidden() tells whether the combo itself was hidden. isVisible() would also be false while
    // the whole page is not on screen, and the chosen waiter would then be ignored.
    const QString mozo = !mozo_->isHidden() && mozo_->currentText() != todos ? mozo_->currentText() : QString();
    const QString producto = producto_->text().trimmed();

    // Holds pointers into mesas_, valid because nothing in this method changes that vector. The
    // order of mesas_ becomes the order of the grid.
    std::vector<std::pair<const MesaVista*, std::vector<ProductoMesaVista>>> mostradas;
    for (const MesaVista& m : mesas_) {
        if (solo_ocupadas && !m.ocupada) continue;
        if (solo_a_cobrar && !m.a_pagar) continue;
        // Compares as text anywhere in the number, so typing 1 keeps tables 1, 10 and 21.
        if (!numero.isEmpty() && !QString::number(m.numero).contains(numero)) continue;
        if (!mozo.isEmpty() && (!m.mozo || *m.mozo != mozo)) continue;
        std::vector<ProductoMesaVista> coincidencias;
        if (!producto.isEmpty()) {
            coincidencias = coincidencias_producto(m, producto_->text());
            if (coincidencias.empty()) continue;
        }
        mostradas.emplace_back(&m, std::move(coincidencias));
    }

    sin_coincidencias_->setText(QStringLiteral("Ninguna mesa abierta tiene cargado «") + producto + QStringLiteral("»."));
    sin_coincidencias_->setVisible(!producto.isEmpty() && mostradas.empty());

    std::set<int> en_lista;
    for (const MesaVista& m : mesas_) en_lista.insert(m.numero);
    // Drops the cards of tables no longer in the list. Tables merely filtered out keep theirs, so
    // clearing a filter does not rebuild them.
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (en_lista.contains(it->first)) {
            ++it;
        } else {
            descartar(it->second.tarjeta);
            it = cache_.erase(it);
        }
    }

    // Painting is paused while cards are swapped, so the half-changed grid is not drawn.
    contenido_->setUpdatesEnabled(false);
    std::vector<_TarjetaMesa*> nuevas;
    nuevas.reserve(mostradas.size());
    for (const auto& [mesa, coincidencias] : mostradas) {
        _TarjetaMesa* t = tarjeta_para(*mesa);
        // Called even with an empty list, because a reused card may still have the matches of an
        // earlier search.
        t->mostrar_coincidencia(coincidencias);
        nuevas.push_back(t);
    }
    // visibles_ may still point to cards discarded earlier in this pass. They can be used here
    // because descartar() deletes them later, from the event loop; deleting at once would leave
    // dangling pointers in this loop.
    for (_TarjetaMesa* t : visibles_) {
        if (std::find(nuevas.begin(), nuevas.end(), t) == nuevas.end()) t->hide();
    }
    visibles_ = std::move(nuevas);
    // Tab walks the cards in grid order, after the product field; rebuilt cards would
    // otherwise come last.
    QWidget* anterior = producto_;
    for (_TarjetaMesa* t : visibles_) {
        QWidget::setTabOrder(anterior, t);
        anterior = t;
    }
    contenido_->setUpdatesEnabled(true);
    reflujo();
}

_TarjetaMesa* _PaginaSalon::tarjeta_para(const MesaVista& mesa) {
    const auto it = cache_.find(mesa.numero);
    if (it != cache_.end()) {
        // A card is reused only if all the table's compared data and the colour are unchanged; any
        // difference discards it and builds a new one.
        if (it->second.mesa == mesa && it->second.color == primario_) return it->second.tarjeta;
        descartar(it->second.tarjeta);
        cache_.erase(it);
    }
    // Must be read before the insertion on the next line, which would make it always false. A
    // table hidden by the filters gets no new card here, so its first blink is kept for when it is
    // shown.
    const bool parpadear = mesa.tiene_items_sin_enviar && !parpadeadas_.contains(mesa.numero);
    if (mesa.tiene_items_sin_enviar) parpadeadas_.insert(mesa.numero);
    auto* t = new _TarjetaMesa(mesa, primario_, parpadear, contenido_, periodo_parpadeo_ms_);
    // Kept hidden until reflujo() gives it a cell and a width.
    t->hide();
    connect(t, &_TarjetaMesa::clicked, this, &_PaginaSalon::mesa_elegida);
    connect(t, &_TarjetaMesa::navegar, this, &_PaginaSalon::mover_foco);
    cache_.emplace(mesa.numero, EnCache{mesa, primario_, t});
    return t;
}

void _PaginaSalon::descartar(_TarjetaMesa* tarjeta) {
    tarjeta->hide();
    tarjeta->detener_parpadeo();
    grilla_->removeWidget(tarjeta);
    // Deletion waits for the event loop because this can run inside a signal of the same card: a
    // click may lead to a refresh that replaces it. The caller must remove the cache entry itself.
    tarjeta->deleteLater();
}

// Empties the grid and fills it again from visibles_. The delete in the loop frees only the layout
// items; the cards belong to contenido_ and survive.
void _PaginaSalon::reflujo() {
    const ReflujoMapa r = calcular_reflujo(area_->viewport()->width());
    columnas_ = r.columnas;
    contenido_->setUpdatesEnabled(false);
    while (QLayoutItem* item = grilla_->takeAt(0)) delete item;
    for (std::size_t i = 0; i < visibles_.size(); ++i) {
        _TarjetaMesa* t = visibles_[i];
        const int n = static_cast<int>(i);
        // Position to row and column: with 4 columns, card 5 goes to row 1, column 1.
        // _indice_destino() assumes this same order.
        grilla_->addWidget(t, n / r.columnas, n % r.columnas);
        t->setFixedWidth(r.ancho_tarjeta);
        t->show();
    }
    // Placed now, so the first paint after resuming already shows the new grid.
    grilla_->activate();
    contenido_->setUpdatesEnabled(true);
}

void _PaginaSalon::mover_foco(const QString& direccion) {
    // The card that emitted the signal, or null when this is not run by a signal; in that case the
    // card with the focus is the starting point.
    auto* origen = qobject_cast<_TarjetaMesa*>(sender());
    const auto it = std::find_if(visibles_.begin(), visibles_.end(),
                                 [&](_TarjetaMesa* t) { return t == origen || t->hasFocus(); });
    if (it == visibles_.end()) return;
    const auto destino = _indice_destino(static_cast<int>(it - visibles_.begin()), direccion,
                                         static_cast<int>(visibles_.size()), columnas_);
    // Without a destination the focus stays where it is; movement does not wrap around the edges.
    if (destino) visibles_[static_cast<std::size_t>(*destino)]->setFocus(Qt::TabFocusReason);
}

void _PaginaSalon::reconstruir_filtro_mozo() {
    QStringList nombres;
    for (const MesaVista& m : mesas_) {
        // Tables without a waiter or with an empty name add no entry, and each name enters once,
        // however many tables it has.
        if (m.mozo && !m.mozo->isEmpty() && !nombres.contains(*m.mozo)) nombres << *m.mozo;
    }
    // Sorting ignores case. Names that differ only in case count as equal here, and the stable
    // sort keeps them in the order of the tables.
    std::stable_sort(nombres.begin(), nombres.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    std::vector<OpcionMozo> opciones;
    opciones.reserve(static_cast<std::size_t>(nombres.size()));
    for (const QString& n : nombres) opciones.push_back({n, n});
    poblar_combo_mozos(*mozo_, opciones);
    mozo_->setVisible(!nombres.isEmpty());
}

void _PaginaSalon::actualizar_contadores() {
    int ocupadas = 0;
    int a_cobrar = 0;
    for (const MesaVista& m : mesas_) {
        // A table waiting to pay counts as occupied too, so the "a cobrar" figure is part of
        // "ocupadas" and not added to it. With 10 tables, 3 occupied and 1 more only to pay, the
        // chips show 4, 1 and 6. The filters play no part.
        if (m.ocupada || m.a_pagar) ++ocupadas;
        if (m.a_pagar) ++a_cobrar;
    }
    chip_ocupadas_->establecer(ocupadas);
    chip_a_cobrar_->establecer(a_cobrar);
    chip_libres_->establecer(static_cast<int>(mesas_.size()) - ocupadas);
}

void _PaginaSalon::enter_numero() {
    const QString texto = numero_->text().trimmed();
    if (!solo_digitos(texto)) return;
    bool ok = false;
    // Converts in base 10, so "007" opens table 7. A number too large for an int clears ok and
    // Enter does nothing.
    const int numero = texto.toInt(&ok);
    if (!ok) return;
    // Looks for the exact number in the full list, not among the visible cards: with 1, 10 and 21
    // on screen, Enter on "1" opens table 1, and the other filters do not prevent it.
    const bool existe = std::any_of(mesas_.begin(), mesas_.end(), [&](const MesaVista& m) { return m.numero == numero; });
    if (existe) emit mesa_elegida(numero);
}

void _PaginaSalon::enter_producto() {
    // Enter opens a table only when the search leaves exactly one card. visibles_ is already
    // current, as repintar() runs on each change of the text.
    if (!producto_->text().trimmed().isEmpty() && visibles_.size() == 1) emit mesa_elegida(visibles_.front()->numero());
}

}  // namespace varnel
