/*
 * Feeds an order's lines to a table view and draws its special cells: rich product text,
 * fixed-width figures, small buttons and a quantity stepper. actualizar receives the whole order,
 * prepares each line's HTML and line count, and announces only the rows that changed, so selection
 * and open editors survive a refresh. Lines are stored in order of position while the newest is
 * shown on top, so code crossing between the two goes through linea_de_fila and fila_de_linea. The
 * delegates do not change the model; clicks and quantity edits leave as signals carrying a view
 * row.
 */
#include "ui/views/mesas/carrito_comanda_modelo.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include "ui/resources/iconos.h"
#include "ui/resources/tema.h"
#include "ui/views/mesas/estilo_mesas.h"
#include "ui/views/ventas/celdas_carrito.h"

namespace varnel {

namespace {

// alto_texto and the product paint both use these margins. If one of them used others, the text
// would wrap at a different width than the one measured and could be cut off.
constexpr int MARGEN_X = 4;
constexpr int MARGEN_Y = 2;
constexpr int LADO_BOTON = 24;
constexpr int LADO_ICONO = 18;
constexpr const char* GRIS_HORA = "#64748b";

// Indexed by column number, so the order must follow the COL_ constants.
const char* const TITULOS[CarritoComandaModelo::COLUMNAS] = {"Producto", "Cant.", "P. Unit.", "Subtotal",
                                                             "Hora",     "F6",    "F4",       "\u21C4"};

QString linea_chica(const QString& texto, const char* color, bool seminegrita) {
    // The three values go in with one arg call, which replaces them in a single pass: a note that
    // contains "%1" is printed as typed. Escaping keeps "<" in a user's text from being read as a
    // tag.
    return QStringLiteral("<span style=\"color:%1; font-size:11px;%2\">%3</span>")
        .arg(QString::fromLatin1(color), seminegrita ? QStringLiteral(" font-weight:600;") : QString(),
             texto.toHtmlEscaped());
}

template <typename T>
T entrada(const std::vector<T>& lista, std::size_t i) {
    // A list shorter than the order is accepted: lines past its end get an empty value, that is,
    // no promotions or no menu mark.
    return i < lista.size() ? lista[i] : T{};
}

}  // namespace

// The fonts are built once, since data() is asked for them on every paint of a cell.
CarritoComandaModelo::CarritoComandaModelo(QObject* parent)
    : QAbstractTableModel(parent), mono11_(_fuente_mono(11)), mono12_(_fuente_mono(12)),
      mono15_negrita_(_fuente_mono(15, true)) {}

QString CarritoComandaModelo::texto_producto(const LineaComandaVista& linea, const QStringList& promociones,
                                             const QString& marca) {
    // The name comes first at normal size, then the small lines: menu mark, promotions, origin and
    // note. lineas_producto has to count exactly the parts added here.
    QStringList partes{linea.nombre.toHtmlEscaped()};
    if (!marca.isEmpty()) partes << linea_chica(QStringLiteral("\U0001F37D ") + marca, "#c2410c", true);
    for (const QString& p : promociones) partes << linea_chica(texto_promo_item(p), COLOR_PROMO_ITEM, true);
    if (!linea.origen.isEmpty()) partes << linea_chica(QStringLiteral("↩ de ") + linea.origen, "#2563eb", true);
    if (!linea.nota.isEmpty()) partes << linea_chica(linea.nota, "#94a3b8", false);
    return partes.join(QStringLiteral("<br>"));
}

int CarritoComandaModelo::lineas_producto(const LineaComandaVista& linea, const QStringList& promociones,
                                          const QString& marca) {
    // A line with a menu mark, two promotions and a note but no origin counts 1 + 1 + 2 + 0 + 1 =
    // 5.
    return 1 + (marca.isEmpty() ? 0 : 1) + static_cast<int>(promociones.size()) + (linea.origen.isEmpty() ? 0 : 1) +
           (linea.nota.isEmpty() ? 0 : 1);
}

void CarritoComandaModelo::actualizar(const std::vector<LineaComandaVista>& lineas,
                                      const std::vector<QStringList>& promociones,
                                      const std::vector<QString>& marcas_menu) {
    std::vector<Fila> nuevas;
    nuevas.reserve(lineas.size());
    for (std::size_t i = 0; i < lineas.size(); ++i) {
        const QStringList promos = entrada(promociones, i);
        const QString marca = entrada(marcas_menu, i);
        // Text and count are worked out here once per refresh, so data() only has to read them.
        nuevas.push_back({lineas[i], texto_producto(lineas[i], promos, marca), lineas_producto(lineas[i], promos, marca)});
    }
    const int antes = this->lineas();
    const int despues = static_cast<int>(nuevas.size());
    // Rows come and go at the top, where the newest lines are; the rows below keep their lines'
    // positions and are announced only when their content changed.
    if (despues > antes) {
        // Growing from 3 lines to 5 announces rows 0 and 1 and appends positions 3 and 4 at the
        // end of the vector. The vector must change between the begin and end calls, as Qt updates
        // its persistent indexes around them.
        beginInsertRows(QModelIndex(), 0, despues - antes - 1);
        lineas_.insert(lineas_.end(), nuevas.begin() + antes, nuevas.end());
        endInsertRows();
    } else if (despues < antes) {
        // Shrinking always drops the top rows, whichever line was really removed. Going from A, B,
        // C to A, C removes the top row, and the loop below then finds C in place of B at position
        // 1 and announces it.
        beginRemoveRows(QModelIndex(), 0, antes - despues - 1);
        lineas_.resize(static_cast<std::size_t>(despues));
        endRemoveRows();
    }
    // Only positions present both before and after are compared; lines just appended are already
    // up to date.
    for (int p = 0; p < std::min(antes, despues); ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (lineas_[i] == nuevas[i]) continue;
        lineas_[i] = nuevas[i];
        const int fila = fila_de_linea(p);
        emit dataChanged(index(fila, 0), index(fila, COLUMNAS - 1));
    }
}

// A table has no child rows, so a valid parent answers 0, as Qt expects of flat models.
int CarritoComandaModelo::rowCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : lineas(); }

