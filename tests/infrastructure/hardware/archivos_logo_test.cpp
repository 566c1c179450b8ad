/*
 * Checks the two logo conversions by writing small images, converting them and reading the result
 * from disk. convertir_logo_a_bn must give a one-bit PNG with greys dithered, while
 * guardar_logo_color must give an RGBA PNG that keeps transparency. Pixels are read back through
 * QImage, but bit depth and colour type come from the raw header, since a loaded image may not
 * show how the file was stored. The last test runs both functions over the same failing paths.
 */
#include "infrastructure/hardware/archivos_logo.h"

#include <QColor>
#include <QImage>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

// Bit depth and colour type of a PNG file, from its header chunk.
struct CabeceraPng {
    // Header bytes run from 0 to 255, so -1 can't match a real value and an unreadable file fails
    // the comparison.
    int profundidad = -1;
    int tipo_color = -1;
};
CabeceraPng cabecera_png(const std::filesystem::path& ruta) {
    const std::string bytes = pruebas::leer_archivo(ruta);
    // The signature takes 8 bytes and the chunk length 4, which puts "IHDR" at 12. Width and
    // height fill 16 to 23, leaving depth at 24 and colour type at 25, hence the minimum of 26.
    // The size test must come first, because compare throws when its start is past the end.
    if (bytes.size() < 26 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {};
    return {static_cast<unsigned char>(bytes[24]), static_cast<unsigned char>(bytes[25])};
}

// A file that can't be loaded gives a null image of size 0x0, so callers compare the size before
// reading pixels.
QImage leer(const std::filesystem::path& ruta) { return QImage(QString::fromStdString(ruta.string())); }

// Three bands across: black, middle grey, white.
QImage bandas(int ancho_banda, int alto) {
    QImage imagen(3 * ancho_banda, alto, QImage::Format_RGB32);
    for (int y = 0; y < alto; ++y) {
        for (int x = 0; x < imagen.width(); ++x) {
            // With bands of 40, columns 0-39 are black, 40-79 grey and 80-119 white.
            const int g = x < ancho_banda ? 0 : x < 2 * ancho_banda ? 128 : 255;
            imagen.setPixel(x, y, qRgb(g, g, g));
        }
    }
    return imagen;
}

// The share of black pixels of columns [desde, hasta).
double negros(const QImage& bn, int desde, int hasta) {
    int n = 0;
    for (int y = 0; y < bn.height(); ++y) {
        for (int x = desde; x < hasta; ++x) n += bn.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
    }
    // Needs desde < hasta and an image with rows, or the divisor is zero. The cast comes before
    // the division, which would otherwise drop the fraction.
    return static_cast<double>(n) / ((hasta - desde) * bn.height());
}

class ArchivosLogoTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no test shares this member with
    // another.
    pruebas::CarpetaTemporal carpeta;
};

TEST_F(ArchivosLogoTest, UnJpegQuedaEnBlancoYNegroDeUnBitConElGrisTramado) {
    const auto origen = carpeta / "logo.jpg";
    ASSERT_TRUE(bandas(40, 30).save(QString::fromStdString(origen.string()), "JPEG", 100));
    const auto destino = carpeta / "config" / "nueva" / "ticket_logo.png";  // folders missing

    convertir_logo_a_bn(origen.string(), destino.string());

    EXPECT_EQ(cabecera_png(destino).profundidad, 1);
    const QImage bn = leer(destino);
    // ASSERT stops here on a wrong size, before the loops and negros() read columns that may not
    // exist.
    ASSERT_EQ(bn.size(), QSize(120, 30));
    for (int y = 0; y < bn.height(); ++y) {
        for (int x = 0; x < bn.width(); ++x) {
            const QRgb p = bn.pixel(x, y);
            ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
        }
    }
    // Away from the band edges, where the compression blurs: black stays black, white white, and
    // the grey is spread as about half black dots, not cut to one colour.
    EXPECT_GE(negros(bn, 0, 36), 0.97);
    // Columns 44-75 stay 4 away from both edges of the grey band. They hold 32 x 30 = 960 pixels,
    // of which 432 to 528 may be black; a plain threshold would give 0 or 960.
    EXPECT_NEAR(negros(bn, 44, 76), 0.5, 0.05);
    EXPECT_LE(negros(bn, 84, 120), 0.03);
}

