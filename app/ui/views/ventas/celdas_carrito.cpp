#include "ui/views/ventas/celdas_carrito.h"

#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QStringList>
#include <QPushButton>
#include <algorithm>
#include <functional>

#include "domain/value_objects/decimal.h"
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

}  // namespace varnel
