#include "ui/resources/iconos.h"

#include <QColor>
#include <QFont>
#include <QPainter>

namespace varnel {

namespace {

QFont fuente_iconos(int tamano) {
    QFont f(QString::fromLatin1(FAMILIA_ICONOS));
    f.setPixelSize(tamano);
    return f;
}

}  // namespace

std::optional<char32_t> codigo_icono(std::string_view nombre) {
    for (const auto& c : ICON_CODEPOINTS) {
        if (c.nombre == nombre) return c.codigo;
    }
    return std::nullopt;
}

QString glifo_icono(std::string_view nombre) {
    const auto codigo = codigo_icono(nombre);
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
    pintor.end();
    return imagen;
}

QIcon icon(std::string_view nombre, int tamano, const QString& color) {
    return QIcon(icon_pixmap(nombre, tamano, color));
}

}  // namespace varnel