TEST_F(ArchivosLogoTest, ElNegroYElBlancoPurosSeConservanPixelAPixelYElArchivoSeReemplaza) {
    QImage origen(9, 7, QImage::Format_ARGB32);
    for (int y = 0; y < origen.height(); ++y) {
        for (int x = 0; x < origen.width(); ++x) {
            // Black falls where x and y leave the same remainder by 4, making diagonal lines one
            // pixel wide: columns 0, 4 and 8 in row 0, then 1 and 5 in row 1. Any shift or
            // dithering of pure colours would break them. The width of 9 also leaves a one-bit row
            // with a partly used last byte.
            origen.setPixel(x, y, (x * 3 + y * 5) % 4 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    const auto ruta_origen = carpeta / "logo.png";
    ASSERT_TRUE(origen.save(QString::fromStdString(ruta_origen.string()), "PNG"));
    const auto destino = carpeta / "ticket_logo.png";
    // The old content is not an image, so if it stayed in place the read below would give a null
    // image and fail the size check.
    pruebas::escribir_archivo(destino, "un archivo anterior");

    convertir_logo_a_bn(ruta_origen.string(), destino.string());

    const QImage bn = leer(destino);
    ASSERT_EQ(bn.size(), origen.size());
    for (int y = 0; y < bn.height(); ++y) {
        for (int x = 0; x < bn.width(); ++x) EXPECT_EQ(bn.pixel(x, y), origen.pixel(x, y)) << x << "," << y;
    }
}

TEST_F(ArchivosLogoTest, ElLogoEnColorConservaLaTransparencia) {
    QImage origen(6, 4, QImage::Format_ARGB32);
    // Columns 0 to 2 stay fully transparent; the loop then sets two opaque columns with a
    // half-transparent one between them.
    origen.fill(Qt::transparent);
    for (int y = 0; y < 4; ++y) {
        origen.setPixel(3, y, qRgba(200, 10, 20, 255));
        origen.setPixel(4, y, qRgba(0, 0, 255, 128));
        origen.setPixel(5, y, qRgba(10, 220, 30, 255));
    }
    const auto ruta_origen = carpeta / "marca.png";
    ASSERT_TRUE(origen.save(QString::fromStdString(ruta_origen.string()), "PNG"));
    const auto destino = carpeta / "config" / "logo_empresa.png";

    guardar_logo_color(ruta_origen.string(), destino.string());

    const CabeceraPng cabecera = cabecera_png(destino);
    EXPECT_EQ(cabecera.profundidad, 8);
    EXPECT_EQ(cabecera.tipo_color, 6);  // RGBA
    const QImage color = leer(destino).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(color.size(), origen.size());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const QRgb esperado = origen.pixel(x, y);
            const QRgb leido = color.pixel(x, y);
            EXPECT_EQ(qAlpha(leido), qAlpha(esperado)) << x << "," << y;
            // Colour is compared only where the pixel is opaque. For the blue column with alpha
            // 128 and the transparent ones, only the alpha has to survive.
            if (qAlpha(esperado) == 255) {
                EXPECT_EQ(leido, esperado) << x << "," << y;
            }
        }
    }

    // A JPEG, without transparency, is written as RGBA too.
    const auto jpeg = carpeta / "marca.jpg";
    ASSERT_TRUE(bandas(4, 4).save(QString::fromStdString(jpeg.string()), "JPEG"));
    // Writes over the PNG from the first half. The new size, 3 bands of 4 by 4 rows, shows that
    // the old 6x4 image is gone.
    guardar_logo_color(jpeg.string(), destino.string());
    EXPECT_EQ(cabecera_png(destino).tipo_color, 6);
    EXPECT_EQ(leer(destino).size(), QSize(12, 4));
}

TEST_F(ArchivosLogoTest, CadaFallaLlegaAlLlamador) {
    const auto imagen = carpeta / "bien.png";
    ASSERT_TRUE(bandas(2, 2).save(QString::fromStdString(imagen.string()), "PNG"));
    pruebas::escribir_archivo(carpeta / "texto.png", "no soy una imagen");
    pruebas::escribir_archivo(carpeta / "archivo", "x");
    std::filesystem::create_directory(carpeta / "carpeta.png");
    struct Caso {
        std::filesystem::path origen;
        std::filesystem::path destino;
    };
    const Caso casos[] = {
        {carpeta / "no_existe.png", carpeta / "salida.png"},
        {carpeta / "texto.png", carpeta / "salida.png"},
        {imagen, carpeta / "archivo" / "salida.png"},  // the folder would be a file
        {imagen, carpeta / "carpeta.png"},             // the destination is a folder
    };
    for (const Caso& c : casos) {
        // Adds the pair of paths to any failure in this pass, since the two checks below read the
        // same for every case.
        SCOPED_TRACE(c.origen.string() + " -> " + c.destino.string());
        EXPECT_ANY_THROW(convertir_logo_a_bn(c.origen.string(), c.destino.string()));
        EXPECT_ANY_THROW(guardar_logo_color(c.origen.string(), c.destino.string()));
    }
    // Looked at after the loop, so it covers both functions on the two unreadable sources that
    // share this destination.
    EXPECT_FALSE(std::filesystem::exists(carpeta / "salida.png"));
    // A failed write must not remove or replace the folder standing at the destination.
    EXPECT_TRUE(std::filesystem::is_directory(carpeta / "carpeta.png"));
}

}  // namespace
}  // namespace varnel