int CarritoComandaModelo::columnCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : COLUMNAS; }

QVariant CarritoComandaModelo::data(const QModelIndex& indice, int rol) const {
    // The row is checked before it is turned into a position, which indexes the vector without a
    // bounds check.
    if (!indice.isValid() || indice.row() >= lineas()) return {};
    const Fila& f = lineas_[static_cast<std::size_t>(linea_de_fila(indice.row()))];
    const LineaComandaVista& l = f.linea;
    switch (indice.column()) {
        case COL_PRODUCTO:
            if (rol == Qt::DisplayRole) return f.producto;
            if (rol == ROL_LINEAS) return f.lineas_producto;
            break;
        case COL_CANTIDAD:
            // The same text serves both roles: the display one for measuring, the edit one to load
            // the stepper.
            if (rol == Qt::DisplayRole || rol == Qt::EditRole) return l.cantidad;
            break;
        case COL_PRECIO:
        case COL_SUBTOTAL:
            if (rol == Qt::DisplayRole) return indice.column() == COL_PRECIO ? l.precio_unitario : l.subtotal;
            if (rol == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            if (rol == Qt::FontRole) return indice.column() == COL_PRECIO ? mono12_ : mono15_negrita_;
            break;
        case COL_HORA:
            if (rol == Qt::DisplayRole) return l.hora;
            if (rol == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
            if (rol == Qt::FontRole) return mono11_;
            if (rol == Qt::ForegroundRole) return QColor(color_segun_modo(QString::fromLatin1(GRIS_HORA)));
            if (rol == Qt::ToolTipRole) return QStringLiteral("Hora en que se cargó este ítem");
            break;
        case COL_NOTA:
            if (rol == Qt::DecorationRole) return icon("edit", LADO_ICONO, QStringLiteral("#475569"));
            if (rol == Qt::ToolTipRole) {
                return l.nota.isEmpty() ? QStringLiteral("Nota del ítem (F6)")
                                        : ayuda_sin_formato(QStringLiteral("Nota del ítem (F6): ") + l.nota);
            }
            break;
        case COL_QUITAR:
            if (rol == Qt::DecorationRole) return icon("delete", LADO_ICONO, QStringLiteral("#dc2626"));
            if (rol == Qt::ToolTipRole) return QStringLiteral("Quitar esta línea (F4)");
            break;
        case COL_TRASLADAR:
            // Given as text and without a decoration, so the button delegate takes its text branch
            // for this column.
            if (rol == Qt::DisplayRole) return QStringLiteral("\u21C4");
            if (rol == Qt::ToolTipRole) return QStringLiteral("Trasladar este ítem a otra mesa");
            break;
        default:
            break;
    }
    return {};
}

QVariant CarritoComandaModelo::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion != Qt::Horizontal || rol != Qt::DisplayRole || seccion < 0 || seccion >= COLUMNAS) return {};
    return QString::fromUtf8(TITULOS[seccion]);
}

