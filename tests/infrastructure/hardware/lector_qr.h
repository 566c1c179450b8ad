#pragma once

#include <string>
#include <vector>

#include "support/decodificador_escpos.h"

namespace varnel::pruebas {

// The texts of the QR codes that zbar finds in a printed raster image.
std::vector<std::string> leer_qr(const Renglon& imagen);

}  // namespace varnel::pruebas
