#pragma once

#include <cups/cups.h>

namespace varnel {

// The CUPS functions the print queue calls, taken from the library on first use (the program
// does not load it at start).
struct ApiCups {
    decltype(&::httpConnect2) http_connect2;
    decltype(&::httpClose) http_close;
    decltype(&::httpAssembleURIf) http_assemble_urif;
    decltype(&::cupsServer) server;
    decltype(&::cupsEncryption) encryption;
    decltype(&::ippPort) ipp_port;
    decltype(&::cupsCreateJob) create_job;
    decltype(&::cupsStartDocument) start_document;
    decltype(&::cupsWriteRequestData) write_request_data;
    decltype(&::cupsFinishDocument) finish_document;
    decltype(&::cupsCancelJob2) cancel_job2;
    decltype(&::cupsDoRequest) do_request;
    decltype(&::cupsLastError) last_error;
    decltype(&::cupsLastErrorString) last_error_string;
    decltype(&::ippNewRequest) ipp_new_request;
    decltype(&::ippAddString) ipp_add_string;
    decltype(&::ippAddStrings) ipp_add_strings;
    decltype(&::ippDelete) ipp_delete;
    decltype(&::ippErrorString) ipp_error_string;
    decltype(&::ippGetStatusCode) ipp_get_status_code;
    decltype(&::ippFirstAttribute) ipp_first_attribute;
    decltype(&::ippNextAttribute) ipp_next_attribute;
    decltype(&::ippFindAttribute) ipp_find_attribute;
    decltype(&::ippGetValueTag) ipp_get_value_tag;
    decltype(&::ippGetName) ipp_get_name;
    decltype(&::ippGetString) ipp_get_string;
    decltype(&::ippGetInteger) ipp_get_integer;
    decltype(&::ippGetBoolean) ipp_get_boolean;
    decltype(&::ippGetCount) ipp_get_count;
};

// Loads libcups once; throws ImpresoraNoDisponibleError when the library is missing.
const ApiCups& cups_api();

}  // namespace varnel
