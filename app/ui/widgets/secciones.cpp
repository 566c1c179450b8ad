/*
 * Builds the pieces of a form by nesting one helper in another: a card holds a title row, the
 * title row holds a dot, and callers append labelled fields or rows to the layout they get back.
 * Each inner widget is parented to its container, so Qt frees the whole tree with the outermost
 * one. Apart from the dot, nothing here sets colours or fonts; object names and the "card"
 * property give a style sheet something to select.
 */
#include "ui/widgets/secciones.h"

#include <QHBoxLayout>

namespace varnel {

QLabel* punto_color(const QString& color, QWidget* parent) {
    auto* punto = new QLabel(parent);
    punto->setFixedSize(10, 10);
    // The 5 px radius is half of the fixed 10 px side, which turns the square into a circle.
    punto->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 5px;").arg(color));
    return punto;
}

QWidget* titulo_seccion(const QString& color, const QString& texto, bool grande, QWidget* parent) {
    auto* fila_titulo = new QWidget(parent);
    auto* caja = new QHBoxLayout(fila_titulo);
    caja->setContentsMargins(0, 0, 0, 4);
    caja->setSpacing(8);
    caja->addWidget(punto_color(color, fila_titulo));
    auto* titulo = new QLabel(texto, fila_titulo);
    titulo->setObjectName(grande ? QStringLiteral("TituloSeccionGrande")
                                 : QStringLiteral("TituloSeccion"));
    caja->addWidget(titulo);
    // The stretch takes the spare width, so the dot and the title stay together at the start of
    // the row.
    caja->addStretch();
    return fila_titulo;
}

std::pair<QFrame*, QVBoxLayout*> seccion(const QString& color, const QString& texto, bool grande,
                                         QWidget* parent) {
    auto* tarjeta = new QFrame(parent);
    tarjeta->setProperty("card", true);
    auto* caja = new QVBoxLayout(tarjeta);
    caja->setContentsMargins(16, 16, 16, 16);
    caja->setSpacing(10);
    caja->addWidget(titulo_seccion(color, texto, grande, tarjeta));
    return {tarjeta, caja};
}

QWidget* campo(const QString& etiqueta, QWidget* widget, QWidget* parent) {
    auto* contenedor = new QWidget(parent);
    auto* caja = new QVBoxLayout(contenedor);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(4);
    // Styled by the shared sheet, so that the dark mode reaches it too.
    auto* texto = new QLabel(etiqueta, contenedor);
    texto->setObjectName(QStringLiteral("Etiqueta"));
    // With a buddy set, an "&" shortcut in the label moves the focus to the widget.
    texto->setBuddy(widget);
    caja->addWidget(texto);
    // The layout reparents the widget to the container, which owns it from here on.
    caja->addWidget(widget);
    return contenedor;
}

QWidget* fila(std::initializer_list<QWidget*> widgets, QWidget* parent) {
    auto* contenedor = new QWidget(parent);
    auto* caja = new QHBoxLayout(contenedor);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(12);
    for (QWidget* w : widgets) caja->addWidget(w, 1);
    return contenedor;
}

}  // namespace varnel
