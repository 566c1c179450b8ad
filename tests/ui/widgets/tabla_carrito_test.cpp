/*
 * Renders cart tables to images and counts pixels or paint events, to check when the empty-cart
 * picture and caption appear, when window activation repaints and when header sizes are measured
 * again. The fixture hides the headers and fixes the size, and its two rectangles tell the pixel
 * counter where picture and caption should fall. Tests set the model before showing the table,
 * then change rows, visibility, activation or header properties and compare with the earlier
 * state.
 */
#include "ui/widgets/tabla_carrito.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/contador_pinturas.h"

namespace varnel {
namespace {

// Pixels of the viewport that differ from its background inside `zona`.
int pintados(TablaCarrito& t, const QRect& zona) {
    // The image has the viewport's size, so `zona` is in viewport coordinates and must lie inside
    // it for pixel() to give a valid answer.
    QImage img(t.viewport()->size(), QImage::Format_ARGB32);
    t.viewport()->render(&img);
    const QRgb fondo = t.palette().color(QPalette::Base).rgb();
    int n = 0;
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x <= zona.right(); ++x) n += img.pixel(x, y) != fondo;
    return n;
}

class Carrito : public ::testing::Test {
protected:
    void preparar(TablaCarrito& t) {
        t.horizontalHeader()->hide();
        t.verticalHeader()->hide();
        t.resize(640, 480);
        t.show();
    }
    // Picture area and caption band for a 640 x 480 viewport (less the frame).
    static QRect zona_imagen(const QSize& v) { return QRect(v.width() / 2 - 100, 100, 200, 150); }
    // Picture and 26-pixel caption are centred as one block, the caption starting where the
    // picture ends. With a 478-pixel-high viewport and a 375-pixel picture, y = (478 - 375 - 26) /
    // 2 + 375 = 413, so rows 413 to 438 are counted.
    static QRect banda(const QSize& v, int alto_imagen) {
        const int y = (v.height() - alto_imagen - 26) / 2 + alto_imagen;
        return QRect(0, y, v.width(), 26);
    }
};

TEST_F(Carrito, VaciaYVisibleMuestraLaAnimacionYLaLeyenda) {
    QStandardItemModel modelo(0, 7);
    TablaCarrito t;
    t.setModel(&modelo);
    preparar(t);
    EXPECT_TRUE(t.animacion_activa());
    const QSize v = t.viewport()->size();
    // The tightest of three limits sets the picture width: for a 638 x 478 viewport, min(500, 606,
    // 570) = 500, which gives a height of 375.
    const int w = std::min({500, v.width() - 32, (v.height() - 50) * 4 / 3});
    EXPECT_GT(pintados(t, zona_imagen(v)), 500);
    EXPECT_GT(pintados(t, banda(v, w * 375 / 500)), 30);

    modelo.insertRow(0);
    EXPECT_FALSE(t.animacion_activa());
    // Counting starts at row 100 because the inserted row occupies the top of the viewport.
    EXPECT_EQ(pintados(t, QRect(0, 100, v.width(), v.height() - 100)), 0);

    modelo.removeRow(0);
    EXPECT_TRUE(t.animacion_activa());
    // The model is empty again here, so hiding the table is the one thing that can stop the
    // animation.
    t.hide();
    EXPECT_FALSE(t.animacion_activa());
}

TEST_F(Carrito, UnaVistaBajaNoDibujaNada) {
    QStandardItemModel modelo(0, 7);
    TablaCarrito t;
    t.setModel(&modelo);
    t.horizontalHeader()->hide();
    t.verticalHeader()->hide();
    t.resize(640, 120);
    t.show();
    // Stops the test if the viewport is not low enough, since a zero count would then say nothing
    // about low views.
    ASSERT_LT(t.viewport()->height(), 130);
    EXPECT_EQ(pintados(t, t.viewport()->rect()), 0);
}

TEST_F(Carrito, SinArchivoDeImagenNoDibujaNiLaLeyenda) {
    QTemporaryDir dir;
    QStandardItemModel modelo(0, 7);
    // Nothing is created in the fresh temporary directory, so the picture path cannot exist.
    TablaCarrito t(dir.filePath(QStringLiteral("falta.webp")), nullptr);
    t.setModel(&modelo);
    preparar(t);
    EXPECT_FALSE(t.animacion_activa());
    EXPECT_EQ(pintados(t, t.viewport()->rect()), 0);
}

// The header keeps the titles' sizes until a title, the font or the look changes; it sorts and
// highlights as a table's own header does.
TEST_F(Carrito, LaActivacionDeLaVentanaRepintaSoloSiCambianLosColores) {
    struct Caso {
        const char* nombre;
        bool inactiva_distinta;  // the palette gives an inactive window another selection colour
        bool repinta;
    };
    for (const Caso& c : {Caso{"mismos colores", false, false}, Caso{"selección inactiva distinta", true, true}}) {
        SCOPED_TRACE(c.nombre);
        QStandardItemModel modelo(2, 3);
        TablaCarrito t;
        t.setModel(&modelo);
        QPalette paleta = t.palette();
        // Both groups get the same selection colour first, so the case without a change does not
        // depend on the platform's palette.
        paleta.setColor(QPalette::Inactive, QPalette::Highlight, paleta.color(QPalette::Active, QPalette::Highlight));
        if (c.inactiva_distinta) paleta.setColor(QPalette::Inactive, QPalette::Highlight, QColor("#123456"));
        t.setPalette(paleta);
        preparar(t);
        t.selectRow(0);
        // Flushes the paints caused by showing and selecting before the counter exists, so they
        // are not counted.
        QCoreApplication::processEvents();
        auto* contador = new pruebas::ContadorPinturas(t.viewport());
        // The count covers deactivation and activation together; one repaint in either is enough
        // to make it positive.
        for (const QEvent::Type tipo : {QEvent::WindowDeactivate, QEvent::WindowActivate}) {
            QEvent e(tipo);
            QCoreApplication::sendEvent(&t, &e);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(contador->pinturas > 0, c.repinta);
        // Any other change still repaints.
        contador->pinturas = 0;
        modelo.setData(modelo.index(1, 1), QStringLiteral("nuevo"));
        QCoreApplication::processEvents();
        EXPECT_GT(contador->pinturas, 0);
    }
}

TEST(CabeceraRecordada, VuelveAMedirCuandoCambiaElTituloLaFuenteOElEstilo) {
    TablaCarrito t;
    QStandardItemModel modelo(1, 2);
    modelo.setHorizontalHeaderLabels({QStringLiteral("Cant."), QStringLiteral("Subtotal")});
    t.setModel(&modelo);
    t.resize(640, 200);
    t.show();
    auto* cabecera = t.horizontalHeader();
    EXPECT_NE(qobject_cast<CabeceraRecordada*>(cabecera), nullptr);
    EXPECT_TRUE(cabecera->sectionsClickable());
    EXPECT_TRUE(cabecera->highlightSections());
    const int corto = cabecera->sectionSizeHint(0);
    // Asking again with nothing changed must give the same width. Each later step must then exceed
    // the one before, so their order matters.
    EXPECT_EQ(cabecera->sectionSizeHint(0), corto);

    modelo.setHeaderData(0, Qt::Horizontal, QStringLiteral("Cantidad vendida en la línea"));
    const int largo = cabecera->sectionSizeHint(0);
    EXPECT_GT(largo, corto);

    QFont grande = cabecera->font();
    grande.setPixelSize(40);
    cabecera->setFont(grande);
    const int grande_fuente = cabecera->sectionSizeHint(0);
    EXPECT_GT(grande_fuente, largo);

    cabecera->setStyleSheet(QStringLiteral("QHeaderView::section { padding-left: 60px; }"));
    EXPECT_GT(cabecera->sectionSizeHint(0), grande_fuente);
}

}  // namespace
}  // namespace varnel
