/*
 * Builds the sales page and turns what the user does on it into signals; the cart, customer and
 * product data come in from outside through the refresh methods. A cart refresh updates the model,
 * whose insert and change signals open the cell editors and queue rows for measuring, and then
 * fits rows and columns once. Typing in the search field is announced outward, and the candidates
 * that come back fill a floating list steered by an event filter on that field. Shown suggestions
 * and sugeridos_ share their indexes and must change together.
 */
#include "ui/views/ventas/venta_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QSpacerItem>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "domain/value_objects/cantidad.h"
#include "domain/value_objects/decimal.h"
#include "ui/resources/iconos.h"
#include "ui/resources/tema.h"
#include "ui/resources/validadores.h"
#include "ui/views/ventas/boton_producto_rapido.h"
#include "ui/views/ventas/celdas_carrito.h"
#include "ui/widgets/tabla_carrito.h"

namespace varnel {

namespace {

const QString GRIS_ICONO = QStringLiteral("#475569");
// Row heights without and with the tax column. They serve both as the default and as the minimum,
// so a fitted row can grow above them but not shrink below.
constexpr int ALTO_FILA = 44;
constexpr int ALTO_FILA_IMPUESTOS = 64;

QLabel* etiqueta(const QString& texto, const QString& nombre, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
    l->setObjectName(nombre);
    return l;
}

// A wrapped rich-text label that lays its text out once per width: a layout pass asks a
// height-for-width label several times for the same width (its hint, its minimum, its
// geometry), and a table in rich text is laid out anew on every ask.
class EtiquetaAjustada final : public QLabel {
public:
    using QLabel::QLabel;

    // Answers from a small store of width and height pairs, valid for one text only. A different
    // text empties the store, so setText needs no hook of its own. The fifth new width drops the
    // oldest entry: after 300, 310, 320 and 330, asking for 340 forgets 300.
    int heightForWidth(int ancho) const override {
        if (texto_ != text()) {
            texto_ = text();
            altos_.clear();
        }
        for (const auto& [a, alto] : altos_)
            if (a == ancho) return alto;
        const int alto = QLabel::heightForWidth(ancho);
        if (altos_.size() == 4) altos_.erase(altos_.begin());
        altos_.emplace_back(ancho, alto);
        return alto;
    }

protected:
    // A new font, style or margin changes the height while the text stays the same, which the
    // comparison in heightForWidth cannot notice, so the store is emptied here.
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange ||
            e->type() == QEvent::ContentsRectChange)
            altos_.clear();
        QLabel::changeEvent(e);
    }

private:
    // Mutable because heightForWidth is const and still has to remember its results.
    mutable QString texto_;
    mutable std::vector<std::pair<int, int>> altos_;
};

// The total with its cents raised, drawn with two fonts instead of laid out as rich text: it
// changes at every change of the cart. Its text stays the rich text it shows.
class EtiquetaTotal final : public QLabel {
public:
    using QLabel::QLabel;

    // Splits at the last comma: "$ 1.234,56" gives "$ 1.234" and ",56", and a text without a comma
    // has no cents. The same total again returns early and costs no layout. The parts are set
    // before setText, because that call makes the label ask for its size and paint again.
    void mostrar(const QString& total) {
        if (total == total_ && !text().isEmpty()) return;
        total_ = total;
        const qsizetype coma = total.lastIndexOf(QLatin1Char(','));
        entero_ = coma < 0 ? total : total.left(coma);
        centavos_ = coma < 0 ? QString() : total.mid(coma);
        setText(total_con_centavos_elevados(total));
    }

    // Both hints come from the two-font measurement; the base class would lay out the rich text,
    // which is what this label avoids.
    QSize sizeHint() const override { return medida(); }
    QSize minimumSizeHint() const override { return medida(); }

protected:
    // Replaces the label's own painting, so alignment, margins and the disabled colour have to be
    // worked out here. Both parts are placed from one left edge and one baseline.
    void paintEvent(QPaintEvent*) override {
        QPainter pintor(this);
        drawFrame(&pintor);
        const QFont chica = fuente_centavos();
        const QFontMetrics fm(font());
        const QFontMetrics fm_chica(chica);
        const int ancho = fm.horizontalAdvance(entero_) + (centavos_.isEmpty() ? 0 : fm_chica.horizontalAdvance(centavos_));
        const QRect r = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
        const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment());
        int x = r.left();
        // QRect::right() is left + width - 1, hence the + 1. In a rectangle from 0 with width 300,
        // a text 120 wide starts at 299 + 1 - 120 = 180.
        if (a & Qt::AlignRight) x = r.right() + 1 - ancho;
        else if (a & Qt::AlignHCenter) x = r.left() + (r.width() - ancho) / 2;
        // drawText takes the baseline, not the top, so the ascent is added. Centred in 60 pixels,
        // a font of height 40 and ascent 30 gets its baseline at 10 + 30 = 40 below the top.
        int base = r.top() + fm.ascent();
        if (a & Qt::AlignBottom) base = r.bottom() + 1 - fm.descent();
        else if (a & Qt::AlignVCenter) base = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
        pintor.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        pintor.drawText(QPoint(x, base), entero_);
        if (centavos_.isEmpty()) return;
        // The cents' tops level with the figures'.
        pintor.setFont(chica);
        // With the baseline at 40 and ascents of 30 and 20, the cents get their baseline at 40 -
        // 30 + 20 = 30, so both parts have their top at 10.
        pintor.drawText(QPoint(x + fm.horizontalAdvance(entero_), base - fm.ascent() + fm_chica.ascent()), centavos_);
    }

    void changeEvent(QEvent* e) override {
        // The size hints depend on the font, so the layout has to ask for them again when it
        // changes.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) updateGeometry();
        QLabel::changeEvent(e);
    }

private:
    // Two thirds of the figures' size, as rich text draws a superscript.
    QFont fuente_centavos() const {
        // A font sized in points reports a pixel size of -1, so the unit in use has to be the one
        // that is scaled. 30 pixels become 20, and the lower limit keeps a tiny font from reaching
        // 0.
        QFont f = font();
        if (f.pixelSize() > 0) f.setPixelSize(std::max(1, f.pixelSize() * 2 / 3));
        else f.setPointSizeF(f.pointSizeF() * 2 / 3);
        return f;
    }
    // Must add up the same two widths as paintEvent; if one changes without the other, the total
    // is cut off or misplaced.
    QSize medida() const {
        const QFontMetrics fm(font());
        const int ancho = fm.horizontalAdvance(entero_) +
                          (centavos_.isEmpty() ? 0 : QFontMetrics(fuente_centavos()).horizontalAdvance(centavos_));
        const QMargins m = contentsMargins();
        const int borde = 2 * (frameWidth() + margin());
        return {ancho + m.left() + m.right() + borde, fm.height() + m.top() + m.bottom() + borde};
    }

    // entero_ and centavos_ joined give total_ again; only mostrar sets the three.
    QString total_;
    QString entero_;
    QString centavos_;
};

