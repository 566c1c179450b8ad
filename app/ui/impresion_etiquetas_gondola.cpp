/*
 * Lays out shelf labels on A4 sheets and paints them, with Code 128 barcodes if wanted, in a print
 * preview. mostrar_vista_previa_etiquetas_a4() repeats the labels and opens the preview, whose
 * paint requests go to dibujar_hojas(). That computes the grid, places the labels and has
 * dibujar_etiqueta() draw each one. Barcode images come from generar_code128() through a store
 * shared by the process, so copies and repaints reuse them. Millimetres become pixels by the
 * resolution of the device being painted.
 */
#include "ui/impresion_etiquetas_gondola.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <spdlog/spdlog.h>

#include "domain/exceptions/errores.h"
#include "ui/api_zint.h"

namespace varnel {

namespace {

// Module width of the generated symbol; it only sets the image's proportions.
constexpr double MODULO_MM = 0.25;

QFont arial(int puntos, int peso) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(puntos);
    f.setWeight(static_cast<QFont::Weight>(peso));
    return f;
}

QString q(const std::string& texto) { return QString::fromStdString(texto); }

}  // namespace

DisposicionEtiquetas calcular_disposicion(double ancho_px, double alto_px, double px_mm_x, double px_mm_y) {
    DisposicionEtiquetas d;
    d.px_mm_x = px_mm_x;
    d.px_mm_y = px_mm_y;
    // One gap is added to the area because n labels have n - 1 gaps between them. 210 mm across
    // gives (210 - 12 + 3) / 98 = 2.05, so 2 columns; 297 mm down gives 288 / 43 = 6.69, so 6
    // rows. An area too small for one label still yields 1, which keeps por_pagina() above zero
    // for the divisions in ubicar_etiquetas().
    const auto cuantas = [](double area, double etiqueta, double margen, double hueco) {
        // The tolerance keeps an exact fit (205 mm across) from losing a column to rounding.
        return std::max(1, static_cast<int>(std::floor((area - 2 * margen + hueco) / (etiqueta + hueco) + 1e-9)));
    };
    d.columnas = cuantas(ancho_px, ANCHO_ETIQUETA_MM * px_mm_x, MARGEN_HOJA_MM * px_mm_x, SEPARACION_ETIQUETAS_MM * px_mm_x);
    d.filas = cuantas(alto_px, ALTO_ETIQUETA_MM * px_mm_y, MARGEN_HOJA_MM * px_mm_y, SEPARACION_ETIQUETAS_MM * px_mm_y);
    return d;
}

std::vector<UbicacionEtiqueta> ubicar_etiquetas(const DisposicionEtiquetas& d, std::size_t cantidad) {
    std::vector<UbicacionEtiqueta> r;
    r.reserve(cantidad);
    const int por_pagina = d.por_pagina();
    const double ancho = ANCHO_ETIQUETA_MM * d.px_mm_x;
    const double alto = ALTO_ETIQUETA_MM * d.px_mm_y;
    for (std::size_t i = 0; i < cantidad; ++i) {
        // Labels fill a row from left to right, then the next row. With 2 columns and 6 rows,
        // label 15 is on page 15 / 12 = 1 at p = 3, so column 1, row 1: 104 mm from the left and
        // 49 mm from the top.
        const int p = static_cast<int>(i % static_cast<std::size_t>(por_pagina));
        const int columna = p % d.columnas;
        const int fila = p / d.columnas;
        const double x = MARGEN_HOJA_MM * d.px_mm_x + columna * (ancho + SEPARACION_ETIQUETAS_MM * d.px_mm_x);
        const double y = MARGEN_HOJA_MM * d.px_mm_y + fila * (alto + SEPARACION_ETIQUETAS_MM * d.px_mm_y);
        r.push_back({static_cast<int>(i / static_cast<std::size_t>(por_pagina)), QRectF(x, y, ancho, alto)});
    }
    return r;
}

