#pragma once

#include <string_view>

#include <QImage>

namespace varnel {

// The QR code of `datos` (error correction M, the smallest version that holds it) as a grey
// image: `modulo` pixels per module and a quiet zone of `zona` modules, black on white. A null
// image when the data cannot be encoded; ImpresoraNoDisponibleError when libqrencode is missing.
QImage imagen_qr(std::string_view datos, int modulo, int zona = 4);

}  // namespace varnel
