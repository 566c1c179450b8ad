/*
 * Builds the card of one table and turns mouse and key input into signals. The constructor lays
 * out the labels once from the table's state: a free table gets its name and "Libre", an occupied
 * one also its amount, a detail line and, when they apply, an alert, an unsent chip and the
 * waiter. Afterwards only the detail text, the alert's letter size and the blinking change. The
 * methods that touch those parts test their pointers first, since many cards lack them.
 */
#include "ui/views/mesas/tarjeta_mesa.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "ui/views/mesas/estilo_mesas.h"
#include "ui/views/mesas/parpadeo.h"

namespace varnel {

namespace {

// Holds no background, because _Parpadeo appends one at each repaint.
constexpr const char* ESTILO_CHIP =
    "font-size: 11px; font-weight: 700; color: #1f2937; border-radius: 6px; padding: 1px 6px;";
constexpr const char* BORDE_ALERTA = "border: 3px solid #1e293b;";
constexpr const char* COLOR_FOCO_OCUPADA = "#ffffff";
constexpr int MARGEN_LATERAL = 16;
// Must equal the 3px borders written in the style strings, as ajustar_alerta subtracts it from the
// width on both sides.
constexpr int GROSOR_BORDE = 3;
constexpr int LETRA_ALERTA_MESA = 14;
constexpr int LETRA_ALERTA_MINIMA = 11;

// Trims blanks and middle dots from both ends, so joining an empty part leaves no stray separator:
// "3 ítems · " with no state word becomes "3 ítems".
QString sin_puntos_ni_blancos(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    const auto sobra = [](QChar c) { return c.isSpace() || c == QChar(0x00B7); };
    while (inicio < fin && sobra(texto[inicio])) ++inicio;
    while (fin > inicio && sobra(texto[fin - 1])) --fin;
    return texto.mid(inicio, fin - inicio);
}

QString estilo_tarjeta(const MesaVista& mesa, const QString& color_primario) {
    const ColorEstadoMesa color = _color_tarjeta(mesa);
    // Without the alert a transparent border of the same width keeps the content in place when
    // the focus ring appears.
    const QString borde = mesa.ocupada && mesa.alerta ? QString::fromLatin1(BORDE_ALERTA)
                                                      : QStringLiteral("border: 3px solid transparent;");
    // The focus rule replaces the whole border, the alert one included, while the card has focus.
    // The selectors match by object name, so the constructor must set "TarjetaMesa" for them to
    // apply.
    const QString foco = mesa.ocupada ? QString::fromLatin1(COLOR_FOCO_OCUPADA) : color_primario;
    return QStringLiteral("QFrame#TarjetaMesa { background: %1; border-radius: 12px; %2 }"
                          "QFrame#TarjetaMesa:focus { border: 3px solid %3; }"
                          "QLabel { background: transparent; color: %4; }")
        .arg(QString::fromLatin1(color.fondo), borde, foco, QString::fromLatin1(color.texto));
}

QLabel* etiqueta(const QString& texto, int px, int peso, QWidget* parent, bool mono = false) {
    auto* l = new QLabel(texto, parent);
    l->setTextFormat(Qt::PlainText);
    aplicar_letra(l, px, peso, mono);
    return l;
}

}  // namespace

// The order decides: a table that is both occupied and waiting to pay takes the colour of the
// latter.
ColorEstadoMesa _color_tarjeta(const MesaVista& mesa) {
    if (mesa.a_pagar) return COLOR_MESA_A_COBRAR;
    if (mesa.ocupada) return COLOR_MESA_OCUPADA;
    return COLOR_MESA_LIBRE;
}

// A payment under way outranks the request to pay, and the elapsed time shows only when neither
// holds.
QString palabra_estado_mesa(const MesaVista& mesa) {
    if (!mesa.pagado_texto.isEmpty()) return QStringLiteral("en pago");
    if (mesa.a_pagar) return QStringLiteral("a pagar");
    return mesa.hace_texto;
}

_TarjetaMesa::_TarjetaMesa(const MesaVista& mesa, const QString& color_primario, bool parpadear, QWidget* parent,
                           int periodo_parpadeo_ms)
    : QFrame(parent), numero_(mesa.numero) {
    setObjectName(QStringLiteral("TarjetaMesa"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(ANCHO_TARJETA_MESA, ALTO_TARJETA_MESA);
    // The grid places the card by its whole rectangle, border included.
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    setStyleSheet(estilo_tarjeta(mesa, color_primario));

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(MARGEN_LATERAL, 14, MARGEN_LATERAL, 14);
    capa->setSpacing(2);
    capa->addWidget(etiqueta(mesa.etiqueta, 18, 700, this));
    if (!mesa.ocupada) {
        capa->addStretch(1);
        capa->addWidget(etiqueta(QStringLiteral("Libre"), 12, 400, this));
        return;
    }

    if (mesa.pagado_texto.isEmpty()) {
        capa->addWidget(etiqueta(mesa.total_texto, 20, 700, this, true));
    } else {
        // Paid and total may not fit one line of a narrow card: it breaks after the slash only.
        const auto sin_corte = [](QString t) { return t.replace(QLatin1Char(' '), QChar(0x00A0)); };
        auto* monto = etiqueta(sin_corte(mesa.pagado_texto) + QStringLiteral(" / ") + sin_corte(mesa.total_texto), 15,
                               700, this, true);
        monto->setWordWrap(true);
        capa->addWidget(monto);
    }
    capa->addStretch(1);

    const QString estado = palabra_estado_mesa(mesa);
    // Once something has been paid the alert word gives way to the plain detail line with "en
    // pago", though the dark alert border from estilo_tarjeta stays.
    if (mesa.alerta && mesa.pagado_texto.isEmpty()) {
        auto* fila = new QHBoxLayout();
        fila->setContentsMargins(0, 0, 0, 0);
        fila->setSpacing(0);
        // Kept apart from the label because mostrar_coincidencia overwrites the label's text and
        // later restores it from here, and ajustar_alerta measures it.
        texto_detalle_ = mesa.items_texto + QStringLiteral(" \u00B7");
        detalle_ = etiqueta(texto_detalle_, 12, 400, this);
        fila->addWidget(detalle_);
        alerta_ = etiqueta(QStringLiteral("\u26A0 ") + estado, LETRA_ALERTA_MESA, 700, this);
        fila->addWidget(alerta_);
        fila->addStretch(1);
        capa->addLayout(fila);
    } else {
        texto_detalle_ = sin_puntos_ni_blancos(mesa.items_texto + QStringLiteral(" \u00B7 ") + estado);
        detalle_ = etiqueta(texto_detalle_, 12, 400, this);
        capa->addWidget(detalle_);
    }

    // A table waiting to pay shows no unsent chip, even with unsent items.
    if (mesa.tiene_items_sin_enviar && !mesa.a_pagar) {
        chip_ = new QLabel(QStringLiteral("\u25CF sin enviar"), this);
        chip_->setObjectName(QStringLiteral("ChipSinEnviar"));
        // The blinker is a child of the chip, so it is destroyed with it and its timer cannot
        // outlive the label it paints.
        parpadeo_ = new _Parpadeo(chip_, QString::fromLatin1(ESTILO_CHIP), periodo_parpadeo_ms);
        if (parpadear) {
            parpadeo_->iniciar();
        } else {
            parpadeo_->fijar();
        }
        capa->addWidget(chip_, 0, Qt::AlignLeft);
    }
    if (mesa.mozo) capa->addWidget(etiqueta(*mesa.mozo, 12, 700, this));
}

// Swaps the detail line for the products found, such as "2 × Café · 1 × Agua", with one per line
// in the tooltip. An empty list puts the original text back, so the same call also ends a search.
void _TarjetaMesa::mostrar_coincidencia(const std::vector<ProductoMesaVista>& productos) {
    if (detalle_ == nullptr) return;
    if (productos.empty()) {
        detalle_->setText(texto_detalle_);
        detalle_->setToolTip(QString());
        return;
    }
    QStringList items;
    for (const ProductoMesaVista& p : productos) items << p.cantidad_texto + QStringLiteral(" \u00D7 ") + p.nombre;
    detalle_->setText(QStringLiteral("\U0001F50E ") + items.join(QStringLiteral(" \u00B7 ")));
    detalle_->setToolTip(ayuda_sin_formato(items.join(QLatin1Char('\n'))));
}

void _TarjetaMesa::detener_parpadeo() {
    if (parpadeo_) parpadeo_->detener();
}

// Enter and Space act like a left click. The card does not know its neighbours, so an arrow only
// reports a direction for the listener to resolve; other keys go to the base class, which lets the
// parent handle them.
void _TarjetaMesa::keyPressEvent(QKeyEvent* evento) {
    switch (evento->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            emit clicked(numero_);
            return;
        case Qt::Key_Left:
            emit navegar(QStringLiteral("izquierda"));
            return;
        case Qt::Key_Right:
            emit navegar(QStringLiteral("derecha"));
            return;
        case Qt::Key_Up:
            emit navegar(QStringLiteral("arriba"));
            return;
        case Qt::Key_Down:
            emit navegar(QStringLiteral("abajo"));
            return;
        default:
            QFrame::keyPressEvent(evento);
    }
}

void _TarjetaMesa::resizeEvent(QResizeEvent* evento) {
    QFrame::resizeEvent(evento);
    ajustar_alerta();
}

// The reflow may leave the card narrower than the alert row at 14 px ("12 ítems · ⚠ hace 45 min"):
// the alert word then takes the largest letter, down to 11 px, that fits beside the item count.
void _TarjetaMesa::ajustar_alerta() {
    if (alerta_ == nullptr || detalle_ == nullptr) return;
    // Measures the original detail text, not the label's current one, so a product search does not
    // alter the alert's size. In a card 200 px wide, 200 - 32 - 6 leaves 162; a detail of 70
    // leaves 92 for the alert.
    const int disponible = width() - 2 * MARGEN_LATERAL - 2 * GROSOR_BORDE -
                           QFontMetrics(detalle_->font()).horizontalAdvance(texto_detalle_);
    int px = LETRA_ALERTA_MESA;
    // Starting from 14 on each resize lets the letter grow back when the card widens. Sizes 14, 13
    // and 12 are measured; 11 is the floor and is taken without measuring.
    for (; px > LETRA_ALERTA_MINIMA; --px) {
        QFont letra = alerta_->font();
        letra.setPixelSize(px);
        if (QFontMetrics(letra).horizontalAdvance(alerta_->text()) <= disponible) break;
    }
    if (alerta_->font().pixelSize() != px) aplicar_letra(alerta_, px, 700);
}

void _TarjetaMesa::mousePressEvent(QMouseEvent* evento) {
    if (evento->button() != Qt::LeftButton) return QFrame::mousePressEvent(evento);
    // Focus moves before the signal, so a listener finds this card focused and the arrow keys
    // continue from it.
    setFocus(Qt::MouseFocusReason);
    emit clicked(numero_);
}

}  // namespace varnel