std::vector<EtiquetaGondola> repetir_copias(const std::vector<EtiquetaGondola>& etiquetas, int copias) {
    std::vector<EtiquetaGondola> r;
    // Zero or a negative number of copies counts as one. Two copies of A and B come out as A, A,
    // B, B.
    const int n = std::max(copias, 1);
    r.reserve(etiquetas.size() * static_cast<std::size_t>(n));
    for (const EtiquetaGondola& e : etiquetas)
        for (int i = 0; i < n; ++i) r.push_back(e);
    return r;
}

std::optional<QImage> generar_code128(const std::string& codigo, std::string* error) {
    const auto fallo = [&](const std::string& motivo) -> std::optional<QImage> {
        if (error) *error = motivo;
        return std::nullopt;
    };
    if (codigo.empty()) return fallo("código vacío");
    // The generator would encode Latin letters; only printable ASCII reaches it.
    for (const char c : codigo) {
        // The UTF-8 bytes of a letter such as "ñ" lie above 0x7E, so a code that holds one is
        // refused.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E) return fallo("carácter no admitido en Code 128");
    }
    const ApiZint* zint = nullptr;
    // A missing library becomes an ordinary failure here, so no exception leaves while a page is
    // being painted.
    try {
        zint = &zint_api();
    } catch (const ImpresoraNoDisponibleError& e) {
        return fallo(e.what());
    }
    // The library's own function frees the symbol on each way out below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> simbolo(zint->create(), zint->delete_);
    if (!simbolo) return fallo("no se pudo crear el generador");
    simbolo->symbology = BARCODE_CODE128;
    simbolo->show_hrt = 0;
    // Both sizes are counted in modules of 0.25 mm: the 1 mm quiet zone is 4 modules and the 10 mm
    // bars are 40.
    simbolo->whitespace_width = static_cast<int>(std::lround(1.0 / MODULO_MM));
    simbolo->height = static_cast<float>(10.0 / MODULO_MM);
    const int r = zint->encode_and_buffer(simbolo.get(), reinterpret_cast<const unsigned char*>(codigo.data()),
                                          static_cast<int>(codigo.size()), 0);
    // Results below ZINT_ERROR are warnings that still come with a usable bitmap. The error text
    // is copied before the symbol that holds it is freed.
    if (r >= ZINT_ERROR || !simbolo->bitmap) return fallo(simbolo->errtxt);
    QImage imagen(simbolo->bitmap_width, simbolo->bitmap_height, QImage::Format_RGB32);
    // The generator's bitmap has three bytes per pixel and no padding between rows, so `px` simply
    // runs on, while the image takes four bytes per pixel and is reached row by row.
    const unsigned char* px = simbolo->bitmap;
    for (int y = 0; y < simbolo->bitmap_height; ++y) {
        auto* linea = reinterpret_cast<QRgb*>(imagen.scanLine(y));
        for (int x = 0; x < simbolo->bitmap_width; ++x, px += 3) linea[x] = qRgb(px[0], px[1], px[2]);
    }
    return imagen;
}

const QImage* AlmacenCodigosBarras::imagen(const std::string& codigo) {
    auto it = imagenes_.find(codigo);
    if (it != imagenes_.end()) {
        // splice() moves the node to the front without copying it, so the iterator kept in the
        // entry stays valid.
        usos_.splice(usos_.begin(), usos_, it->second.uso);
        return it->second.imagen ? &*it->second.imagen : nullptr;
    }
    std::string error;
    // A failure is stored like an image. A code that cannot be drawn is therefore neither
    // generated nor logged again while its entry remains.
    std::optional<QImage> nueva = generar_code128(codigo, &error);
    if (!nueva) spdlog::warn("No se pudo renderizar el código de barras {} — {}", codigo, error);
    // Room is made before inserting, so the store does not go above its limit. The map entry is
    // erased first because its key is read from the list node.
    if (imagenes_.size() >= CODIGOS_BARRAS_GUARDADOS) {
        imagenes_.erase(usos_.back());
        usos_.pop_back();
    }
    usos_.push_front(codigo);
    // The code is already at the front of the list, so the entry can keep its position. The
    // pointer returned lasts until the entry is dropped or vaciar() is called.
    it = imagenes_.emplace(codigo, Entrada{std::move(nueva), usos_.begin()}).first;
    return it->second.imagen ? &*it->second.imagen : nullptr;
}