QFrame* tarjeta(QWidget* parent) {
    auto* w = new QFrame(parent);
    w->setProperty("card", "true");
    return w;
}

QPushButton* boton_pago(const QString& texto, std::string_view icono, QWidget* parent) {
    auto* b = new QPushButton(icon(icono, 20, GRIS_ICONO), texto, parent);
    b->setMinimumHeight(40);
    return b;
}

// Text that cannot be read as a decimal counts as not positive, so the footer hides that figure.
bool positivo(const QString& texto) {
    const auto d = ValidadorDecimalExacto::leer(texto.trimmed());
    return d && d->signo() > 0;
}

// Clears only the edit flag, so the cell can still be selected. The item has no owner until the
// caller hands it to a table.
QTableWidgetItem* celda_fija(const QString& texto) {
    auto* item = new QTableWidgetItem(texto);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

// The parts are escaped one by one because the result is shown as rich text and only the sup tags
// may act as markup. "$ 1.234,56" becomes "$ 1.234<sup>,56</sup>"; without a comma the whole text
// comes back escaped.
QString total_con_centavos_elevados(const QString& total) {
    const qsizetype coma = total.lastIndexOf(QLatin1Char(','));
    if (coma < 0) return total.toHtmlEscaped();
    return total.left(coma).toHtmlEscaped() + QStringLiteral("<sup>,") + total.mid(coma + 1).toHtmlEscaped() +
           QStringLiteral("</sup>");
}

// Turns each line into a table row. "IVA 21%: $ 210,00" is cut at the first ": " into the label
// "IVA 21%:" and the right-aligned amount "$ 210,00". A line whose rest does not start with "$"
// spans both columns whole. An empty summary gives an empty string, not an empty table.
QString html_resumen_impuestos(const QString& resumen) {
    if (resumen.isEmpty()) return {};
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">");
    for (const QString& linea : resumen.split(QLatin1Char('\n'))) {
        const qsizetype sep = linea.indexOf(QStringLiteral(": "));
        if (sep >= 0 && linea.mid(sep + 2).startsWith(QLatin1Char('$'))) {
            html += QStringLiteral("<tr><td>") + (linea.left(sep) + QLatin1Char(':')).toHtmlEscaped() +
                    QStringLiteral("</td><td align=\"right\" style=\"white-space:nowrap\">") +
                    linea.mid(sep + 2).toHtmlEscaped() + QStringLiteral("</td></tr>");
        } else {
            html += QStringLiteral("<tr><td colspan=\"2\">") + linea.toHtmlEscaped() + QStringLiteral("</td></tr>");
        }
    }
    return html + QStringLiteral("</table>");
}

VentaView::VentaView(QWidget* parent) : QWidget(parent) {
    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(24, 24, 24, 24);
    capa->setSpacing(24);
    capa->addWidget(construir_columna_izquierda(), 1);
    capa->addWidget(construir_columna_derecha(), 0);
    construir_sugerencias();
    // Has to come last: it touches widgets of both columns and hides the suggestion list, so all
    // three builders must have run. The page starts disabled until set_habilitada(true).
    set_habilitada(false);
}

// The field is a child and is deleted later, by the QWidget base. Taking the filter off first ends
// the delivery of its events here before this object's members are gone.
VentaView::~VentaView() { busqueda_input->removeEventFilter(this); }

