/*
 * Tests shelf labels from their data to the printed page: building them from products, repeating
 * copies, laying them out on a sheet, drawing the barcodes and paginating the preview. Layout is
 * computed in device pixels from a resolution in pixels per millimetre, then used to place each
 * label by its position in the list. Barcode images come from a bounded store. Drawing is checked
 * by counting dark pixels, and the preview by painting to a PDF through a replaceable hook.
 */
#include "ui/impresion_etiquetas_gondola.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "domain/entities/producto.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

EtiquetaGondola etiqueta(const std::string& codigo, std::optional<std::string> barras = std::nullopt,
                         const char* precio = "455") {
    return EtiquetaGondola{1, codigo, "Yerba " + codigo, Dinero(precio), std::move(barras), "unidad", std::nullopt};
}

TEST(ImpresionEtiquetasGondola, DisposicionSegunElAreaImprimible) {
    struct Caso {
        double ancho_mm;
        double alto_mm;
        int columnas;
        int filas;
    };
    // A label is 95 x 40 mm with 3 mm gaps and a 6 mm margin. Two columns need 12 + 2 x 95 + 3 =
    // 205 mm, and six rows need 12 + 6 x 40 + 5 x 3 = 267 mm; 0.1 mm less across loses a column
    // and 1 mm less down loses a row.
    const Caso casos[] = {
        {210, 297, 2, 6},  // the whole sheet
        {205, 267, 2, 6},  // printer margins of 2.5 mm across, 15 mm down
        {204.9, 297, 1, 6},
        {200, 266, 1, 5},
        {50, 20, 1, 1},  // too small: still one
    };
    // Neither density is a whole number of pixels per millimetre, so the exact fits of 205 and 267
    // mm also check that rounding does not drop a column or row.
    for (double ppmm : {600 / 25.4, 300 / 25.4}) {
        for (const Caso& c : casos) {
            const auto d = calcular_disposicion(c.ancho_mm * ppmm, c.alto_mm * ppmm, ppmm, ppmm);
            EXPECT_EQ(d.columnas, c.columnas) << c.ancho_mm << " x " << c.alto_mm;
            EXPECT_EQ(d.filas, c.filas) << c.ancho_mm << " x " << c.alto_mm;
        }
    }
    // 13 labels on a whole sheet: a page of 12, the 13th at the top left of page 2.
    const auto d = calcular_disposicion(2100, 2970, 10, 10);
    const auto u = ubicar_etiquetas(d, 13);
    EXPECT_EQ(u[11].pagina, 0);
    // Labels fill a row before going down. Position 11 is column 1, row 5: each column advances 95
    // + 3 = 98 mm and each row 40 + 3 = 43 mm, at 10 pixels per millimetre.
    EXPECT_EQ(u[11].rect, QRectF(60 + 980, 60 + 5 * 430, 950, 400));
    EXPECT_EQ(u[1].rect, QRectF(1040, 60, 950, 400));
    EXPECT_EQ(u[12].pagina, 1);
    EXPECT_EQ(u[12].rect, QRectF(60, 60, 950, 400));
    // Different pixels per millimetre across and down.
    EXPECT_EQ(ubicar_etiquetas(calcular_disposicion(2100, 1485, 10, 5), 3)[2].rect, QRectF(60, 30 + 215, 950, 200));
}

TEST(ImpresionEtiquetasGondola, CopiasEnFilaYConstruccionDesdeProductos) {
    auto nombres = [](const std::vector<EtiquetaGondola>& es) {
        std::vector<std::string> r;
        for (const auto& e : es) r.push_back(e.codigo_interno);
        return r;
    };
    const std::vector<EtiquetaGondola> ab{etiqueta("A"), etiqueta("B")};
    EXPECT_EQ(nombres(repetir_copias(ab, 3)), (std::vector<std::string>{"A", "A", "A", "B", "B", "B"}));
    // Zero copies count as one, so no label is lost.
    EXPECT_EQ(nombres(repetir_copias(ab, 0)), (std::vector<std::string>{"A", "B"}));

    Producto con_id;
    con_id.id = 7;
    con_id.codigo_interno = "7";
    con_id.nombre = "Sal";
    con_id.precio_venta = Dinero("455");
    con_id.codigo_barras = "779";
    con_id.codigo_barras_2 = "780";
    con_id.unidad_medida = "Bulto ";
    con_id.unidades_por_bulto = Decimal(30);
    Producto sin_id = con_id;
    // A product without an id has not been saved, and it gets no label.
    sin_id.id.reset();
    const auto es = construir_etiquetas({sin_id, con_id});
    ASSERT_EQ(es.size(), 1u);
    // The first barcode is used and the second ignored; the unit of measure is kept as stored,
    // trailing blank included.
    EXPECT_EQ(es[0], (EtiquetaGondola{7, "7", "Sal", Dinero("455"), "779", "Bulto ", Decimal(30)}));
    // 455 / 30 = 15.1666..., rounded to cents. The capital letter and the trailing blank in "Bulto
    // " do not prevent the calculation.
    EXPECT_EQ(es[0].precio_por_unidad(), Dinero("15.17"));
}