void AlmacenCodigosBarras::vaciar() {
    imagenes_.clear();
    usos_.clear();
}

AlmacenCodigosBarras& almacen_codigos_barras() {
    static AlmacenCodigosBarras almacen;
    return almacen;
}

void dibujar_etiqueta(QPainter& painter, const QRectF& rect, const EtiquetaGondola& etiqueta,
                      bool incluir_codigo_barras) {
    painter.save();
    const double radio = 0.1 * std::min(rect.width(), rect.height());
    painter.setPen(QPen(Qt::black));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, radio, radio);
    // The content keeps clear of the border. Within this inner height the name takes the top 20 %,
    // the price runs from 22 % to 56 %, the barcode from 60 % to about 86 % and the footer the
    // last 10 % or so.
    const QRectF interior = rect.adjusted(0.05 * rect.width(), 0.07 * rect.height(), -0.05 * rect.width(),
                                          -0.07 * rect.height());
    const double w = interior.width();
    const double h = interior.height();
    const double x = interior.left();
    const double y = interior.top();

    const QRectF zona_nombre(x, y, w, 0.20 * h);
    painter.setFont(arial(10, QFont::DemiBold));
    // The clip cuts a long name at its zone, and the inner restore lifts it again, without which
    // the price and the barcode would be cut away.
    painter.save();
    painter.setClipRect(zona_nombre);
    painter.drawText(zona_nombre, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, q(etiqueta.nombre));
    painter.restore();

    const QRectF zona_precio(x, y + 0.22 * h, w, 0.34 * h);
    const auto unitario = etiqueta.precio_por_unidad();
    QRectF caja_precio = zona_precio;
    // With a unit price the sale price keeps the left 62 % of the width, and the other 38 % holds
    // the pack line above the unit line. Reading `unidades_por_bulto` relies on
    // precio_por_unidad() giving a value only when it is set.
    if (unitario) {
        caja_precio.setWidth(0.62 * w);
        const QRectF columna(zona_precio.left() + 0.62 * w, zona_precio.top(), 0.38 * w, zona_precio.height());
        const QRectF arriba(columna.left(), columna.top(), columna.width(), columna.height() / 2);
        const QRectF abajo(columna.left(), columna.top() + columna.height() / 2, columna.width(), columna.height() / 2);
        painter.setFont(arial(9, QFont::Bold));
        painter.drawText(arriba, Qt::AlignRight | Qt::AlignBottom, q(linea_bulto(*etiqueta.unidades_por_bulto)));
        painter.setFont(arial(8, QFont::Normal));
        painter.drawText(abajo, Qt::AlignRight | Qt::AlignTop, q(linea_precio_unidad(*unitario)));
    }
    painter.setFont(arial(20, QFont::Bold));
    painter.drawText(caja_precio, Qt::AlignLeft | Qt::AlignVCenter, q(etiqueta.precio_venta.to_string()));

    const QRectF zona_baja(x, y + 0.60 * h, w, 0.40 * h);
    const std::string codigo = etiqueta.codigo_para_barras();
    if (incluir_codigo_barras) {
        // A code that cannot be drawn leaves this space blank, but its text is still printed in
        // the footer.
        if (const QImage* barras = almacen_codigos_barras().imagen(codigo)) {
            const double alto = 0.66 * zona_baja.height();
            // The width follows the image's proportions up to 62 % of the zone. At a height of 13
            // an image of 400 x 100 is 52 wide; in a zone 100 wide the cap is 62, so it fits.
            const double ancho = std::min(0.62 * zona_baja.width(), alto * barras->width() / barras->height());
            const QRectF destino(zona_baja.left() + (zona_baja.width() - ancho) / 2, zona_baja.top(), ancho, alto);
            painter.drawImage(destino, *barras);
        }
    }
    const QRectF pie(zona_baja.left(), zona_baja.bottom() - 0.24 * zona_baja.height(), zona_baja.width(),
                     0.24 * zona_baja.height());
    painter.setFont(arial(8, QFont::Normal));
    painter.drawText(QRectF(pie.left(), pie.top(), pie.width() / 2, pie.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     q(etiqueta.codigo_interno));
    if (incluir_codigo_barras) {
        painter.drawText(QRectF(pie.center().x(), pie.top(), pie.width() / 2, pie.height()),
                         Qt::AlignRight | Qt::AlignVCenter, q(codigo));
    }
    painter.restore();
}

