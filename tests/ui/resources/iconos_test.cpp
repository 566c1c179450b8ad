/*
 * Checks icons from the font up to the drawn picture: each listed glyph paints something, pixmaps
 * carry just the requested colour, and labels use the icon font. Drawing needs the fonts
 * registered with the application, so the fixture loads them before its first test. The mode test
 * changes the application palette, which all widgets share, and puts the light one back at the
 * end.
 */
#include "ui/resources/iconos.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

#include "ui/resources/recursos.h"
#include "ui/resources/tema.h"
#include "ui/resources/tinta_icono.h"

namespace varnel {
namespace {

class Iconos : public ::testing::Test {
protected:
    // Runs once for the whole suite, not once per test; font registration lasts for the process.
    static void SetUpTestSuite() { cargar_fuentes(); }
};

// Counts a pixel as painted at any alpha above 0, so faint smoothed edges count too.
int pixeles_pintados(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

TEST_F(Iconos, LaFuenteDeIconosTraeCadaGlifo) {
    ASSERT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(FAMILIA_ICONOS)))
        << "falta la fuente de íconos: correr scripts/setup.sh";
    for (const auto& c : ICON_CODEPOINTS) {
        const QImage img = icon_pixmap(c.nombre, 24, QStringLiteral("#000000")).toImage();
        // A missing glyph would draw nothing or a replacement box of a few straight lines.
        EXPECT_GT(pixeles_pintados(img), 20) << c.nombre;
    }
    // Two different icons are different pictures.
    EXPECT_NE(icon_pixmap("wifi", 24).toImage(), icon_pixmap("search", 24).toImage());
}

TEST_F(Iconos, ElPixmapEsTransparenteFueraDelGlifoYDelColorPedido) {
    const QImage img = icon_pixmap("wifi", 16, QStringLiteral("#22c55e"))
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(16, 16));
    int transparentes = 0, opacos = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb p = img.pixel(x, y);
            // Pixels with an alpha between 1 and 254, the smoothed edges, fall in neither count
            // and their colour is not checked.
            if (qAlpha(p) == 0) {
                ++transparentes;
                // The whole 32-bit value must be 0, so no colour stays behind in a transparent
                // pixel.
                EXPECT_EQ(p, 0u) << x << "," << y;
            } else if (qAlpha(p) == 255) {
                ++opacos;
                EXPECT_EQ(QColor(p).name(), "#22c55e");
            }
        }
    }
    EXPECT_GT(transparentes, 0);
    EXPECT_GT(opacos, 0);
}

QString tinta(const QIcon& i) { return tinta_icono(i).name(); }

TEST_F(Iconos, UnGrisDeTextoSeAclaraMientrasRigeElModoOscuro) {
    const QColor enlace(QStringLiteral("#15803d"));
    // Both icons are created once, before the palette changes. Expecting new colours from the same
    // objects means the colour has to be chosen when the icon is drawn, not when it is built.
    const QIcon gris = icon("edit", 18, QStringLiteral("#475569"));
    const QIcon rojo = icon("close", 18, QStringLiteral("#dc2626"));
    EXPECT_EQ(tinta(gris), "#475569");
    QApplication::setPalette(paleta_de_modo(true, enlace));
    // The same icon, already set on its button, is drawn light on the dark ground.
    EXPECT_EQ(tinta(gris), "#cbd5e1");
    EXPECT_EQ(tinta(rojo), "#dc2626");
    QApplication::setPalette(paleta_de_modo(false, enlace));
    EXPECT_EQ(tinta(gris), "#475569");
    EXPECT_EQ(tinta(rojo), "#dc2626");
}

TEST_F(Iconos, LaEtiquetaMuestraElGlifoEnLaFuenteDeIconos) {
    // The label has no parent to delete it, so the test owns it.
    std::unique_ptr<QLabel> l(icon_label("search", 18));
    EXPECT_EQ(l->objectName(), "MaterialIcon");
    EXPECT_EQ(l->text(), QString(QChar(0xEF7A)));
    EXPECT_EQ(l->font().family(), QString::fromLatin1(FAMILIA_ICONOS));
    EXPECT_EQ(l->font().pixelSize(), 18);
    EXPECT_EQ(l->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(icon("save").isNull());
    EXPECT_EQ(codigo_icono("receipt_long"), U'\uEF6E');
    EXPECT_FALSE(codigo_icono("no_existe").has_value());
    EXPECT_TRUE(glifo_icono("no_existe").isEmpty());
}

TEST(Fuentes, CargaLasTresFamiliasDeInicio) {
    // May run after the Iconos suite has already loaded the fonts in this process, so a repeated
    // call must still report every file with its families.
    const auto cargadas = cargar_fuentes();
    ASSERT_EQ(cargadas.size(), static_cast<std::size_t>(fuentes_inicio().size()));
    QStringList familias;
    for (const auto& f : cargadas) {
        EXPECT_FALSE(f.familias.isEmpty()) << f.ruta.toStdString();
        familias << f.familias;
    }
    for (const char* fam : {"Hanken Grotesk", "JetBrains Mono", "Material Symbols Outlined"}) {
        EXPECT_TRUE(familias.contains(QString::fromLatin1(fam))) << fam;
    }
}

}  // namespace
}  // namespace varnel
