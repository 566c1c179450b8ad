/*
 * Looks up the libqrencode functions by name and hands them out as a table through qrencode_api(),
 * with a failure reported as a printer error.
 */
#include "infrastructure/hardware/api_qrencode.h"

#include <stdexcept>

#include "domain/exceptions/errores.h"
#include "infrastructure/bibliotecas/biblioteca_diferida.h"

namespace varnel {

namespace {

ApiQrencode cargar() {
#ifdef Q_OS_WIN
    // Static, so the library stays loaded for as long as the table's pointers may be called.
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

const ApiQrencode& qrencode_api() { return tabla_de_funciones<ImpresoraNoDisponibleError>(cargar, "No se pudo generar el código QR: "); }

}  // namespace varnel