QWidget* VentaView::construir_columna_izquierda() {
    auto* card = tarjeta(this);
    auto* capa = new QVBoxLayout(card);
    capa->setContentsMargins(16, 16, 16, 16);
    capa->setSpacing(12);

    // Customer.
    auto* fila_cliente = new QHBoxLayout();
    fila_cliente->setSpacing(8);
    fila_cliente->addWidget(icon_label("person", 18, card));
    auto* nombres = new QVBoxLayout();
    nombres->setSpacing(0);
    cliente_ = etiqueta(QStringLiteral("Consumidor Final"), QStringLiteral("TituloModulo"), card);
    // Plain text, so that a name with characters such as < or & shows as it is written.
    cliente_->setTextFormat(Qt::PlainText);
    documento_ = etiqueta(QString(), QStringLiteral("DescripcionModulo"), card);
    documento_->setTextFormat(Qt::PlainText);
    documento_->hide();
    nombres->addWidget(cliente_);
    nombres->addWidget(documento_);
    fila_cliente->addLayout(nombres);
    fila_cliente->addStretch(1);
    editar_cliente_ = new QPushButton(card);
    editar_cliente_->setObjectName(QStringLiteral("BotonEditarCliente"));
    editar_cliente_->setIcon(icon("edit", 18, GRIS_ICONO));
    editar_cliente_->setFixedSize(24, 24);
    editar_cliente_->setToolTip(QStringLiteral("Cambiar cliente (F3)"));
    connect(editar_cliente_, &QPushButton::clicked, this, &VentaView::solicitar_cambiar_cliente);
    fila_cliente->addWidget(editar_cliente_);
    capa->addLayout(fila_cliente);

    // Tabs.
    auto* fila_pestanas = new QHBoxLayout();
    fila_pestanas->setSpacing(8);
    pestanas_ = new QTabBar(card);
    pestanas_->setExpanding(false);
    pestanas_->setDrawBase(false);
    // currentChanged also fires when code changes the tab, which is why refrescar_pestanas blocks
    // the bar's signals.
    connect(pestanas_, &QTabBar::currentChanged, this, &VentaView::pestana_seleccionada);
    fila_pestanas->addWidget(pestanas_, 1);
    nueva_pestana_ = new QPushButton(card);
    nueva_pestana_->setObjectName(QStringLiteral("BotonPestanaNueva"));
    nueva_pestana_->setText(QStringLiteral("+"));
    nueva_pestana_->setFixedSize(28, 28);
    nueva_pestana_->setToolTip(QStringLiteral("Nueva venta (F6)"));
    connect(nueva_pestana_, &QPushButton::clicked, this, &VentaView::solicitar_nueva_pestana);
    fila_pestanas->addWidget(nueva_pestana_);
    capa->addLayout(fila_pestanas);

    aviso_ = etiqueta(QString(), QStringLiteral("DescripcionModulo"), card);
    capa->addWidget(aviso_);

    // Search.
    auto* fila_busqueda = new QHBoxLayout();
    fila_busqueda->setSpacing(8);
    busqueda_input = new QLineEdit(card);
    busqueda_input->setPlaceholderText(QStringLiteral("Buscar producto, código o código de barras..."));
    busqueda_input->addAction(icon("search", 18, GRIS_ICONO), QLineEdit::LeadingPosition);
    // Sends the field's events through eventFilter, which handles the arrows, Enter, Escape and
    // Ctrl+E for the list while the focus stays in the field.
    busqueda_input->installEventFilter(this);
    // textEdited fires only for the user's typing, so clearing the field from code does not start
    // another search.
    connect(busqueda_input, &QLineEdit::textEdited, this, &VentaView::texto_busqueda_cambiado);
    fila_busqueda->addWidget(busqueda_input, 1);
    editar_producto_ = new QToolButton(card);
    editar_producto_->setIcon(icon("edit", 20, GRIS_ICONO));
    editar_producto_->setFixedSize(36, 36);
    editar_producto_->setToolTip(QStringLiteral("Modificar el producto marcado (Ctrl+E)"));
    // A click must not take the focus from the search field: losing it hides the list and empties
    // sugeridos_, and editar_sugerencia would find nothing to edit.
    editar_producto_->setFocusPolicy(Qt::NoFocus);
    // Hidden means that editing is not permitted, and editar_sugerencia relies on that; enabled
    // only tells whether there are suggestions.
    editar_producto_->hide();
    editar_producto_->setEnabled(false);
    connect(editar_producto_, &QToolButton::clicked, this, &VentaView::editar_sugerencia);
    fila_busqueda->addWidget(editar_producto_);
    auto* f2 = new QLabel(QStringLiteral("F2"), card);
    f2->setProperty("atajo", "true");
    fila_busqueda->addWidget(f2);
    capa->addLayout(fila_busqueda);

    // Cart.
    carrito_tabla = new TablaCarrito(card);
    carrito_ = new CarritoModelo(this);
    carrito_tabla->setModel(carrito_);
    carrito_tabla->verticalHeader()->hide();
    carrito_tabla->setAlternatingRowColors(true);
    carrito_tabla->setWordWrap(true);
    // No click or key opens an editor in the table; the cells that can be edited get persistent
    // ones from abrir_editores.
    carrito_tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    carrito_tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    carrito_tabla->setSelectionMode(QAbstractItemView::SingleSelection);
    // The plain text columns remember what they measured: each change fits the rows and the
    // columns to their contents again.
    auto* medida = new DelegadoMedidaRecordada(carrito_tabla);
    for (int columna : {COL_CODIGO, COL_SUBTOTAL}) carrito_tabla->setItemDelegateForColumn(columna, medida);
    carrito_tabla->setItemDelegateForColumn(COL_PRODUCTO, new _DelegadoProductoConPromo(carrito_tabla));
    carrito_tabla->setItemDelegateForColumn(
        COL_IMPUESTOS,
        new DelegadoImpuestosLinea(CarritoModelo::ROL_NETO, CarritoModelo::ROL_IVA, ALTO_FILA_IMPUESTOS, carrito_tabla));
    editores_ = new DelegadoEditoresCarrito(COL_CANTIDAD, COL_PRECIO, COL_ELIMINAR, carrito_tabla);
    for (int columna : {COL_CANTIDAD, COL_PRECIO, COL_ELIMINAR}) carrito_tabla->setItemDelegateForColumn(columna, editores_);
    // The delegate speaks in table rows, while the page's signals carry cart lines, so each
    // handler translates with linea_de_fila before emitting.
    connect(editores_, &DelegadoEditoresCarrito::cantidad_editada, this,
            [this](int fila, const QString& texto) { emit cantidad_editada(carrito_->linea_de_fila(fila), texto); });
    connect(editores_, &DelegadoEditoresCarrito::precio_editado, this,
            [this](int fila, const QString& texto) { emit precio_editado(carrito_->linea_de_fila(fila), texto); });
    connect(editores_, &DelegadoEditoresCarrito::eliminar, this,
            [this](int fila) { emit solicitar_eliminar_item(carrito_->linea_de_fila(fila)); });
    // Connected after setModel, so the view has already taken in the new rows when their editors
    // are opened.
    connect(carrito_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int primera, int ultima) { al_insertar_filas(primera, ultima); });
    // Changed rows are only noted here; measuring waits for ajustar_filas_carrito, so several
    // changes to one row in a refresh cost a single measurement.
    connect(carrito_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& desde, const QModelIndex& hasta) { marcar_filas(desde.row(), hasta.row()); });
    carrito_tabla->verticalHeader()->setDefaultSectionSize(ALTO_FILA);
    carrito_tabla->verticalHeader()->setMinimumSectionSize(ALTO_FILA);
    auto* cabecera = carrito_tabla->horizontalHeader();
    cabecera->setSectionResizeMode(COL_CODIGO, QHeaderView::ResizeToContents);
    cabecera->setSectionResizeMode(COL_PRODUCTO, QHeaderView::Stretch);
    cabecera->setSectionResizeMode(COL_CANTIDAD, QHeaderView::Fixed);
    cabecera->resizeSection(COL_CANTIDAD, 130);
    cabecera->setSectionResizeMode(COL_PRECIO, QHeaderView::ResizeToContents);
    cabecera->setSectionResizeMode(COL_IMPUESTOS, QHeaderView::ResizeToContents);
    cabecera->setSectionResizeMode(COL_SUBTOTAL, QHeaderView::ResizeToContents);
    cabecera->setSectionResizeMode(COL_ELIMINAR, QHeaderView::Fixed);
    cabecera->resizeSection(COL_ELIMINAR, 40);
    // The tax column starts hidden, in line with the row height set above;
    // establecer_impuestos_por_linea switches the two together.
    carrito_tabla->setColumnHidden(COL_IMPUESTOS, true);
    connect(carrito_tabla, &QAbstractItemView::doubleClicked, this, &VentaView::al_doble_clic);
    capa->addWidget(carrito_tabla, 1);

    // Footer.
    auto* pie = new QHBoxLayout();
    items_ = etiqueta(QStringLiteral("0 ítems"), QStringLiteral("EtiquetaDestacada"), card);
    kg_ = etiqueta(QString(), QStringLiteral("Etiqueta"), card);
    unidades_ = etiqueta(QString(), QStringLiteral("Etiqueta"), card);
    kg_->hide();
    unidades_->hide();
    pie->addWidget(items_);
    pie->addWidget(kg_);
    pie->addWidget(unidades_);
    pie->addStretch(1);
    capa->addLayout(pie);
    return card;
}

