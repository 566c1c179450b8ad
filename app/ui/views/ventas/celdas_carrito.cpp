/*
 * Provides the cart grid's cell widgets and the delegates that paint, measure and edit its cells.
 * A finished edit, a step or a click becomes a delegate signal with the widget's current row, and
 * values come back through setEditorData(). DelegadoEditoresCarrito keeps in `celdas_` the cell
 * each widget stands on and parks closed editors in `libres_`, where createEditor() looks before
 * building new ones. The measuring delegate remembers sizes until its view's style, font or
 * palette changes, and the product delegate adds the promotions' height to them.
 */
#include "ui/views/ventas/celdas_carrito.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QPushButton>
#include <algorithm>
#include <functional>

#include "domain/value_objects/decimal.h"
#include "ui/resources/iconos.h"
#include "ui/resources/validadores.h"

namespace varnel {

QString texto_promo_item(const QString& nombre) {
    return QString::fromUtf8("\xF0\x9F\x8F\xB7 Promo: ") + nombre;
}

QFont _fuente_mono(int tamano_px, bool negrita) {
    QFont f(QStringLiteral("JetBrains Mono"));
    f.setPixelSize(tamano_px);
    f.setBold(negrita);
    return f;
}

namespace {

// Emits `emitir` when the edit is finished by Enter, or by leaving the field after a change.
void al_terminar_edicion(QLineEdit* campo, const std::function<void()>& emitir) {
    // Enter makes the field emit returnPressed and then editingFinished. Lowering the flag before
    // the call leaves the second signal nothing to report, so one Enter gives one emission, even
    // when the text is unchanged.
    QObject::connect(campo, &QLineEdit::returnPressed, campo, [campo, emitir] {
        campo->setModified(false);
        emitir();
    });
    QObject::connect(campo, &QLineEdit::editingFinished, campo, [campo, emitir] {
        if (!campo->isModified()) return;
        campo->setModified(false);
        emitir();
    });
}

QPushButton* boton_paso(const QString& texto, const QString& ayuda, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QStringLiteral("BotonPasoCantidad"));
    b->setText(texto);
    b->setToolTip(ayuda);
    b->setFixedSize(22, 22);
    // The shared button padding and minimum width would not fit a 22 px square.
    b->setStyleSheet(QStringLiteral("padding: 0px; min-width: 0px;"));
    return b;
}

}  // namespace

_StepperCantidad::_StepperCantidad(const QString& texto, QWidget* parent) : QWidget(parent) {
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(2);
    menos_ = boton_paso(QString(QChar(0x2212)), QStringLiteral("Restar 1"), this);
    campo_ = new QLineEdit(texto, this);
    campo_->setFixedWidth(56);
    campo_->setAlignment(Qt::AlignCenter);
    campo_->setFont(_fuente_mono(13));
    campo_->setStyleSheet(QStringLiteral("padding: 2px 4px;"));
    mas_ = boton_paso(QStringLiteral("+"), QStringLiteral("Sumar 1"), this);
    fila->addWidget(menos_);
    fila->addWidget(campo_);
    fila->addWidget(mas_);
    connect(menos_, &QPushButton::clicked, this, [this] { paso(-1); });
    connect(mas_, &QPushButton::clicked, this, [this] { paso(1); });
    al_terminar_edicion(campo_, [this] { emit cambiada(campo_->text()); });
}

void _StepperCantidad::establecer(const QString& texto) {
    campo_->setText(texto);
    // Text set by code is not an edit: leaving the field afterwards emits nothing.
    campo_->setModified(false);
}

void _StepperCantidad::establecer_editable(bool editable) {
    campo_->setReadOnly(!editable);
    menos_->setEnabled(editable);
    mas_->setEnabled(editable);
}

QString _StepperCantidad::texto() const { return campo_->text(); }

void _StepperCantidad::paso(int delta) {
    // Text that yields no number counts as 0, so the plus button asks for 1 and the minus button
    // for nothing.
    const Decimal actual = ValidadorDecimalExacto::leer(campo_->text().trimmed()).value_or(Decimal(0));
    const Decimal nuevo = actual + Decimal(delta);
    // This only asks: the field keeps its text until a new one is set from outside. 1.5 minus 1
    // asks for 0.5, while 1 minus 1 gives 0 and is dropped, so stepping down never asks for an
    // empty line.
    if (nuevo.signo() > 0) emit cambiada(QString::fromStdString(nuevo.to_string()));
}

