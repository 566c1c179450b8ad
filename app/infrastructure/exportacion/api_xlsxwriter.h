#pragma once

#include <xlsxwriter.h>

namespace varnel {

// The libxlsxwriter functions the spreadsheet writers call, taken from the library on first use
// (the program does not load it, nor the zip library under it, at start).
struct ApiXlsxwriter {
    decltype(&::workbook_new) workbook_new;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_add_format) workbook_add_format;
    decltype(&::workbook_close) workbook_close;
    decltype(&::format_set_bold) format_set_bold;
    decltype(&::format_set_num_format) format_set_num_format;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_write_datetime) worksheet_write_datetime;
    decltype(&::worksheet_set_column) worksheet_set_column;
    decltype(&::worksheet_freeze_panes) worksheet_freeze_panes;
    decltype(&::lxw_strerror) strerror;
};

// Loads libxlsxwriter once; throws std::runtime_error with the loader's reason when the library
// is missing, which each writer turns into its own error.
const ApiXlsxwriter& xlsxwriter_api();

}  // namespace varnel
