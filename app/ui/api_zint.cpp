/*
 * Resolves three libzint functions by their exported names and shares them as one table, with load
 * failures reported under a Spanish message prefix.
 */
#include "ui/api_zint.h"

#include <stdexcept>

#include "domain/exceptions/errores.h"
#include "infrastructure/bibliotecas/biblioteca_diferida.h"

namespace varnel {

namespace {

ApiZint cargar() {
#ifdef Q_OS_WIN
    // Static because the resolved pointers are usable only while the library stays loaded.
    static BibliotecaDiferida biblioteca("libzint", {"zint", "libzint"});
#else
    static BibliotecaDiferida biblioteca("libzint", {"libzint.so.2.11"});
#endif
    ApiZint a{};
    biblioteca.resolver(a.create, "ZBarcode_Create");
    biblioteca.resolver(a.delete_, "ZBarcode_Delete");
    biblioteca.resolver(a.encode_and_buffer, "ZBarcode_Encode_and_Buffer");
    return a;
}

}  // namespace

const ApiZint& zint_api() { return tabla_de_funciones<ImpresoraNoDisponibleError>(cargar, "No se pudieron generar los códigos de barras: "); }

}  // namespace varnel
