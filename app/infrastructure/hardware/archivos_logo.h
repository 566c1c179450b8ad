#pragma once

#include <string>

namespace varnel {

// The logo files. Both read the image at `ruta_origen`, create the destination's missing
// folders, replace `ruta_destino` as a whole and let every failure reach the caller
// (std::runtime_error with the file's name; std::filesystem::filesystem_error for a folder).

// The ticket logo: 8-bit grey, then black and white by Floyd–Steinberg error diffusion, same
// size, written as a 1-bit PNG.
void convertir_logo_a_bn(const std::string& ruta_origen, const std::string& ruta_destino);

// The business logo: RGBA with 8 bits a channel (transparency kept), same size, written as PNG.
void guardar_logo_color(const std::string& ruta_origen, const std::string& ruta_destino);

}  // namespace varnel
