#pragma once

#include <string>
#include <vector>

#include <QImage>

#include "support/decodificador_escpos.h"

namespace varnel::pruebas {

// The texts of the QR codes that zbar finds in a printed raster image.
std::vector<std::string> leer_qr(const Renglon& imagen);
// The same for an image drawn on screen (dark pixels are the code's).
std::vector<std::string> leer_qr(const QImage& imagen);

}  // namespace varnel::pruebas
