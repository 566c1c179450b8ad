#pragma once

#include <qrencode.h>

namespace varnel {

// The libqrencode functions the QR image calls, taken from the library on first use (the program
// does not load it at start).
struct ApiQrencode {
    decltype(&::QRcode_encodeData) encode_data;
    decltype(&::QRcode_free) free;
};

// Loads libqrencode once; throws ImpresoraNoDisponibleError when the library is missing.
const ApiQrencode& qrencode_api();

}  // namespace varnel
