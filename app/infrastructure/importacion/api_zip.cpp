/*
 * Fills a table of libzip function pointers by exported name, which zip_api then hands to the
 * Excel reader by reference.
 */
#include "infrastructure/importacion/api_zip.h"

#include <stdexcept>

#include "domain/exceptions/errores.h"
#include "infrastructure/bibliotecas/biblioteca_diferida.h"

namespace varnel {

namespace {

ApiZip cargar() {
#ifdef Q_OS_WIN
    // Static, so the library object outlives this call: the returned pointers lead into it.
    static BibliotecaDiferida biblioteca("libzip", {"zip", "libzip"});
#else
    static BibliotecaDiferida biblioteca("libzip", {"libzip.so.4"});
#endif
    ApiZip a{};
    auto& b = biblioteca;
    // The name is a plain string, so pairing it with another member would call through the wrong
    // signature.
    b.resolver(a.open, "zip_open");
    b.resolver(a.discard, "zip_discard");
    b.resolver(a.get_num_entries, "zip_get_num_entries");
    b.resolver(a.name_locate, "zip_name_locate");
    b.resolver(a.stat_init, "zip_stat_init");
    b.resolver(a.stat_index, "zip_stat_index");
    b.resolver(a.fopen_index, "zip_fopen_index");
    b.resolver(a.fread, "zip_fread");
    b.resolver(a.fclose, "zip_fclose");
    b.resolver(a.strerror, "zip_strerror");
    b.resolver(a.file_strerror, "zip_file_strerror");
    b.resolver(a.error_init_with_code, "zip_error_init_with_code");
    b.resolver(a.error_strerror, "zip_error_strerror");
    b.resolver(a.error_fini, "zip_error_fini");
    return a;
}

}  // namespace

// Uses the same message prefix as the reader's own failures to open a workbook.
const ApiZip& zip_api() { return tabla_de_funciones<DatosInvalidosError>(cargar, "No se pudo abrir el archivo Excel: "); }

}  // namespace varnel
