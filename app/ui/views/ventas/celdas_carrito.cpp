#include "ui/views/ventas/celdas_carrito.h"

#include <QApplication>
#include <QColor>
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
    campo_->setModified(false);
}

void _StepperCantidad::establecer_editable(bool editable) {
    campo_->setReadOnly(!editable);
    menos_->setEnabled(editable);
    mas_->setEnabled(editable);
}

QString _StepperCantidad::texto() const { return campo_->text(); }

void _StepperCantidad::paso(int delta) {
    const Decimal actual = ValidadorDecimalExacto::leer(campo_->text().trimmed()).value_or(Decimal(0));
    const Decimal nuevo = actual + Decimal(delta);
    if (nuevo.signo() > 0) emit cambiada(QString::fromStdString(nuevo.to_string()));
}

_CampoPrecioEditable::_CampoPrecioEditable(const QString& texto, QWidget* parent) : QLineEdit(texto, parent) {
    setFont(_fuente_mono(12));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setStyleSheet(QStringLiteral("padding: 2px 4px;"));
    al_terminar_edicion(this, [this] { emit confirmado(text()); });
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
    opt.text.clear();
    opt.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = opt.widget;
    QStyle* estilo = widget ? widget->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QFont promo = fuente_promo(opt.font);
    const int alto_promo = QFontMetrics(promo).height();
    const int alto_nombre = QFontMetrics(opt.font).height();
    const int k = static_cast<int>(promos.size());
    const int divisoria = opt.rect.center().y() + (alto_nombre - k * alto_promo) / 2;
    const QRect texto = estilo->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const bool seleccionada = opt.state & QStyle::State_Selected;

    painter->save();
    const int alto_arriba = std::max(1, divisoria - opt.rect.top());
    painter->setClipRect(QRect(opt.rect.left(), opt.rect.top(), opt.rect.width(), alto_arriba));
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(seleccionada ? QPalette::HighlightedText : QPalette::Text));
    const QRect zona_nombre(texto.left(), divisoria - alto_nombre, texto.width(), alto_nombre);
    painter->drawText(zona_nombre, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(opt.font).elidedText(nombre, Qt::ElideRight, texto.width()));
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
    QSize base = QStyledItemDelegate::sizeHint(option, index);
    const QStringList promos = index.data(ROL_PROMOS).toStringList();
    if (promos.isEmpty()) return base;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int alto_promo = QFontMetrics(fuente_promo(opt.font)).height();
    base.setHeight(base.height() + static_cast<int>(promos.size()) * alto_promo + 4);
    return base;
}

DelegadoEditoresCarrito::DelegadoEditoresCarrito(int columna_cantidad, int columna_precio, int columna_eliminar,
                                                 QObject* parent)
    : QStyledItemDelegate(parent),
      columna_cantidad_(columna_cantidad),
      columna_precio_(columna_precio),
      columna_eliminar_(columna_eliminar) {}

QWidget* DelegadoEditoresCarrito::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex& index) const {
    const QPersistentModelIndex celda(index);
    auto* yo = const_cast<DelegadoEditoresCarrito*>(this);
    if (index.column() == columna_cantidad_) {
        auto* stepper = new _StepperCantidad(index.data(Qt::EditRole).toString(), parent);
        stepper->establecer_editable(cantidad_editable_);
        // Styled now, so that the row is measured at its final height.
        stepper->ensurePolished();
        connect(stepper, &_StepperCantidad::cambiada, yo, [yo, celda](const QString& texto) {
            if (celda.isValid()) emit yo->cantidad_editada(celda.row(), texto);
        });
        return stepper;
    }
    if (index.column() == columna_precio_) {
        auto* precio = new _CampoPrecioEditable(index.data(Qt::EditRole).toString(), parent);
        precio->ensurePolished();
        connect(precio, &_CampoPrecioEditable::confirmado, yo, [yo, celda](const QString& texto) {
            if (celda.isValid()) emit yo->precio_editado(celda.row(), texto);
        });
        return precio;
    }
    if (index.column() == columna_eliminar_) {
        auto* contenedor = new QWidget(parent);
        auto* centro = new QHBoxLayout(contenedor);
        centro->setContentsMargins(0, 0, 0, 0);
        auto* boton = new QPushButton(contenedor);
        boton->setObjectName(QStringLiteral("BotonEliminarLineaCarrito"));
        boton->setIcon(icon("delete", 18, QStringLiteral("#dc2626")));
        boton->setFixedSize(24, 24);
        boton->setToolTip(QStringLiteral("Quitar esta línea"));
        connect(boton, &QPushButton::clicked, yo, [yo, celda] {
            if (celda.isValid()) emit yo->eliminar(celda.row());
        });
        centro->addWidget(boton, 0, Qt::AlignCenter);
        contenedor->ensurePolished();
        return contenedor;
    }
    return nullptr;
}

void DelegadoEditoresCarrito::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* stepper = qobject_cast<_StepperCantidad*>(editor)) {
        const QString texto = index.data(Qt::EditRole).toString();
        if (stepper->texto() != texto || stepper->campo()->isModified()) stepper->establecer(texto);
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

bool DelegadoEditoresCarrito::eventFilter(QObject*, QEvent*) { return false; }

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
    if (neto.isEmpty()) return QStyledItemDelegate::sizeHint(option, index);
    const QString iva = index.data(rol_iva_).toString();
    const QFontMetrics fm_neto(fuente_neto(option.font));
    const QFontMetrics fm_iva(fuente_iva(option.font));
    const int ancho = std::max(fm_neto.horizontalAdvance(neto), fm_iva.horizontalAdvance(iva)) + 16 + 4;
    return {ancho, std::max(alto_minimo_, fm_neto.height() + fm_iva.height() + 6)};
}

}  // namespace varnel