void dibujar_hojas(QPagedPaintDevice& dispositivo, const std::vector<EtiquetaGondola>& secuencia,
                   bool incluir_codigo_barras) {
    if (secuencia.empty()) return;
    // Only the size of this rectangle is used, since label positions count from the corner of the
    // printable area.
    const QRect area = dispositivo.pageLayout().paintRectPixels(dispositivo.logicalDpiX());
    const double px_mm_x = dispositivo.logicalDpiX() / 25.4;
    const double px_mm_y = dispositivo.logicalDpiY() / 25.4;
    const DisposicionEtiquetas d = calcular_disposicion(area.width(), area.height(), px_mm_x, px_mm_y);
    const auto ubicaciones = ubicar_etiquetas(d, secuencia.size());
    QPainter painter(&dispositivo);
    int pagina = 0;
    for (std::size_t i = 0; i < secuencia.size(); ++i) {
        // The painter starts on the first page, so a new one is asked for only when the page
        // number changes. This works because the placements come in page order.
        if (ubicaciones[i].pagina != pagina) {
            dispositivo.newPage();
            pagina = ubicaciones[i].pagina;
        }
        dibujar_etiqueta(painter, ubicaciones[i].rect, secuencia[i], incluir_codigo_barras);
    }
}

std::function<void(QPrintPreviewDialog&)>& ejecutar_vista_previa_etiquetas() {
    static std::function<void(QPrintPreviewDialog&)> ejecutar = [](QPrintPreviewDialog& d) { d.exec(); };
    return ejecutar;
}

void mostrar_vista_previa_etiquetas_a4(QWidget* parent, const std::vector<EtiquetaGondola>& etiquetas, int copias,
                                       bool incluir_codigo_barras) {
    if (etiquetas.empty()) return;
    // A missing barcode library stops here rather than printing labels without their codes.
    if (incluir_codigo_barras) zint_api();
    // Starting empty gives a code that failed in an earlier preview another try.
    almacen_codigos_barras().vaciar();
    const std::vector<EtiquetaGondola> secuencia = repetir_copias(etiquetas, copias);
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setPageSize(QPageSize(QPageSize::A4));
    impresora.setPageOrientation(QPageLayout::Portrait);
    impresora.setDocName(QStringLiteral("Etiquetas de góndola"));
    QPrintPreviewDialog vista(&impresora, parent);
    vista.setWindowTitle(QStringLiteral("Vista previa — Etiquetas de góndola"));
    // The sequence is captured by reference, which holds because `vista` is declared after it and
    // so is destroyed first. The preview can ask for several paintings, and each one computes the
    // grid again for the printer's current page.
    QObject::connect(&vista, &QPrintPreviewDialog::paintRequested, &vista,
                     [&secuencia, incluir_codigo_barras](QPrinter* p) { dibujar_hojas(*p, secuencia, incluir_codigo_barras); });
    ejecutar_vista_previa_etiquetas()(vista);
}

}  // namespace varnel
