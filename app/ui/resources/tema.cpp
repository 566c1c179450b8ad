/*
 * Builds the application's style sheet and palette from a theme and a light or dark mode. A theme
 * is a preset or is derived from one "#rrggbb" colour through its hue and saturation. The template
 * is read, its literal light colours are swapped for dark ones when asked, and then the theme
 * placeholders are filled in. The active mode is not stored: it is read back from the application
 * palette, which the colour helpers consult on each call.
 */
#include "ui/resources/tema.h"

#include <QGuiApplication>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "ui/resources/recursos.h"

namespace varnel {

const std::array<Tema, 5> TEMAS = {{
    {"verde", "Verde", "#22c55e", "#16a34a", "#86efac", "#0e251a", "#f3f6f5", "#8bb19e", "#c3d5cc"},
    {"azul", "Azul", "#3b82f6", "#2563eb", "#93c5fd", "#0e1725", "#f3f4f6", "#8b9ab1", "#c3cad5"},
    {"violeta", "Violeta", "#8b5cf6", "#7c3aed", "#c4b5fd", "#150e25", "#f4f3f6", "#968bb1", "#c8c3d5"},
    {"naranja", "Naranja", "#f97316", "#ea580c", "#fdba74", "#25160e", "#f6f4f3", "#b1988b", "#d5c9c3"},
    {"rosa", "Rosa", "#ec4899", "#db2777", "#f9a8d4", "#250e1a", "#f6f3f5", "#b18b9e", "#d5c3cc"},
}};

namespace {

// Floating-point modulo with the sign of the divisor (1.0).
double fraccion(double x) { return x - std::floor(x); }

struct Hls {
    double h, l, s;
};

// Takes channels in 0..1 and returns hue, lightness and saturation in 0..1. "#22c55e" (34, 197,
// 94) gives l = 231/510 = 0.453, s = 163/231 = 0.706 and h = (2 + 1 - 0.632)/6 = 0.395.
Hls rgb_a_hls(double r, double g, double b) {
    const double maxc = std::max({r, g, b});
    const double minc = std::min({r, g, b});
    const double l = (minc + maxc) / 2.0;
    // Greys have no hue, and returning here also avoids dividing by a zero range below.
    if (minc == maxc) return {0.0, l, 0.0};
    const double rango = maxc - minc;
    const double s = l <= 0.5 ? rango / (maxc + minc) : rango / (2.0 - maxc - minc);
    const double rc = (maxc - r) / rango;
    const double gc = (maxc - g) / rango;
    const double bc = (maxc - b) / rango;
    double h;
    if (r == maxc) {
        h = bc - gc;
    } else if (g == maxc) {
        h = 2.0 + rc - bc;
    } else {
        h = 4.0 + gc - rc;
    }
    // With red highest and blue above green the hue is negative, so it is wrapped: -0.5/6 becomes
    // 0.917.
    return {fraccion(h / 6.0), l, s};
}

// One channel as a function of hue: it climbs from m1 to m2 over the first sixth, holds until one
// half, falls back by two thirds and stays at m1. The wrap is needed because callers pass the hue
// shifted by a third either way.
double canal(double m1, double m2, double hue) {
    hue = fraccion(hue);
    if (hue < 1.0 / 6.0) return m1 + (m2 - m1) * hue * 6.0;
    if (hue < 0.5) return m2;
    if (hue < 2.0 / 3.0) return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6.0;
    return m1;
}

// Nearest whole number of 0..255, an exact half going to the even neighbour.
int a_byte(double fraccion_canal) {
    const double x = fraccion_canal * 255.0;
    double entero = std::floor(x);
    const double resto = x - entero;
    // 0.5 gives 127.5, whose floor is odd, so the result is 128; 126.5 would stay at 126.
    if (resto > 0.5 || (resto == 0.5 && std::fmod(entero, 2.0) != 0.0)) entero += 1.0;
    return static_cast<int>(entero);
}

QString hls_a_hex(double h, double l, double s) {
    double r = l, g = l, b = l;
    if (s != 0.0) {
        // m2 is the highest channel and m1 the lowest, with l halfway between: l = 0.42 and s =
        // 0.4 give 0.588 and 0.252.
        const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
        const double m1 = 2.0 * l - m2;
        r = canal(m1, m2, h + 1.0 / 3.0);
        g = canal(m1, m2, h);
        b = canal(m1, m2, h - 1.0 / 3.0);
    }
    return QStringLiteral("#%1%2%3")
        .arg(a_byte(r), 2, 16, QLatin1Char('0'))
        .arg(a_byte(g), 2, 16, QLatin1Char('0'))
        .arg(a_byte(b), 2, 16, QLatin1Char('0'));
}

// Expects "#" and six hex digits, which obtener_tema has checked. The lightness of the colour is
// dropped; each shade has its own fixed one.
Tema tema_derivado(const QString& color) {
    const auto leer = [&](int desde) { return color.mid(desde, 2).toInt(nullptr, 16) / 255.0; };
    const Hls hls = rgb_a_hls(leer(1), leer(3), leer(5));
    // Keeps dull colours from giving a grey theme. "#808080" has hue 0 and saturation 0, is raised
    // to 0.4, and its shade at lightness 0.42 comes out as "#964040", a red.
    const double s = std::max(hls.s, 0.4);
    const double h = hls.h;
    return Tema{color,
                NOMBRE_TEMA_PERSONALIZADO,
                hls_a_hex(h, 0.42, s),
                hls_a_hex(h, 0.34, s),
                hls_a_hex(h, 0.72, 0.75 * s),
                hls_a_hex(h, 0.10, 0.45),
                hls_a_hex(h, 0.96, 0.15),
                hls_a_hex(h, 0.62, 0.20),
                hls_a_hex(h, 0.80, 0.18)};
}

// Falls back to the first preset if no entry carries the default id.
const Tema& tema_por_defecto() {
    for (const Tema& t : TEMAS) {
        if (t.id == QLatin1String(TEMA_POR_DEFECTO)) return t;
    }
    return TEMAS.front();
}

using Mapa = std::initializer_list<std::pair<const char*, const char*>>;

// Keys must be in lower case, since mapear_colores lowers the colour it looks up. The three maps
// are separate because one colour changes by role: "#ffffff" becomes "#1e293b" as a background and
// "#475569" as a border.
const Mapa MAPA_FONDO = {
    {"#ffffff", "#1e293b"}, {"#f8fafc", "#0f172a"}, {"#f1f5f9", "#243247"},
    {"#e2e8f0", "#334155"}, {"#cbd5e1", "#475569"}, {"#f0fdf4", "#123327"},
    {"#eef2ff", "#27264a"}, {"#dbeafe", "#172f52"}, {"#fee2e2", "#49252b"},
};
const Mapa MAPA_TEXTO = {
    {"#0f172a", "#f1f5f9"}, {"#1e293b", "#e2e8f0"}, {"#334155", "#dbe5f0"},
    {"#475569", "#cbd5e1"}, {"#64748b", "#b8c5d3"}, {"#94a3b8", "#cbd5e1"},
    {"#14532d", "#f0fdf4"}, {"#166534", "#dcfce7"}, {"#2563eb", "#60a5fa"},
};
const Mapa MAPA_BORDE = {
    {"#e2e8f0", "#475569"}, {"#cbd5e1", "#475569"}, {"#94a3b8", "#64748b"}, {"#ffffff", "#475569"},
};

// Copies the text between colours untouched and replaces the colours found in the map; others keep
// their original spelling. With the border map, "1px solid #E2E8F0" becomes "1px solid #475569".
// Replacements are not scanned again, so a result that is also a key is not mapped twice.
QString mapear_colores(const QString& valor, const Mapa& mapa) {
    static const QRegularExpression color(QStringLiteral("#[0-9A-Fa-f]{6}"));
    QString salida;
    qsizetype desde = 0;
    for (auto it = color.globalMatch(valor); it.hasNext();) {
        const auto m = it.next();
        salida += valor.mid(desde, m.capturedStart() - desde);
        const QString clave = m.captured().toLower();
        QString reemplazo = m.captured();
        for (const auto& [claro, oscuro] : mapa) {
            if (clave == QLatin1String(claro)) {
                reemplazo = QLatin1String(oscuro);
                break;
            }
        }
        salida += reemplazo;
        desde = m.capturedEnd();
    }
    salida += valor.mid(desde);
    return salida;
}

}  // namespace

// Preset ids are tried first. A preset's own colour is not its id, so "#22c55e" yields a derived
// theme, not the green preset. Anything else, including empty text, gets the default.
Tema obtener_tema(const QString& id_o_color) {
    for (const Tema& t : TEMAS) {
        if (t.id == id_o_color) return t;
    }
    static const QRegularExpression hex(QStringLiteral("\\A#[0-9A-Fa-f]{6}\\z"));
    if (hex.match(id_o_color).hasMatch()) return tema_derivado(id_o_color);
    return tema_por_defecto();
}

// Rewrites the listed colour declarations and copies everything else through. Each declaration has
// to end in a semicolon, because the value is taken up to the next one, even past a closing brace.
// In "selection-background-color" only "background-color" matches, and the prefix is copied as it
// stands.
QString aplicar_modo_oscuro(const QString& hoja) {
    static const QRegularExpression declaracion(QStringLiteral(
        "\\b(alternate-background-color|background-color|background|gridline-color|"
        "border-top|border-bottom|border-left|border-right|border-color|border|color)"
        ":\\s*([^;]*);"));
    QString salida;
    qsizetype desde = 0;
    for (auto it = declaracion.globalMatch(hoja); it.hasNext();) {
        const auto m = it.next();
        salida += hoja.mid(desde, m.capturedStart() - desde);
        const QString nombre = m.captured(1);
        // Only the exact name "color" counts as text; gridline-color falls to the border map.
        const Mapa& mapa = nombre == QLatin1String("color")      ? MAPA_TEXTO
                           : nombre.contains(QLatin1String("background")) ? MAPA_FONDO
                                                                          : MAPA_BORDE;
        salida += nombre + QStringLiteral(": ") + mapear_colores(m.captured(2), mapa) +
                  QLatin1Char(';');
        desde = m.capturedEnd();
    }
    salida += hoja.mid(desde);
    return salida;
}

// The result is in lower case even when the colour has no counterpart; icon() relies on this to
// detect an unmapped colour.
QString color_texto_oscuro(const QString& claro) { return mapear_colores(claro.toLower(), MAPA_TEXTO); }

// The starting palette is captured on the first call, so that call must come before a dark palette
// is set on the application; otherwise returning to light mode would start from dark colours.
QPalette paleta_de_modo(bool modo_oscuro, const QColor& enlace) {
    // The palette of the start, before any mode was applied.
    static const QPalette inicial = QGuiApplication::palette();
    QPalette paleta = inicial;
    if (modo_oscuro) {
        const auto poner = [&](QPalette::ColorRole rol, const char* color) {
            paleta.setColor(QPalette::All, rol, QColor(QLatin1String(color)));
        };
        poner(QPalette::Window, "#0f172a");
        poner(QPalette::WindowText, "#e2e8f0");
        poner(QPalette::Base, "#1e293b");
        poner(QPalette::AlternateBase, "#0f172a");
        poner(QPalette::Text, "#e2e8f0");
        poner(QPalette::PlaceholderText, "#94a3b8");
        poner(QPalette::Button, "#1e293b");
        poner(QPalette::ButtonText, "#e2e8f0");
        poner(QPalette::BrightText, "#ffffff");
        poner(QPalette::ToolTipBase, "#0f172a");
        poner(QPalette::ToolTipText, "#f1f5f9");
        poner(QPalette::Highlight, "#123327");
        poner(QPalette::HighlightedText, "#f0fdf4");
        poner(QPalette::Light, "#475569");
        poner(QPalette::Midlight, "#334155");
        poner(QPalette::Mid, "#334155");
        poner(QPalette::Dark, "#0f172a");
        poner(QPalette::Shadow, "#020617");
        // Must follow the calls above, which write every colour group and would overwrite the
        // disabled shade.
        for (const auto rol : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            paleta.setColor(QPalette::Disabled, rol, QColor(QStringLiteral("#8a94a3")));
        }
    }
    paleta.setColor(QPalette::Link, enlace);
    paleta.setColor(QPalette::LinkVisited, enlace);
    return paleta;
}

// The dark window colour "#0f172a" has a lightness of about 0.11. The answer changes only once the
// new palette is set on the application, and a dark system palette counts as dark too.
bool modo_oscuro_activo() { return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5; }

QString color_segun_modo(const QString& claro) {
    return modo_oscuro_activo() ? color_texto_oscuro(claro) : claro;
}

QString fondo_segun_modo(const QString& claro) {
    // Light mode returns the text untouched, while dark mode also lowers its case.
    return modo_oscuro_activo() ? mapear_colores(claro.toLower(), MAPA_FONDO) : claro;
}

QString reemplazar_colores(QString hoja, const Tema& tema) {
    const std::pair<const char*, const QString*> marcadores[] = {
        {"__COLOR_PRIMARY_DARK__", &tema.primario_oscuro},
        {"__COLOR_PRIMARY_LIGHT__", &tema.primario_claro},
        {"__COLOR_PRIMARY__", &tema.primario},
        {"__COLOR_FONDO_OSCURO__", &tema.fondo},
        {"__COLOR_FONDO_TEXTO_SECUNDARIO__", &tema.texto_secundario},
        {"__COLOR_FONDO_TEXTO_TENUE__", &tema.texto_tenue},
        {"__COLOR_FONDO_TEXTO__", &tema.texto},
    };
    // No placeholder is contained in another, thanks to the closing double underscore, so their
    // order does not matter.
    for (const auto& [marcador, color] : marcadores) {
        hoja.replace(QLatin1String(marcador), *color);
    }
    return hoja;
}

QString generar_stylesheet_desde(const QString& ruta_plantilla, const QString& id_o_color,
                                 bool modo_oscuro) {
    const Tema tema = obtener_tema(id_o_color);
    QFile archivo(ruta_plantilla);
    if (!archivo.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("No se pudo leer la plantilla de estilos " +
                                 ruta_plantilla.toStdString() + ": " +
                                 archivo.errorString().toStdString());
    }
    QString hoja = QString::fromUtf8(archivo.readAll());
    // Dark mapping comes before the theme colours so that these stay exact: the blue preset's
    // "#2563eb" is also a text map key and would turn into "#60a5fa".
    if (modo_oscuro) hoja = aplicar_modo_oscuro(hoja);
    return reemplazar_colores(std::move(hoja), tema);
}

QString generar_stylesheet(const QString& id_o_color, bool modo_oscuro) {
    asegurar_recursos();
    return generar_stylesheet_desde(ruta_recurso(QLatin1String(RECURSO_PLANTILLA_ESTILOS)),
                                    id_o_color, modo_oscuro);
}

}  // namespace varnel
