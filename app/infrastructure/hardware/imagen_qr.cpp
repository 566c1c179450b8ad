/*
 * Encodes the bytes with libqrencode and paints each dark module as a black square on an image
 * that starts out white.
 */
#include "infrastructure/hardware/imagen_qr.h"

#include <algorithm>
#include <string>

#include "infrastructure/hardware/api_qrencode.h"

namespace varnel {

QImage imagen_qr(std::string_view datos, int modulo, int zona) {
    const ApiQrencode& qr = qrencode_api();
    const std::string texto(datos);
    QRcode* codigo = qr.encode_data(static_cast<int>(texto.size()),
                                    reinterpret_cast<const unsigned char*>(texto.data()), 0, QR_ECLEVEL_M);
    if (!codigo) return {};
    const int lado = codigo->width;
    // A 21-module symbol with zona 4 and modulo 3 gives (21 + 8) * 3 = 87 pixels a side.
    const int puntos = (lado + 2 * zona) * modulo;
    QImage imagen(puntos, puntos, QImage::Format_Grayscale8);
    imagen.fill(255);
    for (int y = 0; y < lado; ++y) {
        for (int x = 0; x < lado; ++x) {
            // Bit 0 alone tells dark from light; libqrencode keeps other information in the higher
            // bits.
            if (!(codigo->data[y * lado + x] & 0x01)) continue;
            for (int dy = 0; dy < modulo; ++dy) {
                uchar* fila = imagen.scanLine((y + zona) * modulo + dy);
                std::fill_n(fila + (x + zona) * modulo, modulo, uchar{0});
            }
        }
    }
    qr.free(codigo);
    return imagen;
}

}  // namespace varnel