TEST(ImpresionEtiquetasGondola, CodigosDeBarrasRechazadosAntesDelGeneradorYAlmacenAcotado) {
    std::string error;
    const auto imagen = generar_code128("7790001000017", &error);
    ASSERT_TRUE(imagen.has_value()) << error;
    EXPECT_EQ(imagen->format(), QImage::Format_RGB32);
    EXPECT_GT(imagen->width(), imagen->height());
    // An empty code, a letter outside ASCII and a control character are refused with an empty
    // result, not with an exception.
    for (const char* malo : {"", "AÑO1", "tab\t"}) EXPECT_FALSE(generar_code128(malo, &error).has_value()) << malo;

    pruebas::LogCapturado log;
    AlmacenCodigosBarras almacen;
    // An unusable code yields a null image and a warning in the log, so a caller must check the
    // pointer before drawing.
    EXPECT_EQ(almacen.imagen("ñandú"), nullptr);
    ASSERT_FALSE(log.lineas().empty());
    EXPECT_EQ(log.lineas().back(),
              "warning No se pudo renderizar el código de barras ñandú — carácter no admitido en Code 128");
    // 600 different codes exceed what the store keeps; its count stops at the limit instead of
    // growing with each new code.
    for (int i = 0; i < 600; ++i) almacen.imagen(std::to_string(i));
    EXPECT_EQ(almacen.cantidad(), CODIGOS_BARRAS_GUARDADOS);
    almacen.vaciar();
    EXPECT_EQ(almacen.cantidad(), 0u);
}

// Dark pixels in the barcode box of a label drawn at `rect`.
int oscuros_en_barras(const QImage& img, const QRectF& rect) {
    // These fractions have to follow the box where dibujar_etiqueta puts the bars. For the 475 x
    // 200 label at (10, 10) the interior starts at (33.75, 24), and the scan covers x 119 to 374
    // and y 130 to 164, which is 8960 pixels.
    const QRectF interior = rect.adjusted(0.05 * rect.width(), 0.07 * rect.height(), -0.05 * rect.width(),
                                          -0.07 * rect.height());
    const QRectF barras(interior.left() + 0.2 * interior.width(), interior.top() + 0.62 * interior.height(),
                        0.6 * interior.width(), 0.2 * interior.height());
    int n = 0;
    for (int y = int(barras.top()); y < int(barras.bottom()); ++y)
        for (int x = int(barras.left()); x < int(barras.right()); ++x)
            if (qGray(img.pixel(x, y)) < 100) ++n;
    return n;
}

TEST(ImpresionEtiquetasGondola, LasEtiquetasSeDibujanConOSinBarras) {
    // The store is shared by the whole process, so it is emptied to make this test generate its
    // own images.
    almacen_codigos_barras().vaciar();
    QImage img(1000, 450, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QRectF izquierda(10, 10, 475, 200);
    const QRectF derecha(510, 10, 475, 200);
    const QRectF abajo(10, 230, 475, 200);
    {
        // The painter must be destroyed before the image is read, hence the inner block.
        QPainter p(&img);
        dibujar_etiqueta(p, izquierda, etiqueta("1", "7790001000017"), true);
        dibujar_etiqueta(p, derecha, etiqueta("2", "7790001000017"), false);
        dibujar_etiqueta(p, abajo, etiqueta("3", "AÑO"), true);
    }
    EXPECT_GT(oscuros_en_barras(img, izquierda), 1000);
    EXPECT_EQ(oscuros_en_barras(img, derecha), 0);
    // A code that cannot be encoded leaves the box blank, just like a label drawn with barcodes
    // turned off.
    EXPECT_EQ(oscuros_en_barras(img, abajo), 0);
    // The outline and the texts are drawn in every label.
    EXPECT_LT(qGray(img.pixel(int(derecha.center().x()), int(derecha.top()))), 100);
}

int paginas_pdf(const std::filesystem::path& archivo) {
    std::ifstream f(archivo, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    int n = 0;
    // The character after "Page" matters: requiring a line break or a blank keeps the "/Type
    // /Pages" tree node out of the count.
    for (std::size_t i = pdf.find("/Type /Page\n"); i != std::string::npos; i = pdf.find("/Type /Page\n", i + 1)) ++n;
    for (std::size_t i = pdf.find("/Type /Page "); i != std::string::npos; i = pdf.find("/Type /Page ", i + 1)) ++n;
    return n;
}

TEST(ImpresionEtiquetasGondola, LaVistaPreviaRepiteLasCopiasYPasaDePagina) {
    pruebas::CarpetaTemporal carpeta;
    std::vector<EtiquetaGondola> etiquetas;
    for (int i = 0; i < 5; ++i) etiquetas.push_back(etiqueta(std::to_string(i)));
    int vistas = 0;
    // The hook is a global function object. The replacement captures locals of this test by
    // reference, so the old one must be put back before they go out of scope.
    const auto anterior = ejecutar_vista_previa_etiquetas();
    ejecutar_vista_previa_etiquetas() = [&](QPrintPreviewDialog& d) {
        ++vistas;
        EXPECT_EQ(d.windowTitle(), "Vista previa — Etiquetas de góndola");
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(QString::fromStdString((carpeta / "hoja.pdf").string()));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setFullPage(true);
        // Emitting the signal by hand makes the preview paint straight into the PDF, without
        // showing the dialog.
        emit d.paintRequested(&pdf);
    };
    // With no labels the function returns before it reaches the hook.
    mostrar_vista_previa_etiquetas_a4(nullptr, {}, 3);
    EXPECT_EQ(vistas, 0);
    mostrar_vista_previa_etiquetas_a4(nullptr, etiquetas, 3, false);  // 15 labels: 12 + 3
    ejecutar_vista_previa_etiquetas() = anterior;
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(paginas_pdf(carpeta / "hoja.pdf"), 2);
}

}  // namespace
}  // namespace varnel
