/*
 * Turns icon names into glyphs of an icon font and delivers them as text, labels, pixmaps or
 * icons. A name is resolved to a code point, then to a one-character string, which is either set
 * on a label or painted into a transparent pixmap. Icons whose colour has a dark counterpart carry
 * two drawings and pick one at paint time from the application palette. The icon font must be
 * loaded before anything is drawn, or the glyphs will not appear as icons.
 */
#include "ui/resources/iconos.h"

#include <QColor>
#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <utility>

#include "ui/resources/tema.h"

namespace varnel {

namespace {

// Sized in pixels, not points, so a glyph matches the pixmap side whatever the screen's DPI.
QFont fuente_iconos(int tamano) {
    QFont f(QString::fromLatin1(FAMILIA_ICONOS));
    f.setPixelSize(tamano);
    return f;
}

// Hands every request to the light or the dark drawing of the icon, whichever mode is active
// when the icon is painted, so icons follow a change of mode without being rebuilt.
class MotorSegunModo final : public QIconEngine {
public:
    MotorSegunModo(QIcon claro, QIcon oscuro) : claro_(std::move(claro)), oscuro_(std::move(oscuro)) {}

    // QIcon clones its engine when a shared icon is modified, so the copy must carry both
    // drawings.
    QIconEngine* clone() const override { return new MotorSegunModo(claro_, oscuro_); }
    QString key() const override { return QStringLiteral("VarnelSegunModo"); }
    bool isNull() override { return actual().isNull(); }

    void paint(QPainter* pintor, const QRect& rect, QIcon::Mode modo, QIcon::State estado) override {
        actual().paint(pintor, rect, Qt::AlignCenter, modo, estado);
    }
    QPixmap pixmap(const QSize& tamano, QIcon::Mode modo, QIcon::State estado) override {
        // The ratio is fixed at 1.0, so `tamano` is taken as device pixels.
        return actual().pixmap(tamano, 1.0, modo, estado);
    }
    QSize actualSize(const QSize& tamano, QIcon::Mode modo, QIcon::State estado) override {
        return actual().actualSize(tamano, modo, estado);
    }
    QList<QSize> availableSizes(QIcon::Mode modo, QIcon::State estado) override {
        return actual().availableSizes(modo, estado);
    }
    // A picture added for one mode of the icon (a disabled grey) serves both drawings.
    void addPixmap(const QPixmap& imagen, QIcon::Mode modo, QIcon::State estado) override {
        claro_.addPixmap(imagen, modo, estado);
        oscuro_.addPixmap(imagen, modo, estado);
    }

private:
    // Asked again on every request and never cached; this is what makes an existing icon follow
    // the palette.
    const QIcon& actual() const { return modo_oscuro_activo() ? oscuro_ : claro_; }

    QIcon claro_;
    QIcon oscuro_;
};

}  // namespace

std::optional<char32_t> codigo_icono(std::string_view nombre) {
    for (const auto& c : ICON_CODEPOINTS) {
        if (c.nombre == nombre) return c.codigo;
    }
    return std::nullopt;
}

QString glifo_icono(std::string_view nombre) {
    const auto codigo = codigo_icono(nombre);
    // An unknown name gives empty text, so labels and pixmaps come out blank instead of failing.
    if (!codigo) return {};
    const char32_t texto[] = {*codigo};
    return QString::fromUcs4(texto, 1);
}

QLabel* icon_label(std::string_view nombre, int tamano, QWidget* parent) {
    auto* etiqueta = new QLabel(glifo_icono(nombre), parent);
    etiqueta->setObjectName(QStringLiteral("MaterialIcon"));
    etiqueta->setFont(fuente_iconos(tamano));
    etiqueta->setAlignment(Qt::AlignCenter);
    return etiqueta;
}

QPixmap icon_pixmap(std::string_view nombre, int tamano, const QString& color) {
    QPixmap imagen(tamano, tamano);
    imagen.fill(Qt::transparent);
    QPainter pintor(&imagen);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setRenderHint(QPainter::TextAntialiasing);
    pintor.setPen(QColor(color));
    pintor.setFont(fuente_iconos(tamano));
    pintor.drawText(imagen.rect(), Qt::AlignCenter, glifo_icono(nombre));
    // The painter must release the pixmap before it is returned.
    pintor.end();
    return imagen;
}

QIcon icon(std::string_view nombre, int tamano, const QString& color) {
    QIcon claro(icon_pixmap(nombre, tamano, color));
    const QString oscuro = color_texto_oscuro(color);
    // The mapped colour comes back in lower case, hence the toLower. "#ffffff" has no dark text
    // counterpart and stays a plain icon; "#64748b" maps to "#b8c5d3" and gets the two-drawing
    // engine.
    if (oscuro == color.toLower()) return claro;
    return QIcon(new MotorSegunModo(std::move(claro), QIcon(icon_pixmap(nombre, tamano, oscuro))));
}

}  // namespace varnel