_CampoPrecioEditable::_CampoPrecioEditable(const QString& texto, QWidget* parent) : QLineEdit(texto, parent) {
    setFont(_fuente_mono(12));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setStyleSheet(QStringLiteral("padding: 2px 4px;"));
    al_terminar_edicion(this, [this] { emit confirmado(text()); });
}

namespace {
// Beyond this many remembered sizes the memory starts over (a long day of different texts).
constexpr qsizetype MAX_MEDIDAS = 4096;
// Widgets of each kind kept for reuse at most (the rows of a long cart).
constexpr std::size_t MAX_LIBRES = 64;
}  // namespace

DelegadoMedidaRecordada::DelegadoMedidaRecordada(QObject* parent) : QStyledItemDelegate(parent) {
    if (auto* vista = qobject_cast<QWidget*>(parent)) vista->installEventFilter(this);
}

QSize DelegadoMedidaRecordada::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant fijo = index.data(Qt::SizeHintRole);
    if (fijo.isValid()) return fijo.toSize();
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Pictures are not part of the key: such cells are measured each time.
    if (opt.features & QStyleOptionViewItem::HasDecoration) return QStyledItemDelegate::sizeHint(option, index);
    // Cells that agree in all these values share one remembered size. Alignment and elision are
    // packed in one number: left and vertically centred (0x81) with ElideRight (1) gives 0x10081.
    // An invalid rectangle counts as width -1, so it does not match a real width.
    const Clave clave{opt.text,
                      opt.font,
                      static_cast<uint>(opt.state),
                      static_cast<uint>(opt.features),
                      opt.rect.isValid() ? opt.rect.width() : -1,
                      static_cast<uint>(opt.displayAlignment) | (static_cast<uint>(opt.textElideMode) << 16),
                      static_cast<int>(opt.viewItemPosition),
                      opt.widget};
    const auto hallada = medidas_.constFind(clave);
    if (hallada != medidas_.constEnd()) return *hallada;
    const QSize medida = QStyledItemDelegate::sizeHint(option, index);
    // Emptied whole instead of entry by entry: with 4096 sizes held, the next new one leaves just
    // itself.
    if (medidas_.size() >= MAX_MEDIDAS) medidas_.clear();
    medidas_.insert(clave, medida);
    return medida;
}

bool DelegadoMedidaRecordada::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == parent()) {
        const auto tipo = evento->type();
        if (tipo == QEvent::StyleChange || tipo == QEvent::FontChange || tipo == QEvent::PaletteChange)
            medidas_.clear();
        // False lets the view handle its own event; the base filter is skipped because it takes
        // the object for an editor.
        return false;
    }
    return QStyledItemDelegate::eventFilter(objeto, evento);
}