QWidget* VentaView::construir_columna_derecha() {
    columna_derecha_ = new QWidget(this);
    columna_derecha_->setFixedWidth(355);
    capa_derecha_ = new QVBoxLayout(columna_derecha_);
    capa_derecha_->setContentsMargins(0, 0, 0, 0);
    capa_derecha_->setSpacing(16);

    // Quick products.
    panel_rapido_ = new QScrollArea(columna_derecha_);
    panel_rapido_->setFrameShape(QFrame::NoFrame);
    panel_rapido_->setWidgetResizable(true);
    panel_rapido_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel_rapido_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Room for two rows of buttons and the 6 pixels of grid spacing between them; further rows are
    // reached by scrolling.
    panel_rapido_->setMinimumHeight(2 * _BotonProductoRapido::ALTO + 6);
    // Only the buttons show: the area and its page take the column's background.
    contenido_rapido_ = new QWidget(panel_rapido_);
    contenido_rapido_->setObjectName(QStringLiteral("ContenidoPanelRapido"));
    panel_rapido_->setStyleSheet(QStringLiteral(
        "QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#ContenidoPanelRapido { background: transparent; }"));
    auto* envoltura = new QVBoxLayout(contenido_rapido_);
    envoltura->setContentsMargins(0, 0, 0, 0);
    grilla_rapida_ = new QGridLayout();
    grilla_rapida_->setContentsMargins(0, 0, 0, 0);
    grilla_rapida_->setSpacing(6);
    envoltura->addLayout(grilla_rapida_);
    // Takes the height left over, so a few buttons stay at the top instead of spreading over the
    // panel.
    envoltura->addStretch(1);
    panel_rapido_->setWidget(contenido_rapido_);
    // Lets the panel be dragged with the left button or a finger to scroll it, which matters
    // because the buttons cover most of its area.
    QScroller::grabGesture(panel_rapido_->viewport(), QScroller::LeftMouseButtonGesture);
    capa_derecha_->addWidget(panel_rapido_, 1);

    // Totals.
    tarjeta_totales_ = tarjeta(columna_derecha_);
    auto* totales = new QVBoxLayout(tarjeta_totales_);
    totales->setContentsMargins(20, 20, 20, 20);
    totales->setSpacing(8);
    promociones_ = new QPushButton(tarjeta_totales_);
    promociones_->setObjectName(QStringLiteral("BotonPromociones"));
    promociones_->hide();
    connect(promociones_, &QPushButton::clicked, this, &VentaView::solicitar_ver_promociones);
    descuento_ = new QPushButton(QString::fromUtf8("\xF0\x9F\x92\xB2 Descuento (F4)"), tarjeta_totales_);
    descuento_->setObjectName(QStringLiteral("BotonDescuento"));
    descuento_->setToolTip(
        QStringLiteral("Descuento manual sobre el total — se recorta al tope de Cliente/Producto/Usuario"));
    connect(descuento_, &QPushButton::clicked, this, &VentaView::solicitar_descuento);
    descuento_linea_ = new QPushButton(QStringLiteral("Descuento de línea (Ctrl+L)"), tarjeta_totales_);
    descuento_linea_->setObjectName(QStringLiteral("BotonDescuento"));
    descuento_linea_->setToolTip(
        QStringLiteral("Descuento (%) solo sobre la línea seleccionada del carrito — con 0 se quita"));
    connect(descuento_linea_, &QPushButton::clicked, this, &VentaView::solicitar_descuento_linea);
    promo_aplicada_ = etiqueta(QString(), QStringLiteral("Etiqueta"), tarjeta_totales_);
    promo_aplicada_->setTextFormat(Qt::PlainText);
    promo_aplicada_->setWordWrap(true);
    promo_aplicada_->setMaximumWidth(320);
    promo_aplicada_->hide();
    // The summary is wrapped rich text, a table built by html_resumen_impuestos, so it uses the
    // label that remembers its heights.
    resumen_impuestos_ = new EtiquetaAjustada(tarjeta_totales_);
    resumen_impuestos_->setObjectName(QStringLiteral("DescripcionModulo"));
    resumen_impuestos_->setTextFormat(Qt::RichText);
    resumen_impuestos_->setWordWrap(true);
    auto* total = new EtiquetaTotal(tarjeta_totales_);
    total->setObjectName(QStringLiteral("MontoTotal"));
    total->setTextFormat(Qt::RichText);
    total->setTextInteractionFlags(Qt::NoTextInteraction);
    total->mostrar(QStringLiteral("$ 0,00"));
    // total_ must go on pointing to an EtiquetaTotal: refrescar_carrito casts it back without a
    // check.
    total_ = total;
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totales->addWidget(promociones_);
    totales->addWidget(descuento_);
    totales->addWidget(descuento_linea_);
    totales->addWidget(promo_aplicada_);
    totales->addWidget(resumen_impuestos_);
    totales->addWidget(etiqueta(QStringLiteral("Total a cobrar"), QStringLiteral("Etiqueta"), tarjeta_totales_));
    totales->addWidget(total_);
    capa_derecha_->addWidget(tarjeta_totales_);

    // Payment buttons.
    auto* fila_pagos = new QHBoxLayout();
    fila_pagos->setSpacing(8);
    efectivo_ = boton_pago(QStringLiteral("Efectivo"), "payments", columna_derecha_);
    tarjeta_ = boton_pago(QStringLiteral("Tarjeta"), "credit_card", columna_derecha_);
    transferencia_ = boton_pago(QStringLiteral("Transf."), "account_balance", columna_derecha_);
    connect(efectivo_, &QPushButton::clicked, this, [this] { emit solicitar_cobro(QStringLiteral("efectivo")); });
    connect(tarjeta_, &QPushButton::clicked, this, [this] { emit solicitar_cobro(QStringLiteral("tarjeta")); });
    connect(transferencia_, &QPushButton::clicked, this,
            [this] { emit solicitar_cobro(QStringLiteral("transferencia")); });
    fila_pagos->addWidget(efectivo_);
    fila_pagos->addWidget(tarjeta_);
    fila_pagos->addWidget(transferencia_);
    capa_derecha_->addLayout(fila_pagos);

    cobrar_ = new QPushButton(QStringLiteral("Cobrar (F12)"), columna_derecha_);
    cobrar_->setObjectName(QStringLiteral("BotonExito"));
    // Sends an empty method, unlike the three buttons above, which each name theirs.
    connect(cobrar_, &QPushButton::clicked, this, [this] { emit solicitar_cobro(QString()); });
    capa_derecha_->addWidget(cobrar_);

    // Must stay the last item of this layout: here and in set_panel_rapido_visible its stretch is
    // set through the index count() - 1. It starts at 0 because the quick panel takes the spare
    // height.
    espaciador_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    capa_derecha_->addSpacerItem(espaciador_);
    capa_derecha_->setStretch(capa_derecha_->count() - 1, 0);
    return columna_derecha_;
}