Qt::ItemFlags CarritoComandaModelo::flags(const QModelIndex& indice) const {
    if (!indice.isValid()) return Qt::NoItemFlags;
    // Without ItemIsEditable, the view's edit triggers do not open an editor on any cell.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- product cell ----

int _DelegadoTextoRico::alto_texto(const QString& html, const QFont& fuente, int ancho) {
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(fuente);
    doc.setHtml(html);
    // For a 200 pixel column the text wraps at 192; a height of 30.2 is rounded up to 31 and
    // becomes 35 with the margins. The minimum of 1 matters because QTextDocument takes a negative
    // width as no wrapping at all.
    doc.setTextWidth(std::max(1, ancho - 2 * MARGEN_X));
    return static_cast<int>(std::ceil(doc.size().height())) + 2 * MARGEN_Y;
}

void _DelegadoTextoRico::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString html = opt.text;
    // With the text removed, the style draws only the background, the selection and the focus;
    // otherwise the raw HTML would show beneath the formatted text.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* estilo = widget ? widget->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(opt.font);
    doc.setHtml(html);
    const QRect zona = opt.rect.adjusted(MARGEN_X, MARGEN_Y, -MARGEN_X, -MARGEN_Y);
    doc.setTextWidth(std::max(1, zona.width()));
    const int alto = static_cast<int>(std::ceil(doc.size().height()));
    // Centres the text when it fits: 30 pixels in a zone of 40 start 5 down. Taller text starts at
    // the top and loses its end, so the product name stays visible.
    const int y = zona.top() + std::max(0, (zona.height() - alto) / 2);

    QAbstractTextDocumentLayout::PaintContext contexto;
    const bool seleccionada = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup grupo = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    // Applies to text without a colour of its own, such as the product name. The small lines keep
    // the colours set in their spans even when the row is selected.
    contexto.palette.setColor(QPalette::Text,
                              opt.palette.color(grupo, seleccionada ? QPalette::HighlightedText : QPalette::Text));
    // In the document's own coordinates, so the same rectangle can clip the painter once it has
    // been translated.
    contexto.clip = QRectF(0, 0, zona.width(), zona.height());
    painter->save();
    painter->translate(zona.left(), y);
    painter->setClipRect(contexto.clip);
    doc.documentLayout()->draw(painter, contexto);
    painter->restore();
}

// ---- one-line cells ----

QSize _DelegadoTextoFijo::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant fuente = index.data(Qt::FontRole);
    // Measured with the model's font, since the figures may be larger than the view's font: an
    // advance of 50 pixels asks for 66. The base hint stays as the minimum.
    const QFontMetrics metricas(fuente.isValid() ? fuente.value<QFont>() : option.font);
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    return {std::max(base.width(), metricas.horizontalAdvance(index.data().toString()) + 16),
            std::max(base.height(), metricas.height() + 4)};
}

// ---- cell buttons ----