QFont _DelegadoProductoConPromo::fuente_promo(const QFont& base) {
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

void _DelegadoProductoConPromo::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const QStringList promos = index.data(ROL_PROMOS).toStringList();
    if (promos.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString nombre = opt.text;
    // With the text gone the style still draws background and selection; name and promotions are
    // painted over them further down.
    opt.text.clear();
    opt.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = opt.widget;
    QStyle* estilo = widget ? widget->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QFont promo = fuente_promo(opt.font);
    const int alto_promo = QFontMetrics(promo).height();
    const int alto_nombre = QFontMetrics(opt.font).height();
    const int k = static_cast<int>(promos.size());
    // Lower edge of the name, placed so that name and promotions are centred as one block. Centre
    // 30, name 16 high, one promotion of 14: 30 + (16 - 14) / 2 = 31, so the name starts at 15 and
    // the promotion at 32. Three promotions give 30 - 13 = 17.
    const int divisoria = opt.rect.center().y() + (alto_nombre - k * alto_promo) / 2;
    const QRect texto = estilo->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const bool seleccionada = opt.state & QStyle::State_Selected;

    painter->save();
    // The name is clipped at the dividing line so that tall glyphs do not run into the promotions;
    // a row too short for the block still gets a clip 1 px high.
    const int alto_arriba = std::max(1, divisoria - opt.rect.top());
    painter->setClipRect(QRect(opt.rect.left(), opt.rect.top(), opt.rect.width(), alto_arriba));
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(seleccionada ? QPalette::HighlightedText : QPalette::Text));
    const QRect zona_nombre(texto.left(), divisoria - alto_nombre, texto.width(), alto_nombre);
    painter->drawText(zona_nombre, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(opt.font).elidedText(nombre, Qt::ElideRight, texto.width()));
    // The promotions lie below that clip and would vanish with it on.
    painter->setClipping(false);

    painter->setFont(promo);
    painter->setPen(QColor(QLatin1String(COLOR_PROMO_ITEM)));
    const QFontMetrics fm(promo);
    int y = divisoria + 1;
    for (const QString& p : promos) {
        const QRect linea(texto.left(), y, texto.width(), alto_promo);
        painter->drawText(linea, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(p, Qt::ElideRight, texto.width()));
        y += alto_promo;
    }
    painter->restore();
}

QSize _DelegadoProductoConPromo::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The remembered size leaves the promotions out, since the key has no field for them; their
    // height is added on each call.
    QSize base = DelegadoMedidaRecordada::sizeHint(option, index);
    const QStringList promos = index.data(ROL_PROMOS).toStringList();
    if (promos.isEmpty()) return base;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int alto_promo = QFontMetrics(fuente_promo(opt.font)).height();
    // A base of 30 px with two promotions of 14 px gives 30 + 28 + 4 = 62.
    base.setHeight(base.height() + static_cast<int>(promos.size()) * alto_promo + 4);
    return base;
}

DelegadoEditoresCarrito::DelegadoEditoresCarrito(int columna_cantidad, int columna_precio, int columna_eliminar,
                                                 QObject* parent)
    : DelegadoMedidaRecordada(parent),
      columna_cantidad_(columna_cantidad),
      columna_precio_(columna_precio),
      columna_eliminar_(columna_eliminar) {}

QWidget* DelegadoEditoresCarrito::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex& index) const {
    Tipo tipo = TIPOS;
    if (index.column() == columna_cantidad_) tipo = TIPO_CANTIDAD;
    else if (index.column() == columna_precio_) tipo = TIPO_PRECIO;
    else if (index.column() == columna_eliminar_) tipo = TIPO_ELIMINAR;
    if (tipo == TIPOS) return nullptr;
    QWidget* editor = reusar(tipo, parent);
    if (!editor) editor = crear(tipo, parent, index);
    // A persistent index follows its cell when rows are inserted or removed above it, and turns
    // invalid when its own row goes.
    celdas_.insert(editor, QPersistentModelIndex(index));
    return editor;
}

QWidget* DelegadoEditoresCarrito::reusar(Tipo tipo, QWidget* parent) const {
    auto& libres = libres_[tipo];
    while (!libres.empty()) {
        // A parked widget may have been destroyed along with its parent; the QPointer is then null
        // and the entry is dropped.
        QPointer<QWidget> editor = libres.back();
        libres.pop_back();
        if (!editor) continue;
        if (editor->parentWidget() != parent) {
            editor->deleteLater();
            continue;
        }
        // The view watches each editor it is handed: the watch of the editor's last cell goes.
        disconnect(editor, &QObject::destroyed, nullptr, nullptr);
        // Dropping the connections to destroyed() also removed the one made in crear(), so it is
        // set again; without it `celdas_` would keep a key to a dead widget.
        auto* yo = const_cast<DelegadoEditoresCarrito*>(this);
        const QWidget* clave = editor;
        connect(editor, &QObject::destroyed, yo, [yo, clave] { yo->celdas_.remove(clave); });
        // Emptied so that no trace of the previous cell remains, and unmodified so that leaving
        // the field emits nothing. setEditorData() brings the new cell's text.
        if (auto* stepper = qobject_cast<_StepperCantidad*>(editor)) {
            stepper->establecer(QString());
        } else if (auto* precio = qobject_cast<_CampoPrecioEditable*>(editor)) {
            precio->clear();
            precio->setModified(false);
        }
        return editor;
    }
    return nullptr;
}

