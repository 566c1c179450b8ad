#include "infrastructure/hardware/api_qrencode.h"

#include <stdexcept>

#include "domain/exceptions/errores.h"
#include "infrastructure/bibliotecas/biblioteca_diferida.h"

namespace varnel {

namespace {

ApiQrencode cargar() {
#ifdef Q_OS_WIN
    static BibliotecaDiferida biblioteca("libqrencode", {"qrencode", "libqrencode"});
#else
    static BibliotecaDiferida biblioteca("libqrencode", {"libqrencode.so.4"});
#endif
    ApiQrencode a{};
    biblioteca.resolver(a.encode_data, "QRcode_encodeData");
    biblioteca.resolver(a.free, "QRcode_free");
    return a;
}

}  // namespace

const ApiQrencode& qrencode_api() {
    try {
        // A failed load is tried again on the next call.
        static const ApiQrencode api = cargar();
        return api;
    } catch (const std::runtime_error& e) {
        throw ImpresoraNoDisponibleError(std::string("No se pudo generar el código QR: ") + e.what());
    }
}

}  // namespace varnel
