#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <initializer_list>
#include <utility>

namespace varnel {

// Builders of the section cards shared by the forms.

// A 10 x 10 px coloured dot.
QLabel* punto_color(const QString& color, QWidget* parent = nullptr);

// Row with the dot and the title (object name "TituloSeccion", or "TituloSeccionGrande").
QWidget* titulo_seccion(const QString& color, const QString& texto, bool grande = false,
                        QWidget* parent = nullptr);

// A card frame and its layout, already holding the title row; the caller adds the fields.
std::pair<QFrame*, QVBoxLayout*> seccion(const QString& color, const QString& texto,
                                         bool grande = false, QWidget* parent = nullptr);

// The label above the widget (object name "Etiqueta").
QWidget* campo(const QString& etiqueta, QWidget* widget, QWidget* parent = nullptr);

// The widgets side by side with equal stretch.
QWidget* fila(std::initializer_list<QWidget*> widgets, QWidget* parent = nullptr);

}  // namespace varnel