QWidget* DelegadoEditoresCarrito::crear(Tipo tipo, QWidget* parent, const QModelIndex& index) const {
    auto* yo = const_cast<DelegadoEditoresCarrito*>(this);
    QWidget* editor = nullptr;
    // Each widget reports the cell it stands on at the moment of the action.
    const auto celda = [yo](const QWidget* w) { return yo->celdas_.value(w); };
    if (tipo == TIPO_CANTIDAD) {
        auto* stepper = new _StepperCantidad(index.data(Qt::EditRole).toString(), parent);
        stepper->establecer_editable(cantidad_editable_);
        connect(stepper, &_StepperCantidad::cambiada, yo, [yo, stepper, celda](const QString& texto) {
            const QPersistentModelIndex c = celda(stepper);
            // A widget with no entry gives an invalid index, so parked editors emit nothing. An
            // editor opened on row 0 reports row 1 once a newer line has been inserted above it.
            if (c.isValid()) emit yo->cantidad_editada(c.row(), texto);
        });
        editor = stepper;
    } else if (tipo == TIPO_PRECIO) {
        auto* precio = new _CampoPrecioEditable(index.data(Qt::EditRole).toString(), parent);
        connect(precio, &_CampoPrecioEditable::confirmado, yo, [yo, precio, celda](const QString& texto) {
            const QPersistentModelIndex c = celda(precio);
            if (c.isValid()) emit yo->precio_editado(c.row(), texto);
        });
        editor = precio;
    } else {
        // The view stretches the editor over the cell; the container takes that size and keeps the
        // 24 px button centred.
        auto* contenedor = new QWidget(parent);
        auto* centro = new QHBoxLayout(contenedor);
        centro->setContentsMargins(0, 0, 0, 0);
        auto* boton = new QPushButton(contenedor);
        boton->setObjectName(QStringLiteral("BotonEliminarLineaCarrito"));
        boton->setIcon(icon("delete", 18, QStringLiteral("#dc2626")));
        boton->setFixedSize(24, 24);
        boton->setToolTip(QStringLiteral("Quitar esta línea"));
        connect(boton, &QPushButton::clicked, yo, [yo, contenedor, celda] {
            const QPersistentModelIndex c = celda(contenedor);
            if (c.isValid()) emit yo->eliminar(c.row());
        });
        centro->addWidget(boton, 0, Qt::AlignCenter);
        editor = contenedor;
    }
    // Styled now, so that the row is measured at its final height.
    editor->ensurePolished();
    const QWidget* clave = editor;
    connect(editor, &QObject::destroyed, yo, [yo, clave] { yo->celdas_.remove(clave); });
    return editor;
}

void DelegadoEditoresCarrito::destroyEditor(QWidget* editor, const QModelIndex&) const {
    // The cell is forgotten first, so that a late signal, such as editingFinished when hiding
    // takes the focus away, reports no row.
    celdas_.remove(editor);
    Tipo tipo = TIPOS;
    // The widget does not store its kind: two are told by class, the third by the name of the
    // button in its container, which must match the one set in crear().
    if (qobject_cast<_StepperCantidad*>(editor)) tipo = TIPO_CANTIDAD;
    else if (qobject_cast<_CampoPrecioEditable*>(editor)) tipo = TIPO_PRECIO;
    else if (editor->findChild<QPushButton*>(QStringLiteral("BotonEliminarLineaCarrito"), Qt::FindDirectChildrenOnly))
        tipo = TIPO_ELIMINAR;
    // TIPOS is tested first so that it never indexes `libres_`. A list holding 64 widgets takes no
    // more. deleteLater() waits for the event loop, since this call may come out of the widget's
    // own signal.
    if (tipo == TIPOS || libres_[tipo].size() >= MAX_LIBRES) {
        editor->deleteLater();
        return;
    }
    // Hidden by the view already; kept, with no cell, for the next new row.
    editor->hide();
    libres_[tipo].emplace_back(editor);
}