void VentaView::construir_sugerencias() {
    // The window flags make this child a floating window of its own, so it can reach beyond the
    // page. It neither activates nor takes focus, so the user goes on typing in the search field
    // while it is open.
    sugerencias_ = new QTableWidget(0, 4, this);
    sugerencias_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    sugerencias_->setAttribute(Qt::WA_ShowWithoutActivating);
    sugerencias_->setFocusPolicy(Qt::NoFocus);
    sugerencias_->setHorizontalHeaderLabels(
        {QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Precio"), QStringLiteral("Stock")});
    sugerencias_->verticalHeader()->hide();
    sugerencias_->verticalHeader()->setDefaultSectionSize(28);
    sugerencias_->setAlternatingRowColors(true);
    sugerencias_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sugerencias_->setSelectionMode(QAbstractItemView::SingleSelection);
    sugerencias_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sugerencias_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // A click confirms the row as Enter does in the search field.
    connect(sugerencias_, &QTableWidget::cellClicked, this, [this](int fila, int) { confirmar_sugerencia(fila); });
    sugerencias_->hide();
}

// ---- display operations ----

void VentaView::set_habilitada(bool habilitada) {
    // Disabling also closes the suggestions, since one left open could still be clicked and
    // confirm a product. The cart table itself is not disabled here.
    habilitada_ = habilitada;
    busqueda_input->setEnabled(habilitada);
    cobrar_->setEnabled(habilitada);
    pestanas_->setEnabled(habilitada);
    panel_rapido_->setEnabled(habilitada);
    if (habilitada) {
        aviso_->hide();
    } else {
        aviso_->setText(QString::fromUtf8(AVISO_SIN_CAJA));
        aviso_->show();
        ocultar_sugerencias();
    }
}

// Stores the flags and sets the price column's width; the cells follow at the next
// refrescar_carrito, through aplicar_permisos_celdas. An editable price has a fixed width, and
// ajustar_columnas then leaves that column alone.
void VentaView::establecer_permisos_edicion(bool cantidad, bool precio) {
    editar_cantidad_ = cantidad;
    editar_precio_ = precio;
    auto* cabecera = carrito_tabla->horizontalHeader();
    if (precio) {
        cabecera->setSectionResizeMode(COL_PRECIO, QHeaderView::Fixed);
        cabecera->resizeSection(COL_PRECIO, ANCHO_PRECIO_EDITABLE);
    } else {
        cabecera->setSectionResizeMode(COL_PRECIO, QHeaderView::ResizeToContents);
    }
}

void VentaView::permitir_editar_productos(bool permitir) { editar_producto_->setVisible(permitir); }

void VentaView::establecer_impuestos_por_linea(bool mostrar) {
    mostrar_impuestos_ = mostrar;
    carrito_tabla->setColumnHidden(COL_IMPUESTOS, !mostrar);
    const int alto = mostrar ? ALTO_FILA_IMPUESTOS : ALTO_FILA;
    // The minimum keeps resizeRowToContents from making a row lower than the chosen mode needs;
    // the default applies to rows that have not been fitted.
    carrito_tabla->verticalHeader()->setMinimumSectionSize(alto);
    carrito_tabla->verticalHeader()->setDefaultSectionSize(alto);
}

void VentaView::refrescar_pestanas(const QStringList& etiquetas, int indice_activo) {
    // Removing, adding and selecting tabs would each emit currentChanged and look like a choice of
    // the user, so the bar stays silent until the method returns.
    const QSignalBlocker bloqueo(pestanas_);
    // The same labels again: the tabs there already stand.
    bool iguales = pestanas_->count() == etiquetas.size();
    for (int t = 0; iguales && t < pestanas_->count(); ++t) iguales = pestanas_->tabText(t) == etiquetas[t];
    if (iguales) {
        const bool valido = indice_activo >= 0 && indice_activo < pestanas_->count();
        // An index out of range falls back to the first tab, or to -1 when there are none.
        pestanas_->setCurrentIndex(valido ? indice_activo : (pestanas_->count() > 0 ? 0 : -1));
        return;
    }
    while (pestanas_->count() > 0) pestanas_->removeTab(pestanas_->count() - 1);
    for (const QString& texto : etiquetas) {
        const int i = pestanas_->addTab(texto);
        auto* cerrar = new QPushButton(pestanas_);
        cerrar->setObjectName(QStringLiteral("BotonCerrarPestana"));
        cerrar->setFixedSize(20, 20);
        cerrar->setIcon(icon("close", 14, QStringLiteral("#94a3b8")));
        cerrar->setIconSize(QSize(14, 14));
        cerrar->setToolTip(QStringLiteral("Cerrar venta"));
        // The tab is looked up by its button at the moment of the click, because an index captured
        // here would go stale: once tab 0 of three is closed, the former tab 2 is at 1. The
        // handler returns right after emitting, since a listener may rebuild the tabs.
        connect(cerrar, &QPushButton::clicked, this, [this, cerrar] {
            for (int t = 0; t < pestanas_->count(); ++t) {
                if (pestanas_->tabButton(t, QTabBar::RightSide) == cerrar) {
                    emit solicitar_cerrar_pestana(t);
                    return;
                }
            }
        });
        pestanas_->setTabButton(i, QTabBar::RightSide, cerrar);
    }
    // The tabs are new, so the active one has to be set again; an index out of range leaves the
    // one the bar picked itself.
    if (indice_activo >= 0 && indice_activo < pestanas_->count()) pestanas_->setCurrentIndex(indice_activo);
}

void VentaView::mostrar_cliente(const QString& nombre, const std::optional<QString>& documento) {
    cliente_->setText(nombre);
    documento_->setText(documento.value_or(QString()));
    // A missing document and an empty one both hide the label, so no blank line stays under the
    // name.
    documento_->setVisible(documento.has_value() && !documento->isEmpty());
}

void VentaView::establecer_promociones(int cantidad_aplicables, const std::optional<QString>& texto_aplicada) {
    promociones_->setText(QString::fromUtf8("\xF0\x9F\x8F\xB7\xEF\xB8\x8F Promociones (%1)").arg(cantidad_aplicables));
    // With no applicable promotion the button goes away altogether; the text of the applied one is
    // shown or hidden on its own.
    promociones_->setVisible(cantidad_aplicables > 0);
    const QString texto = texto_aplicada.value_or(QString());
    promo_aplicada_->setText(texto);
    promo_aplicada_->setVisible(!texto.isEmpty());
    tarjeta_totales_->update();
}

void VentaView::limpiar_busqueda() {
    // clear() does not emit textEdited, so no search follows and the list closed below does not
    // come back.
    busqueda_input->clear();
    busqueda_input->setFocus();
    ocultar_sugerencias();
}

// ---- cart ----

void VentaView::refrescar_carrito(const std::vector<LineaCarritoVista>& items, const QString& total,
                                  const QString& total_kg, const QString& total_unidades,
                                  const std::vector<QStringList>& promos) {
    // The display flags take effect here; the price editors come and go with their flag.
    aplicar_permisos_celdas();
    // The order matters. The flags were settled first because rows inserted here open their
    // editors according to them; this call emits the signals that queue rows, and the next one
    // measures what was queued.
    carrito_->actualizar(items, promos);
    ajustar_filas_carrito();
    ajustar_columnas();

    static_cast<EtiquetaTotal*>(total_)->mostrar(total);
    tarjeta_totales_->update();

    // Counts cart lines, not table rows, which need not be the same number.
    const int lineas = carrito_->lineas();
    items_->setText(lineas == 1 ? QStringLiteral("1 ítem") : QStringLiteral("%1 ítems").arg(lineas));
    kg_->setText(QStringLiteral(" · %1 kg").arg(total_kg));
    kg_->setVisible(positivo(total_kg));
    unidades_->setText(QStringLiteral(" · %1 un.").arg(total_unidades));
    unidades_->setVisible(positivo(total_unidades));
}

void VentaView::aplicar_permisos_celdas() {
    // Compared before anything is stored, so the walk over the rows happens only when the price
    // permission has really changed.
    const bool precio_cambia = precio_editable_en_celdas_ != editar_precio_;
    editores_->establecer_cantidad_editable(editar_cantidad_);
    carrito_->fijar_permisos(editar_cantidad_, editar_precio_);
    if (!precio_cambia) return;
    // From here on, rows inserted later open a price editor or not by this flag, while the loop
    // brings the rows already present into line.
    precio_editable_en_celdas_ = editar_precio_;
    for (int fila = 0; fila < carrito_->rowCount(); ++fila) {
        const QModelIndex celda = carrito_->index(fila, COL_PRECIO);
        if (editar_precio_) {
            carrito_tabla->openPersistentEditor(celda);
        } else {
            carrito_tabla->closePersistentEditor(celda);
        }
    }
}

void VentaView::abrir_editores(int fila) {
    // Persistent editors stay open in their cells, so the controls are there without a click. The
    // quantity cell gets one even when it may not be edited; the delegate was told about that
    // separately.
    carrito_tabla->openPersistentEditor(carrito_->index(fila, COL_CANTIDAD));
    if (precio_editable_en_celdas_) carrito_tabla->openPersistentEditor(carrito_->index(fila, COL_PRECIO));
    carrito_tabla->openPersistentEditor(carrito_->index(fila, COL_ELIMINAR));
}

void VentaView::al_insertar_filas(int primera, int ultima) {
    // Editors are opened before the rows are queued, so a row is measured with its controls in
    // place.
    for (int fila = primera; fila <= ultima; ++fila) abrir_editores(fila);
    marcar_filas(primera, ultima);
}

void VentaView::marcar_filas(int primera, int ultima) {
    // Persistent indexes follow their rows when others are inserted or removed before the
    // measuring, and turn invalid when their own row goes.
    for (int fila = primera; fila <= ultima; ++fila) filas_por_ajustar_.emplace_back(carrito_->index(fila, 0));
}

void VentaView::ajustar_filas_carrito() {
    std::vector<QPersistentModelIndex> filas;
    // Takes the queue and leaves an empty one behind, so a row marked while these are being
    // measured waits for the next pass and does not disturb the loop.
    filas.swap(filas_por_ajustar_);
    if (filas.empty()) return;
    // Rows are measured at the widths their columns take for the new contents (texts wrap): the
    // header's own pass over its resize modes, which it would otherwise run at the next layout.
    QMetaObject::invokeMethod(carrito_tabla->horizontalHeader(), "resizeSections", Qt::DirectConnection);
    int ultima = -1;
    // Sorting puts repeated rows side by side, so comparing with the last one is enough: marks 4,
    // 1, 4 become 1, 4, 4 and rows 1 and 4 are each measured once. Removed rows have row -1, sort
    // first and are skipped.
    std::sort(filas.begin(), filas.end(),
              [](const QPersistentModelIndex& a, const QPersistentModelIndex& b) { return a.row() < b.row(); });
    for (const QPersistentModelIndex& f : filas) {
        if (!f.isValid() || f.row() == ultima) continue;
        ultima = f.row();
        carrito_tabla->resizeRowToContents(ultima);
    }
}

void VentaView::ajustar_columnas() {
    auto* cabecera = carrito_tabla->horizontalHeader();
    // Fits a column to its contents up to a limit. With a limit of 150, contents asking for 180
    // make the column Interactive at 150, and contents asking for 120 give it back to
    // ResizeToContents. The Interactive mode is needed because the header would undo a width set
    // by hand on a column that fits itself.
    const auto tope = [this, cabecera](int columna, int maximo) {
        int pedido = cabecera->sectionSizeHint(columna);
        QStyleOptionViewItem opcion;
        opcion.initFrom(carrito_tabla);
        opcion.features |= QStyleOptionViewItem::HasDisplay;
        // In an empty cart this index is invalid, but then the loop does not run and the header's
        // own width decides.
        auto* delegado = carrito_tabla->itemDelegateForIndex(carrito_tabla->model()->index(0, columna));
        for (int fila = 0; fila < carrito_->rowCount(); ++fila) {
            const QModelIndex indice = carrito_tabla->model()->index(fila, columna);
            // The extra pixel is for the grid line, which the delegate's hint does not include.
            pedido = std::max(pedido, delegado->sizeHint(opcion, indice).width() + (carrito_tabla->showGrid() ? 1 : 0));
        }
        // A mode set again would fit every column once more at the next pass of the loop.
        if (pedido > maximo) {
            if (cabecera->sectionResizeMode(columna) != QHeaderView::Interactive)
                cabecera->setSectionResizeMode(columna, QHeaderView::Interactive);
            cabecera->resizeSection(columna, maximo);
        } else if (cabecera->sectionResizeMode(columna) != QHeaderView::ResizeToContents) {
            cabecera->setSectionResizeMode(columna, QHeaderView::ResizeToContents);
        }
    };
    tope(COL_CODIGO, TOPE_CODIGO);
    tope(COL_SUBTOTAL, TOPE_SUBTOTAL);
    // While prices are editable their column keeps the fixed width from
    // establecer_permisos_edicion, so no limit is worked out for it.
    if (!editar_precio_) tope(COL_PRECIO, TOPE_PRECIO);
}

void VentaView::mostrar_resumen_impuestos(const QString& resumen) {
    resumen_impuestos_->setText(html_resumen_impuestos(resumen));
}

void VentaView::mostrar_impuestos_linea(int indice, const QString& neto, const QString& iva) {
    carrito_->fijar_impuestos(indice, neto, iva);
}

int VentaView::indice_item_seleccionado() const {
    const QModelIndex actual = carrito_tabla->currentIndex();
    // Returns -1 both when no cell is current and when the current row lies beyond the cart lines;
    // callers must test for it before using the index.
    if (!actual.isValid() || actual.row() >= carrito_->lineas()) return -1;
    return carrito_->linea_de_fila(actual.row());
}

void VentaView::al_doble_clic(const QModelIndex& indice) {
    // Only the subtotal column reacts, and only with the permission to edit quantities; a row
    // beyond the cart lines has no subtotal to edit.
    if (!indice.isValid() || indice.column() != COL_SUBTOTAL || !editar_cantidad_ || indice.row() >= carrito_->lineas())
        return;
    emit solicitar_editar_subtotal(carrito_->linea_de_fila(indice.row()));
}

// ---- suggestions ----

void VentaView::mostrar_sugerencias(const std::vector<Producto>& candidatos) {
    // Keeps copies of the first MAX_SUGERENCIAS candidates at most, in the order given. Row r of
    // the list is sugeridos_[r], and confirming or editing relies on that.
    sugeridos_.assign(candidatos.begin(),
                      candidatos.begin() + std::min<ptrdiff_t>(MAX_SUGERENCIAS, static_cast<ptrdiff_t>(candidatos.size())));
    // The rows' cells are kept from one list to the next: only their texts change.
    const int filas = static_cast<int>(sugeridos_.size());
    sugerencias_->setRowCount(filas);
    for (int fila = 0; fila < filas; ++fila) {
        const Producto& p = sugeridos_[static_cast<size_t>(fila)];
        // The stock without trailing zeros: "30.000" would read as thirty thousand.
        const QString textos[] = {QString::fromStdString(p.codigo_interno), QString::fromStdString(p.nombre),
                                  QString::fromStdString(p.precio_venta.to_string()),
                                  QString::fromStdString(texto_cantidad(p.stock_actual))};
        for (int columna = 0; columna < 4; ++columna) {
            QTableWidgetItem* celda = sugerencias_->item(fila, columna);
            // A cell exists already unless the list has grown past its earlier length; the
            // alignment is set once, at creation, for price and stock.
            if (!celda) {
                celda = celda_fija(QString());
                if (columna >= 2) celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                sugerencias_->setItem(fila, columna, celda);
            }
            // Setting an equal text would still announce a change and repaint the cell, so it is
            // skipped.
            if (celda->text() != textos[columna]) celda->setText(textos[columna]);
        }
    }
    if (sugeridos_.empty()) {
        sugerencias_->hide();
    } else {
        // Fitted before ubicar_sugerencias, which adds up these three widths.
        for (int c : {0, 2, 3}) sugerencias_->resizeColumnToContents(c);
        // The first row is chosen in advance, so Enter confirms it without any arrow key. The list
        // is then placed before it is shown and does not appear at its former position.
        sugerencias_->selectRow(0);
        ubicar_sugerencias();
        sugerencias_->show();
        sugerencias_->raise();
    }
    editar_producto_->setEnabled(!sugeridos_.empty());
}

void VentaView::ocultar_sugerencias() {
    // The rows and sugeridos_ are emptied together, so no index of the old list remains usable.
    // This runs on Escape, on losing the focus, on clearing the search and when the page is
    // disabled.
    sugerencias_->hide();
    sugerencias_->setRowCount(0);
    sugeridos_.clear();
    editar_producto_->setEnabled(false);
}

void VentaView::ubicar_sugerencias() {
    const int filas = std::min(sugerencias_->rowCount(), FILAS_SUGERENCIAS_VISIBLES);
    // Counts 30 pixels a row, a little over the default section of 28, plus 4 to spare: 3 rows
    // under a header of 25 give 25 + 90 + 4 = 119. Rows beyond the visible limit are reached by
    // scrolling.
    const int alto = sugerencias_->horizontalHeader()->height() + 30 * filas + 4;
    const int columnas = sugerencias_->columnWidth(0) + sugerencias_->columnWidth(2) + sugerencias_->columnWidth(3);
    // Leaves at least 200 pixels for the name column: with the others adding up to 220 the list
    // needs 420, so under a field 600 wide it takes 600.
    const int ancho = std::max(busqueda_input->width(), columnas + 200);
    // Global coordinates, because the list is a window of its own and not placed inside the page.
    sugerencias_->move(busqueda_input->mapToGlobal(QPoint(0, busqueda_input->height())));
    sugerencias_->resize(ancho, alto);
}

void VentaView::confirmar_sugerencia(int fila) {
    if (fila < 0 || fila >= static_cast<int>(sugeridos_.size())) return;
    // A copy, not a reference: a listener may call limpiar_busqueda, which empties sugeridos_
    // while the signal is still being handled.
    const Producto producto = sugeridos_[static_cast<size_t>(fila)];
    emit producto_confirmado(busqueda_input->text(), producto);
}

void VentaView::editar_sugerencia() {
    // Ctrl+E arrives here without the button, so its hidden state is checked as the permission.
    // isHidden() is true only when the button itself was hidden, not when the page merely is not
    // on screen.
    if (editar_producto_->isHidden()) return;
    const int fila = sugerencias_->currentRow();
    if (!sugerencias_->isVisible() || fila < 0 || fila >= static_cast<int>(sugeridos_.size())) return;
    const Producto producto = sugeridos_[static_cast<size_t>(fila)];
    emit solicitar_editar_producto(producto);
}

// Picks out the events that depend on the list being current. Ordinary typing gives false, so a
// fast run of keys does not force pending work after each letter.
bool VentaView::actua_sobre_sugerencias(QEvent* evento) const {
    switch (evento->type()) {
        case QEvent::FocusOut:
            return true;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            const auto* tecla = static_cast<QKeyEvent*>(evento);
            switch (tecla->key()) {
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Escape:
                    return true;
                case Qt::Key_E:
                    return tecla->modifiers() == Qt::ControlModifier;
                default:
                    return false;
            }
        }
        default:
            return false;
    }
}

bool VentaView::filtrar_tecla_busqueda(QKeyEvent* tecla, bool es_override) {
    const bool lista = sugerencias_->isVisible();
    const int clave = tecla->key();
    const bool ctrl_e = clave == Qt::Key_E && tecla->modifiers() == Qt::ControlModifier;
    // Accepting a ShortcutOverride tells Qt to deliver the key to the field as a KeyPress instead
    // of firing a shortcut bound to it. Escape is claimed only when there is a list or text to
    // clear, and Ctrl+E only with a list, so otherwise both still work elsewhere.
    if (es_override) {
        if ((clave == Qt::Key_Escape && (lista || !busqueda_input->text().isEmpty())) || (ctrl_e && lista)) {
            tecla->accept();
            return true;
        }
        return false;
    }
    if ((clave == Qt::Key_Down || clave == Qt::Key_Up) && lista) {
        // A visible list has at least one row, since mostrar_sugerencias and ocultar_sugerencias
        // hide an empty one, so the remainder below never divides by zero.
        const int n = sugerencias_->rowCount();
        const int actual = sugerencias_->currentRow();
        // Wraps at both ends: with 5 rows, Down goes from 4 to 0 and Up goes from 0 to 4. With no
        // current row (-1), Down gives 0 and Up gives 4.
        const int nueva = clave == Qt::Key_Down ? (actual + 1) % n : (actual <= 0 ? n - 1 : actual - 1);
        sugerencias_->selectRow(nueva);
        return true;
    }
    if (ctrl_e && lista) {
        editar_sugerencia();
        return true;
    }
    if (clave == Qt::Key_Return || clave == Qt::Key_Enter) {
        const int fila = sugerencias_->currentRow();
        if (lista && fila >= 0 && fila < static_cast<int>(sugeridos_.size())) {
            confirmar_sugerencia(fila);
        } else {
            // Without a usable suggestion the trimmed text goes out as a direct search, even when
            // it is empty.
            emit buscar_producto(busqueda_input->text().trimmed());
        }
        // Enter stops here in both cases, so neither the field nor a parent widget acts on it a
        // second time.
        return true;
    }
    // One press closes the list and empties the text. With nothing to clear the key passes on to
    // the usual handling.
    if (clave == Qt::Key_Escape && (lista || !busqueda_input->text().isEmpty())) {
        ocultar_sugerencias();
        busqueda_input->clear();
        return true;
    }
    return false;
}

bool VentaView::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == busqueda_input) {
        if (actua_sobre_sugerencias(evento)) {
            // What was queued on the field after the keys typed so far (the suggestions of a
            // burst of keys) is done first: the key or the focus change acts on a current list.
            QCoreApplication::sendPostedEvents(busqueda_input, QEvent::MetaCall);
        }
        switch (evento->type()) {
            case QEvent::ShortcutOverride:
                return filtrar_tecla_busqueda(static_cast<QKeyEvent*>(evento), true);
            case QEvent::KeyPress:
                return filtrar_tecla_busqueda(static_cast<QKeyEvent*>(evento), false);
            case QEvent::FocusOut:
                // Does not return true: the field must still receive its FocusOut to drop its
                // cursor and focus look.
                ocultar_sugerencias();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

// ---- quick panel ----

void VentaView::establecer_productos_rapidos(const std::vector<Producto>& productos) {
    const size_t n = std::min<size_t>(MAX_PRODUCTOS_RAPIDOS, productos.size());
    // The same products showing the same names and prices (the usual case after a sale): the
    // buttons stand; each only takes the product's fresh record.
    const std::vector<_BotonProductoRapido*> actuales = botones_rapidos();
    bool iguales = actuales.size() == n;
    for (size_t i = 0; iguales && i < n; ++i) {
        const Producto& antes = actuales[i]->producto();
        iguales = antes.id == productos[i].id && antes.nombre == productos[i].nombre &&
                  antes.precio_venta == productos[i].precio_venta;
    }
    if (iguales) {
        // The price and name are equal, but other data such as the stock may differ, and the click
        // signal sends the button's record.
        for (size_t i = 0; i < n; ++i) actuales[i]->cambiar_producto(productos[i]);
        return;
    }
    for (_BotonProductoRapido* b : actuales) {
        // Buttons are matched with products by position, so on any difference all of them are
        // replaced.
        grilla_rapida_->removeWidget(b);
        delete b;
    }
    QFont fuente = font();
    fuente.setPixelSize(8);
    for (size_t i = 0; i < n; ++i) {
        auto* boton = new _BotonProductoRapido(productos[i], contenido_rapido_);
        boton->setFont(fuente);
        // Called after setFont, so that the label is fitted with the font it will be drawn in.
        boton->ajustar_etiqueta();
        connect(boton, &QPushButton::clicked, this,
                [this, boton] { emit producto_rapido_seleccionado(boton->producto()); });
        // Three buttons a row: product 4 goes to row 4 / 3 = 1, column 4 % 3 = 1.
        grilla_rapida_->addWidget(boton, static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
}

std::vector<_BotonProductoRapido*> VentaView::botones_rapidos() const {
    std::vector<_BotonProductoRapido*> r;
    // Reads the buttons back from the grid in the order they were added, which is the products'
    // order, so no separate list has to be kept in step.
    for (int i = 0; i < grilla_rapida_->count(); ++i) {
        if (auto* b = qobject_cast<_BotonProductoRapido*>(grilla_rapida_->itemAt(i)->widget())) r.push_back(b);
    }
    return r;
}

void VentaView::set_panel_rapido_visible(bool visible) {
    panel_rapido_->setVisible(visible);
    // The spare height belongs to either the panel or the spacer at the end. With the panel shown,
    // the totals and payment buttons sit at the bottom; with it hidden, they move up and the space
    // stays below them.
    capa_derecha_->setStretch(capa_derecha_->indexOf(panel_rapido_), visible ? 1 : 0);
    capa_derecha_->setStretch(capa_derecha_->count() - 1, visible ? 0 : 1);
}

// ---- page events ----

void VentaView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Typing can start as soon as the page appears; a disabled field could not take the focus.
    if (busqueda_input->isEnabled()) busqueda_input->setFocus();
}

void VentaView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The limited columns are settled again at the new size, and the product column stretches over
    // what they leave.
    ajustar_columnas();
    tarjeta_totales_->update();
}

}  // namespace varnel
