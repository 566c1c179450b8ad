/*
 * Fills a table of function pointers by looking up libcups symbols by name, so that callers reach
 * CUPS through cups_api() instead of calling the library directly. The loader is handed to
 * tabla_de_funciones together with the error type that callers catch.
 */
#include "infrastructure/hardware/api_cups.h"

#include <stdexcept>

#include "domain/exceptions/errores.h"
#include "infrastructure/bibliotecas/biblioteca_diferida.h"

namespace varnel {

namespace {

ApiCups cargar() {
    // Static because the pointers copied into the table are usable only while the library stays
    // loaded.
    static BibliotecaDiferida biblioteca("libcups", {"libcups.so.2"});
    ApiCups a{};
    auto& b = biblioteca;
    // Each pointer's type comes from the CUPS header through ApiCups, but the name is plain text
    // that the compiler cannot check. A name that does not match its field would be called with
    // the wrong signature. A new function needs both a field in ApiCups and a line here.
    b.resolver(a.http_connect2, "httpConnect2");
    b.resolver(a.http_close, "httpClose");
    b.resolver(a.http_assemble_urif, "httpAssembleURIf");
    b.resolver(a.server, "cupsServer");
    b.resolver(a.encryption, "cupsEncryption");
    b.resolver(a.ipp_port, "ippPort");
    b.resolver(a.create_job, "cupsCreateJob");
    b.resolver(a.start_document, "cupsStartDocument");
    b.resolver(a.write_request_data, "cupsWriteRequestData");
    b.resolver(a.finish_document, "cupsFinishDocument");
    b.resolver(a.cancel_job2, "cupsCancelJob2");
    b.resolver(a.do_request, "cupsDoRequest");
    b.resolver(a.last_error, "cupsLastError");
    b.resolver(a.last_error_string, "cupsLastErrorString");
    b.resolver(a.ipp_new_request, "ippNewRequest");
    b.resolver(a.ipp_add_string, "ippAddString");
    b.resolver(a.ipp_add_strings, "ippAddStrings");
    b.resolver(a.ipp_delete, "ippDelete");
    b.resolver(a.ipp_error_string, "ippErrorString");
    b.resolver(a.ipp_get_status_code, "ippGetStatusCode");
    b.resolver(a.ipp_first_attribute, "ippFirstAttribute");
    b.resolver(a.ipp_next_attribute, "ippNextAttribute");
    b.resolver(a.ipp_find_attribute, "ippFindAttribute");
    b.resolver(a.ipp_get_value_tag, "ippGetValueTag");
    b.resolver(a.ipp_get_name, "ippGetName");
    b.resolver(a.ipp_get_string, "ippGetString");
    b.resolver(a.ipp_get_integer, "ippGetInteger");
    b.resolver(a.ipp_get_boolean, "ippGetBoolean");
    b.resolver(a.ipp_get_count, "ippGetCount");
    return a;
}

}  // namespace

const ApiCups& cups_api() { return tabla_de_funciones<ImpresoraNoDisponibleError>(cargar); }

}  // namespace varnel
