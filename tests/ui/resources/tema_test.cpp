/*
 * Tests the path from a theme id to the finished style sheet: an id or typed colour becomes a set
 * of colours, these replace the markers of a template, and dark mode rewrites the remaining light
 * colours. The first tests check each step alone with exact strings. The later ones read the real
 * sheet with regular expressions, or apply it to widgets and measure what is drawn. Palette and
 * style sheet belong to the whole application, so tests that change them set them back for those
 * that follow.
 */
#include "ui/resources/tema.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "ui/resources/archivo_temporal.h"
#include "ui/resources/recursos.h"

namespace varnel {
namespace {

TEST(ObtenerTema, BuscaPresetsPorIdExactoYCaeEnVerde) {
    struct Caso {
        const char* entrada;
        const char* nombre;
        const char* id;
    };
    // Ids are case-sensitive, so "AZUL" falls back to green. A custom colour needs "#" and exactly
    // six hexadecimal digits with nothing around them: five, seven, a "g" or a leading space all
    // fall back. An accepted one keeps its id as typed, capitals included.
    const Caso casos[] = {
        {"azul", "Azul", "azul"},
        {"rosa", "Rosa", "rosa"},
        {"AZUL", "Verde", "verde"},
        {"", "Verde", "verde"},
        {"#12345", "Verde", "verde"},
        {"123456", "Verde", "verde"},
        {"#1234567", "Verde", "verde"},
        {"#12345g", "Verde", "verde"},
        {" #123456", "Verde", "verde"},
        {"#3B82F6", "Personalizado", "#3B82F6"},
        {"#22c55e", "Personalizado", "#22c55e"},
    };
    for (const auto& c : casos) {
        const Tema t = obtener_tema(QString::fromUtf8(c.entrada));
        EXPECT_EQ(t.nombre, QString::fromUtf8(c.nombre)) << c.entrada;
        EXPECT_EQ(t.id, QString::fromUtf8(c.id)) << c.entrada;
    }
}

TEST(ObtenerTema, PresetsEnOrdenConSusColores) {
    ASSERT_EQ(TEMAS.size(), 5u);
    const char* ids[] = {"verde", "azul", "violeta", "naranja", "rosa"};
    for (std::size_t i = 0; i < TEMAS.size(); ++i) EXPECT_EQ(TEMAS[i].id, ids[i]);
    const Tema v = obtener_tema(TEMA_POR_DEFECTO);
    EXPECT_EQ(v, (Tema{"verde", "Verde", "#22c55e", "#16a34a", "#86efac", "#0e251a", "#f3f6f5",
                       "#8bb19e", "#c3d5cc"}));
}

TEST(ObtenerTema, DerivaLosSieteColoresDelColorTipeado) {
    const Tema azul = obtener_tema(QStringLiteral("#0000FF"));
    // The hue stays at 240 degrees in all seven colours while lightness changes. Taking lightness
    // as (max + min) / 510, the typed blue has 0.50, the primary 214/510 or about 0.42, and the
    // dark primary 173/510 or about 0.34. The derived colours are in lower case although the id is
    // not.
    EXPECT_EQ(azul, (Tema{"#0000FF", "Personalizado", "#0000d6", "#0000ad", "#8282ed", "#0e0e25",
                          "#f3f3f6", "#8b8bb1", "#c3c3d5"}));
    // Greys have hue 0 and saturation 0: raised to 0.4, they give red-tinted colours.
    for (const char* gris : {"#000000", "#FFFFFF", "#808080"}) {
        const Tema t = obtener_tema(QString::fromLatin1(gris));
        // Black, white and mid-grey give the same background and text, so the lightness of the
        // typed colour has no effect on these two.
        EXPECT_EQ(t.fondo, "#250e0e") << gris;
        EXPECT_EQ(t.texto, "#f6f3f3") << gris;
        EXPECT_EQ(t.id, QString::fromLatin1(gris));
    }
    // \z matches just at the very end, whereas $ would also accept a trailing newline.
    const QRegularExpression formato(QStringLiteral("\\A#[0-9a-f]{6}\\z"));
    const Tema t = obtener_tema(QStringLiteral("#A1b2C3"));
    for (const QString* c : {&t.primario, &t.primario_oscuro, &t.primario_claro, &t.fondo, &t.texto,
                             &t.texto_secundario, &t.texto_tenue}) {
        EXPECT_TRUE(formato.match(*c).hasMatch()) << c->toStdString();
    }
}

TEST(ModoOscuro, ReescribeLasDeclaracionesDeColor) {
    struct Caso {
        const char* claro;
        const char* oscuro;
    };
    // The replacement depends on the property as well as the colour: #2563eb becomes lighter as
    // text but stays as a background, and #94a3b8 gives #64748b on a gridline but #cbd5e1 in
    // border-top-color. Spacing after the colon is reduced to one space even where the colour
    // stays, as with color:#22c55e and the border-left value that starts on a new line.
    const Caso casos[] = {
        {"background-color: #FFFFFF;", "background-color: #1e293b;"},
        {"color:#0f172a;", "color: #f1f5f9;"},
        {"border: 1px solid #E2E8F0;", "border: 1px solid #475569;"},
        {"color:#22c55e;", "color: #22c55e;"},
        {"color: #2563eb;", "color: #60a5fa;"},
        {"background-color: #2563eb;", "background-color: #2563eb;"},
        {"background: #f1f5f9;", "background: #243247;"},
        {"alternate-background-color: #f8fafc;", "alternate-background-color: #0f172a;"},
        {"selection-background-color: #ffffff;", "selection-background-color: #1e293b;"},
        {"selection-color: #0f172a;", "selection-color: #f1f5f9;"},
        {"gridline-color: #94a3b8;", "gridline-color: #64748b;"},
        {"gridline-color: #e2e8f0;", "gridline-color: #475569;"},
        {"border-top-color: #94a3b8;", "border-top-color: #cbd5e1;"},
        {"outline-color: #e2e8f0;", "outline-color: #e2e8f0;"},
        {"border-color: #cbd5e1;", "border-color: #475569;"},
        {"border-bottom: 1px solid #94a3b8;", "border-bottom: 1px solid #64748b;"},
        {"border-left:\n  2px solid #ffffff;", "border-left: 2px solid #475569;"},
        // Short forms, names and unknown colours stay; an eight-digit colour keeps its tail.
        {"color: #fff;", "color: #fff;"},
        {"background-color: white;", "background-color: white;"},
        {"background-color: #ffffff80;", "background-color: #1e293b80;"},
        {"border: 1px solid #FFFFFF #e2e8f0;", "border: 1px solid #475569 #475569;"},
        // Not colour declarations.
        {"border-radius: 8px;", "border-radius: 8px;"},
        {"font-size: 12px;", "font-size: 12px;"},
        // Placeholders are left to the theme.
        {"color:__COLOR_PRIMARY__;", "color: __COLOR_PRIMARY__;"},
        {"QLabel { color: #64748b; }", "QLabel { color: #b8c5d3; }"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(aplicar_modo_oscuro(QString::fromUtf8(c.claro)).toStdString(), c.oscuro) << c.claro;
    }
}

TEST(ModoOscuro, LaPaletaOscuraVuelveALaDelInicio) {
    // Must be read before the first setPalette call, because it is the reference for the way back
    // to light mode.
    const QPalette inicial = QGuiApplication::palette();
    const QColor enlace(QStringLiteral("#15803d"));
    EXPECT_FALSE(modo_oscuro_activo());
    QApplication::setPalette(paleta_de_modo(true, QColor(QStringLiteral("#86efac"))));
    // Nothing but the palette has changed since the previous check, so setting it is enough to
    // switch the mode.
    EXPECT_TRUE(modo_oscuro_activo());
    const QPalette oscura = QGuiApplication::palette();
    // Unstyled widgets read light text on a dark ground.
    EXPECT_EQ(oscura.color(QPalette::Button).name(), "#1e293b");
    EXPECT_EQ(oscura.color(QPalette::ButtonText).name(), "#e2e8f0");
    EXPECT_EQ(oscura.color(QPalette::Link).name(), "#86efac");
    EXPECT_EQ(color_segun_modo(QStringLiteral("#475569")), "#cbd5e1");
    EXPECT_EQ(fondo_segun_modo(QStringLiteral("#ffffff")), "#1e293b");
    // Red has no dark counterpart and passes through unchanged.
    EXPECT_EQ(color_segun_modo(QStringLiteral("#dc2626")), "#dc2626");

    QApplication::setPalette(paleta_de_modo(false, enlace));
    EXPECT_FALSE(modo_oscuro_activo());
    QPalette esperada = inicial;
    // Light mode uses the link colour it is given, so the reference needs it too before the two
    // are compared.
    esperada.setColor(QPalette::Link, enlace);
    esperada.setColor(QPalette::LinkVisited, enlace);
    for (const auto rol : {QPalette::Window, QPalette::Base, QPalette::Text, QPalette::Button, QPalette::Link}) {
        EXPECT_EQ(QGuiApplication::palette().color(rol), esperada.color(rol)) << rol;
    }
    // In light mode both helpers return their input as it is.
    EXPECT_EQ(color_segun_modo(QStringLiteral("#475569")), "#475569");
    EXPECT_EQ(fondo_segun_modo(QStringLiteral("#ffffff")), "#ffffff");
}

class Plantilla : public ::testing::Test {
protected:
    QString escribir(const QByteArray& contenido) {
        return escribir_temporal(dir, QStringLiteral("p.qss"), contenido);
    }
    // Created anew for each test and removed with its files when the test ends.
    QTemporaryDir dir;
};

TEST_F(Plantilla, ReemplazaLosMarcadoresEnAmbosModos) {
    // The closing double underscore keeps any marker from being the start of a longer one:
    // __COLOR_PRIMARY__ does not occur inside __COLOR_PRIMARY_DARK__. The marker in rule b has no
    // space after its colon, which shows whether a mode rewrites the declaration.
    const QString ruta = escribir(
        "a { color: __COLOR_PRIMARY__; background-color: __COLOR_PRIMARY_DARK__; }\n"
        "b { border: 1px solid __COLOR_PRIMARY_LIGHT__; color:__COLOR_FONDO_TEXTO__; }\n"
        "c { background: __COLOR_FONDO_OSCURO__; color: __COLOR_FONDO_TEXTO_SECUNDARIO__; }\n"
        "d { color: __COLOR_FONDO_TEXTO_TENUE__; background-color: #ffffff; }\n");
    const QString claro = generar_stylesheet_desde(ruta, QStringLiteral("azul"));
    EXPECT_EQ(claro.toStdString(),
              "a { color: #3b82f6; background-color: #2563eb; }\n"
              "b { border: 1px solid #93c5fd; color:#f3f4f6; }\n"
              "c { background: #0e1725; color: #8b9ab1; }\n"
              "d { color: #c3cad5; background-color: #ffffff; }\n");
    // Of the colours, just the fixed white background changes; those of the theme are the same in
    // both modes. Rule b gains its space because the dark rewriting normalises the declarations it
    // handles.
    const QString oscuro = generar_stylesheet_desde(ruta, QStringLiteral("azul"), true);
    EXPECT_EQ(oscuro.toStdString(),
              "a { color: #3b82f6; background-color: #2563eb; }\n"
              "b { border: 1px solid #93c5fd; color: #f3f4f6; }\n"
              "c { background: #0e1725; color: #8b9ab1; }\n"
              "d { color: #c3cad5; background-color: #1e293b; }\n");
}

TEST_F(Plantilla, UnaPlantillaFaltanteEsUnErrorConLaRuta) {
    const QString ruta = dir.filePath(QStringLiteral("no_existe.qss"));
    // A try block instead of EXPECT_THROW, because the message has to be inspected as well: it
    // must name the missing file.
    try {
        generar_stylesheet_desde(ruta, QStringLiteral("verde"));
        FAIL() << "se esperaba un error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no_existe.qss"), std::string::npos) << e.what();
    }
}

TEST(PlantillaPropia, NoDejaMarcadoresYTerminaCadaDeclaracion) {
    for (bool oscuro : {false, true}) {
        const QString hoja = generar_stylesheet(QStringLiteral("#3B82F6"), oscuro);
        // A nearly empty sheet would pass the checks for absent text below, so a minimum length
        // comes first.
        EXPECT_GT(hoja.size(), 1000);
        EXPECT_FALSE(hoja.contains(QStringLiteral("__COLOR_"))) << oscuro;
        // Looks for the derived primary colour, which differs from the typed one.
        EXPECT_TRUE(hoja.contains(obtener_tema(QStringLiteral("#3B82F6")).primario));
    }
    // In dark mode the light card background is gone from every background declaration.
    const QString oscura = generar_stylesheet(QStringLiteral("verde"), true);
    EXPECT_FALSE(oscura.contains(QRegularExpression(QStringLiteral("background[a-z-]*: #ffffff"))));
    // Every declaration ends with a semicolon: no property is followed directly by a brace.
    const QString clara = generar_stylesheet(QStringLiteral("verde"));
    // Matches a colon that reaches a closing brace with no semicolon in between. Selectors such as
    // a:hover do not trip it, since their opening brace ends the match.
    EXPECT_FALSE(clara.contains(QRegularExpression(QStringLiteral(":[^;{}]*\\}"))));
}

// Relative luminance of "#rrggbb" (0 black, 1 white).
double luminancia(const QString& hex) {
    const QColor c(hex);
    // Undoes the sRGB curve, with a straight line near black and a power above it. For #1e293b the
    // channels become about 0.013, 0.022 and 0.044, and the weighted sum is about 0.022.
    auto lineal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lineal(c.redF()) + 0.7152 * lineal(c.greenF()) + 0.0722 * lineal(c.blueF());
}

TEST(PlantillaPropia, EnModoOscuroNingunFondoQuedaClaro) {
    // Takes the whole value up to the semicolon, so a gradient has each of its six-digit colours
    // checked, not just the first.
    const QRegularExpression fondo(QStringLiteral("background[a-z-]*: ([^;]*);"));
    const QRegularExpression color(QStringLiteral("#[0-9a-fA-F]{6}"));
    for (const auto& tema : TEMAS) {
        const QString hoja = generar_stylesheet(tema.id, true);
        for (auto d = fondo.globalMatch(hoja); d.hasNext();) {
            const auto declaracion = d.next();
            for (auto c = color.globalMatch(declaracion.captured(1)); c.hasNext();) {
                const QString hex = c.next().captured(0);
                // The limit lets saturated and mid-tone backgrounds through but stops near-whites:
                // #f1f5f9 is at about 0.91 and white at 1.
                EXPECT_LT(luminancia(hex), 0.75) << tema.id.toStdString() << ": " << declaracion.captured(0).toStdString();
            }
        }
        // The windows themselves (main window, dialogs, login and first run) take the dark background.
        const auto ventanas = QRegularExpression(QStringLiteral(
                                  "QMainWindow, QDialog, QWidget#VentanaIngreso \\{\\s*background-color: (#[0-9a-f]{6});"))
                                  .match(hoja);
        ASSERT_TRUE(ventanas.hasMatch()) << tema.id.toStdString();
        EXPECT_LT(luminancia(ventanas.captured(1)), 0.05) << ventanas.captured(1).toStdString();
    }
}

// WCAG contrast ratio of two "#rrggbb" colours (1 to 21).
double contraste(const QString& a, const QString& b) {
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21, and equal colours give 1.
    const double la = luminancia(a), lb = luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(PlantillaPropia, ElTextoSeleccionadoSeLeeEnAmbosModos) {
    // Every rule that sets both selection colours keeps the selected text readable on its
    // background, for every preset, light and dark. A combo box's popup may paint with the
    // combo's highlight and its list's text colour, so those are checked crosswise too.
    const QRegularExpression regla(QStringLiteral("([^{}]*)\\{([^{}]*)\\}"));
    const QRegularExpression fondo(QStringLiteral("selection-background-color: (#[0-9a-f]{6});"));
    // The lookbehind rejects a longer property name that merely ends in selection-color.
    const QRegularExpression texto(QStringLiteral("(?<![a-z-])selection-color: (#[0-9a-f]{6});"));
    for (const auto& tema : TEMAS) {
        for (bool oscuro : {false, true}) {
            const std::string caso = tema.id.toStdString() + (oscuro ? " oscuro" : " claro");
            const QString hoja = generar_stylesheet(tema.id, oscuro);
            QStringList fondos_combo, textos_combo;
            int reglas = 0;
            for (auto r = regla.globalMatch(hoja); r.hasNext();) {
                const auto m = r.next();
                const QString cuerpo = m.captured(2);
                const auto f = fondo.match(cuerpo);
                const auto c = texto.match(cuerpo);
                // Collected before the check for both colours, because a combo rule may set just
                // one of them and still take part in the crosswise comparison.
                if (m.captured(1).contains(QStringLiteral("QComboBox"))) {
                    if (f.hasMatch()) fondos_combo << f.captured(1);
                    if (c.hasMatch()) textos_combo << c.captured(1);
                }
                if (!f.hasMatch() || !c.hasMatch()) continue;
                ++reglas;
                // 4.5 is the WCAG AA minimum for text of normal size.
                EXPECT_GE(contraste(f.captured(1), c.captured(1)), 4.5) << caso << ": " << cuerpo.toStdString();
            }
            // Without this and the next check, a sheet whose selection rules no longer match the
            // patterns would pass with nothing compared.
            EXPECT_GT(reglas, 0) << caso;
            ASSERT_FALSE(fondos_combo.isEmpty()) << caso;
            for (const auto& f : fondos_combo)
                for (const auto& c : textos_combo)
                    EXPECT_GE(contraste(f, c), 4.5) << caso << ": combo " << f.toStdString() << " / " << c.toStdString();
        }
    }
}

TEST(PlantillaPropia, LosCamposDeFechaYNumeroMuestranSuTextoEntero) {
    // At its natural size, with the program's own fonts (whose digits differ in width), a date
    // field with a calendar and a spin box leave their text room beside the arrows the style
    // sheet draws, in both modes.
    asegurar_recursos();
    // Loaded before any width is measured, since a substitute font would give other sizes.
    cargar_fuentes();
    for (bool oscuro : {false, true}) {
        qApp->setStyleSheet(generar_stylesheet(QStringLiteral("verde"), oscuro));
        QDateEdit fecha(QDate(2028, 8, 28));
        fecha.setCalendarPopup(true);
        fecha.setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        QSpinBox numero;
        numero.setRange(0, 999999);
        // The largest value in the range, so it needs the most digits the field can hold.
        numero.setValue(999999);
        for (QAbstractSpinBox* campo : {static_cast<QAbstractSpinBox*>(&fecha), static_cast<QAbstractSpinBox*>(&numero)}) {
            campo->resize(campo->sizeHint());
            campo->show();
            // Lets the pending show and layout events run first; the inner editor's geometry is
            // read right after.
            QCoreApplication::processEvents();
            // The line edit is a child that the spin box creates for itself, so it has to be
            // searched for.
            const auto* editor = campo->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            const int necesario = editor->fontMetrics().horizontalAdvance(editor->text());
            // The line edit keeps 2 px on each side of its text.
            EXPECT_GE(editor->contentsRect().width() - 4, necesario)
                << (oscuro ? "oscuro: " : "claro: ") << editor->text().toStdString();
        }
    }
    // The sheet applies to the whole application and would otherwise style the widgets of later
    // tests.
    qApp->setStyleSheet(QString());
}

TEST(PlantillaPropia, LaCasillaDeUnaFilaSeVeEnAmbosModos) {
    // An unticked check box in a table row (pending sales to tick) stands out from its cell.
    for (bool oscuro : {false, true}) {
        qApp->setStyleSheet(generar_stylesheet(QStringLiteral("verde"), oscuro));
        QTableWidget tabla(1, 2);
        auto* casilla = new QTableWidgetItem();
        // Without the selectable flag the cell can't take the selection colours, which would
        // change the ground being measured.
        casilla->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        casilla->setCheckState(Qt::Unchecked);
        tabla.setItem(0, 0, casilla);
        tabla.setColumnWidth(0, 40);
        tabla.resize(300, 120);
        tabla.show();
        QCoreApplication::processEvents();
        // The rectangle is in viewport coordinates, so the picture is taken from the viewport and
        // not from the table, whose headers would shift it.
        const QRect celda = tabla.visualItemRect(casilla);
        const QImage imagen = tabla.viewport()->grab(celda).toImage();
        // Sampled near the right edge at mid-height, away from the box drawn at the left, to stand
        // for the cell's own colour.
        const QString fondo = QColor(imagen.pixel(imagen.width() - 2, imagen.height() / 2)).name();
        // Starts at 1, the lowest possible ratio, and keeps the strongest contrast of any pixel in
        // the cell; a box that blends into its cell stays near 1.
        double mayor = 1.0;
        for (int x = 0; x < imagen.width(); ++x)
            for (int y = 0; y < imagen.height(); ++y)
                mayor = std::max(mayor, contraste(QColor(imagen.pixel(x, y)).name(), fondo));
        EXPECT_GE(mayor, 2.5) << (oscuro ? "oscuro" : "claro");
    }
    qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace varnel
