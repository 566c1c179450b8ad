#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <array>

namespace varnel {

// Colour theme; every colour is "#" plus six lower-case hexadecimal digits.
struct Tema {
    QString id;      // preset id, or the typed colour for a derived theme
    QString nombre;  // name shown to the user
    QString primario;
    QString primario_oscuro;
    QString primario_claro;
    QString fondo;  // dark background of sidebar and header
    QString texto;
    QString texto_secundario;
    QString texto_tenue;

    bool operator==(const Tema&) const = default;
};

inline constexpr const char* TEMA_POR_DEFECTO = "verde";
inline constexpr const char* NOMBRE_TEMA_PERSONALIZADO = "Personalizado";

// The presets, in the order the settings screen lists them.
extern const std::array<Tema, 5> TEMAS;

// A preset id (exact match) gives that preset; "#" plus six hexadecimal digits gives a theme
// derived from that colour; anything else gives the default preset.
Tema obtener_tema(const QString& id_o_color);

// The complete application style sheet from the template of the resources. Throws
// std::runtime_error when the template cannot be read.
QString generar_stylesheet(const QString& id_o_color, bool modo_oscuro = false);
// Same, over a template file of the caller's choice.
QString generar_stylesheet_desde(const QString& ruta_plantilla, const QString& id_o_color,
                                 bool modo_oscuro = false);

// Maps the light palette of a style sheet to the dark one (colour declarations only).
QString aplicar_modo_oscuro(const QString& hoja);

// The dark counterpart of a light-palette text colour, as dark mode maps the style sheet's text
// colours; any other colour comes back unchanged (lower case).
QString color_texto_oscuro(const QString& claro);

// The application palette of a mode, with `enlace` as the link colour. Light mode keeps every other
// role of the palette the application started with; dark mode gives the roles that unstyled
// widgets and code-painted parts read the dark colours of the style sheet.
QPalette paleta_de_modo(bool modo_oscuro, const QColor& enlace);

// True while the application palette is a dark one (its window colour is dark).
bool modo_oscuro_activo();

// A light-palette text or icon colour, and a light-palette background colour, as the active mode
// paints them.
QString color_segun_modo(const QString& claro);
QString fondo_segun_modo(const QString& claro);

// Replaces the seven colour placeholders of a template by the theme's colours.
QString reemplazar_colores(QString hoja, const Tema& tema);

}  // namespace varnel