int DelegadoEditoresCarrito::editores_libres() const {
    int n = 0;
    for (const auto& libres : libres_)
        for (const auto& editor : libres) n += editor ? 1 : 0;
    return n;
}

void DelegadoEditoresCarrito::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* stepper = qobject_cast<_StepperCantidad*>(editor)) {
        const QString texto = index.data(Qt::EditRole).toString();
        // Rewritten only when something differs, since setting text moves the cursor and drops the
        // selection. Text typed but not yet confirmed gives way to the model's.
        if (stepper->texto() != texto || stepper->campo()->isModified()) stepper->establecer(texto);
        // Set on each refresh, because reusar() does not touch it: recycled steppers and open ones
        // get the current permission here.
        stepper->establecer_editable(cantidad_editable_);
    } else if (auto* precio = qobject_cast<_CampoPrecioEditable*>(editor)) {
        const QString texto = index.data(Qt::EditRole).toString();
        if (precio->text() != texto || precio->isModified()) {
            precio->setText(texto);
            precio->setModified(false);
        }
    }
}

// The grid's model is read-only: every change leaves as a signal.
void DelegadoEditoresCarrito::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

// The view's style changes reach the remembered sizes; the editors get no editing keys.
bool DelegadoEditoresCarrito::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == parent()) return DelegadoMedidaRecordada::eventFilter(objeto, evento);
    // The base filter would commit or close an editor on Enter, Tab, Esc or loss of focus; here
    // the fields themselves report a finished edit.
    return false;
}

DelegadoImpuestosLinea::DelegadoImpuestosLinea(int rol_neto, int rol_iva, int alto_minimo, QObject* parent)
    : QStyledItemDelegate(parent), rol_neto_(rol_neto), rol_iva_(rol_iva), alto_minimo_(alto_minimo) {}

namespace {

QFont fuente_neto(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    return f;
}

QFont fuente_iva(const QFont& base) {
    QFont f = base;
    f.setPixelSize(10);
    return f;
}

}  // namespace

void DelegadoImpuestosLinea::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QString neto = index.data(rol_neto_).toString();
    if (neto.isEmpty()) return;
    const QString iva = index.data(rol_iva_).toString();
    const QFont negrita = fuente_neto(option.font);
    const QFont chica = fuente_iva(option.font);
    const QFontMetrics fm_neto(negrita);
    const QFontMetrics fm_iva(chica);
    const QRect zona = option.rect.adjusted(8, 3, -8, -3);
    const int alto = fm_neto.height() + fm_iva.height();
    // Both lines are centred as one block: a 40 px cell leaves 34 px, lines of 16 and 13 px take
    // 29, so the first starts 2 px down the zone.
    int y = zona.top() + (zona.height() - alto) / 2;
    painter->save();
    painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
    painter->setFont(negrita);
    painter->drawText(QRect(zona.left(), y, zona.width(), fm_neto.height()), Qt::AlignLeft | Qt::AlignVCenter, neto);
    y += fm_neto.height();
    painter->setFont(chica);
    painter->drawText(QRect(zona.left(), y, zona.width(), fm_iva.height()), Qt::AlignLeft | Qt::AlignVCenter, iva);
    painter->restore();
}

QSize DelegadoImpuestosLinea::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString neto = index.data(rol_neto_).toString();
    // `alto_minimo_` applies only to cells with taxes; without them the base measure holds.
    if (neto.isEmpty()) return QStyledItemDelegate::sizeHint(option, index);
    const QString iva = index.data(rol_iva_).toString();
    const QFontMetrics fm_neto(fuente_neto(option.font));
    const QFontMetrics fm_iva(fuente_iva(option.font));
    // 16 px are the 8 px margins paint() leaves at each side and 4 are spare: texts of 60 and 72
    // px give 92.
    const int ancho = std::max(fm_neto.horizontalAdvance(neto), fm_iva.horizontalAdvance(iva)) + 16 + 4;
    // The 6 px are paint()'s margins above and below: 16 + 13 + 6 = 35, which a minimum of 40
    // raises to 40.
    return {ancho, std::max(alto_minimo_, fm_neto.height() + fm_iva.height() + 6)};
}

}  // namespace varnel