QRect _DelegadoBotonCelda::zona_boton(const QRect& celda) {
    // QRect::center rounds down for even sizes, and the 1 makes up for it. A cell 40 wide starting
    // at 0 has its centre at 19, so the button covers 8 to 31 and leaves 8 pixels on each side.
    // Painting and clicks share this rectangle, so the area that reacts is the one drawn.
    return {celda.center().x() - LADO_BOTON / 2 + 1, celda.center().y() - LADO_BOTON / 2 + 1, LADO_BOTON, LADO_BOTON};
}

void _DelegadoBotonCelda::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString texto = opt.text;
    const QIcon icono = opt.icon;
    // Text, icon and decoration flag are taken out so that the style paints only the cell's
    // background; the content is drawn again inside the button.
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = opt.widget;
    QStyle* estilo = widget ? widget->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool habilitada = opt.state & QStyle::State_Enabled;
    const QRect boton = zona_boton(opt.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath forma;
    // The half-pixel inset centres the one-pixel border on the pixel grid, which keeps it sharp
    // under antialiasing.
    forma.addRoundedRect(QRectF(boton).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter->fillPath(forma, QColor(fondo_segun_modo(QStringLiteral("#f8fafc"))));
    painter->setPen(QColor(color_segun_modo(QStringLiteral("#cbd5e1"))));
    painter->drawPath(forma);
    // The note and remove columns bring an icon; the transfer column has none and draws its arrow
    // as text.
    if (!icono.isNull()) {
        icono.paint(painter, boton, Qt::AlignCenter, habilitada ? QIcon::Normal : QIcon::Disabled);
    } else {
        painter->setPen(opt.palette.color(habilitada ? QPalette::Normal : QPalette::Disabled, QPalette::Text));
        painter->drawText(boton, Qt::AlignCenter, texto);
    }
    painter->restore();
}

bool _DelegadoBotonCelda::editorEvent(QEvent* evento, QAbstractItemModel* modelo, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (evento->type() == QEvent::MouseButtonRelease) {
        auto* raton = static_cast<QMouseEvent*>(evento);
        // Only a left-button release inside the drawn button counts. It is consumed here, while a
        // release elsewhere in the cell gets the default handling.
        if (raton->button() == Qt::LeftButton && zona_boton(option.rect).contains(raton->position().toPoint())) {
            // This is the row in the view, not the line's position in the order.
            emit pulsado(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(evento, modelo, option, index);
}

// ---- quantity cell ----

void _DelegadoCantidad::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The number is left out because the stepper shows it; drawn here too, it would appear behind
    // the editor.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* estilo = widget ? widget->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

QWidget* _DelegadoCantidad::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* stepper = new _StepperCantidad(index.data(Qt::EditRole).toString(), parent);
    // New lines enter at the top and push rows down. An editor opened on row 0 reports row 2 after
    // two insertions, where a stored row number would point to another line.
    const QPersistentModelIndex persistente(index);
    // createEditor is const; the signal belongs to the same delegate.
    auto* delegado = const_cast<_DelegadoCantidad*>(this);
    connect(stepper, &_StepperCantidad::cambiada, delegado, [delegado, persistente](const QString& texto) {
        // An editor whose row has been removed stays silent.
        if (persistente.isValid()) emit delegado->cantidad_editada(persistente.row(), texto);
    });
    return stepper;
}

void _DelegadoCantidad::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // Brings a new quantity from the model into an open stepper; an editor of another class is
    // ignored.
    if (auto* stepper = qobject_cast<_StepperCantidad*>(editor)) stepper->establecer(index.data(Qt::EditRole).toString());
}

// Left empty on purpose: the quantity leaves through cantidad_editada, so Qt's commit step has
// nothing to write into the model.
void _DelegadoCantidad::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void _DelegadoCantidad::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    const QSize tam = editor->sizeHint();
    // The stepper keeps its preferred size unless the cell is smaller: a hint of 90 by 30 in a
    // cell of 80 by 40 becomes 80 by 30, centred.
    editor->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, tam.boundedTo(option.rect.size()),
                                            option.rect));
}

}  // namespace varnel
