/*
 * Paints a raster of '#' dots into an 8-bit grey buffer with a margin, has zbar scan it for QR
 * codes and returns the decoded texts, or an empty vector when nothing is found. The QImage
 * overload first turns its pixels into the same '#' and '.' rows and hands them to the raster
 * overload.
 */
#include "lector_qr.h"

#include <QColor>

#include <zbar.h>

namespace varnel::pruebas {

using namespace zbar;

std::vector<std::string> leer_qr(const Renglon& imagen) {
    // Grey levels with a white border, as zbar wants a quiet zone around the code.
    constexpr int BORDE = 16;
    const int ancho = imagen.ancho + 2 * BORDE;
    const int alto = imagen.alto + 2 * BORDE;
    std::vector<unsigned char> gris(static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto), 255);
    for (int y = 0; y < imagen.alto; ++y) {
        const std::string& fila = imagen.puntos[static_cast<std::size_t>(y)];
        for (int x = 0; x < imagen.ancho; ++x) {
            if (fila[static_cast<std::size_t>(x)] == '#') {
                // Both offsets shift the dot inside the margin: for an image 10 dots wide ancho is
                // 42, so dot (0, 0) lands at 16 * 42 + 16 = 688.
                gris[static_cast<std::size_t>((y + BORDE) * ancho + x + BORDE)] = 0;
            }
        }
    }
    zbar_image_scanner_t* lector = zbar_image_scanner_create();
    // Switches every symbology off first, so a barcode in the same image adds no text.
    zbar_image_scanner_set_config(lector, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(lector, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* z = zbar_image_create();
    zbar_image_set_format(z, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(z, static_cast<unsigned>(ancho), static_cast<unsigned>(alto));
    // The null handler leaves the pixels owned by gris, which must outlive z.
    zbar_image_set_data(z, gris.data(), gris.size(), nullptr);
    std::vector<std::string> textos;
    if (zbar_scan_image(lector, z) > 0) {
        for (const zbar_symbol_t* s = zbar_image_first_symbol(z); s; s = zbar_symbol_next(s)) {
            textos.emplace_back(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
        }
    }
    zbar_image_destroy(z);
    zbar_image_scanner_destroy(lector);
    return textos;
}

std::vector<std::string> leer_qr(const QImage& imagen) {
    const QImage gris = imagen.convertToFormat(QImage::Format_Grayscale8);
    Renglon r;
    r.tipo = TipoRenglon::IMAGEN;
    r.ancho = gris.width();
    r.alto = gris.height();
    for (int y = 0; y < gris.height(); ++y) {
        std::string fila;
        // Lightness 127 becomes '#', 128 becomes '.'.
        for (int x = 0; x < gris.width(); ++x) fila += gris.pixelColor(x, y).lightness() < 128 ? '#' : '.';
        r.puntos.push_back(fila);
    }
    return leer_qr(r);
}

}  // namespace varnel::pruebas
