#pragma once

#include <zint.h>

namespace varnel {

// The libzint functions the shelf labels call, taken from the library on first use (the program
// does not load it at start).
struct ApiZint {
    decltype(&::ZBarcode_Create) create;
    decltype(&::ZBarcode_Delete) delete_;
    decltype(&::ZBarcode_Encode_and_Buffer) encode_and_buffer;
};

// Loads libzint once; throws ImpresoraNoDisponibleError when the library is missing.
const ApiZint& zint_api();

}  // namespace varnel
