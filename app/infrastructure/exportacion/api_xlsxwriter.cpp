/*
 * Fills a table of libxlsxwriter functions by looking each one up by name in a library loaded at
 * run time. xlsxwriter_api hands cargar to tabla_de_funciones and returns the resulting table,
 * through which the writers make their calls.
 */
#include "infrastructure/exportacion/api_xlsxwriter.h"

#include "infrastructure/bibliotecas/biblioteca_diferida.h"

namespace varnel {

namespace {

ApiXlsxwriter cargar() {
#ifdef Q_OS_WIN
    // Static, so that the library object outlives this call: the table returned holds addresses
    // inside the library.
    static BibliotecaDiferida biblioteca("libxlsxwriter", {"xlsxwriter", "libxlsxwriter"});
#else
    static BibliotecaDiferida biblioteca("libxlsxwriter", {"libxlsxwriter.so.4"});
#endif
    ApiXlsxwriter a{};
    auto& b = biblioteca;
    // The member's type comes from the header, but the name is a plain string, so a misspelt one
    // compiles and shows up only at run time.
    b.resolver(a.workbook_new, "workbook_new");
    b.resolver(a.workbook_add_worksheet, "workbook_add_worksheet");
    b.resolver(a.workbook_add_format, "workbook_add_format");
    b.resolver(a.workbook_close, "workbook_close");
    b.resolver(a.format_set_bold, "format_set_bold");
    b.resolver(a.format_set_num_format, "format_set_num_format");
    b.resolver(a.worksheet_write_string, "worksheet_write_string");
    b.resolver(a.worksheet_write_number, "worksheet_write_number");
    b.resolver(a.worksheet_write_datetime, "worksheet_write_datetime");
    b.resolver(a.worksheet_set_column, "worksheet_set_column");
    b.resolver(a.worksheet_freeze_panes, "worksheet_freeze_panes");
    b.resolver(a.strerror, "lxw_strerror");
    return a;
}

}  // namespace

const ApiXlsxwriter& xlsxwriter_api() { return tabla_de_funciones<std::runtime_error>(cargar); }

}  // namespace varnel
