/*
 * Fills a table of libcurl function pointers from a library opened at run time, and sets libcurl
 * up before the table is handed out. The HTTP code reaches libcurl through curl_api(), which
 * passes the loader to a shared helper along with the error type to raise.
 */
#include "infrastructure/http/api_curl.h"

#include <stdexcept>

#include "infrastructure/bibliotecas/biblioteca_diferida.h"
#include "infrastructure/http/cliente_http.h"

namespace varnel {

namespace {

ApiCurl cargar() {
#ifdef Q_OS_WIN
    static BibliotecaDiferida biblioteca("libcurl", {"libcurl-4", "libcurl"});
#else
    // Static, so the library object outlives this call, as the pointers copied into the table
    // need.
    static BibliotecaDiferida biblioteca("libcurl", {"libcurl.so.4"});
#endif
    ApiCurl a{};
    auto& b = biblioteca;
    // The type of each member comes from curl's own header, so a name must be paired with the
    // member declared for it.
    b.resolver(a.global_init, "curl_global_init");
    b.resolver(a.easy_init, "curl_easy_init");
    b.resolver(a.easy_cleanup, "curl_easy_cleanup");
    b.resolver(a.easy_reset, "curl_easy_reset");
    b.resolver(a.easy_setopt, "curl_easy_setopt");
    b.resolver(a.easy_perform, "curl_easy_perform");
    b.resolver(a.easy_getinfo, "curl_easy_getinfo");
    b.resolver(a.easy_strerror, "curl_easy_strerror");
    b.resolver(a.slist_append, "curl_slist_append");
    b.resolver(a.slist_free_all, "curl_slist_free_all");
    b.resolver(a.mime_init, "curl_mime_init");
    b.resolver(a.mime_free, "curl_mime_free");
    b.resolver(a.mime_addpart, "curl_mime_addpart");
    b.resolver(a.mime_name, "curl_mime_name");
    b.resolver(a.mime_data, "curl_mime_data");
    b.resolver(a.mime_filedata, "curl_mime_filedata");
    b.resolver(a.mime_filename, "curl_mime_filename");
    b.resolver(a.mime_type, "curl_mime_type");
    b.resolver(a.url, "curl_url");
    b.resolver(a.url_cleanup, "curl_url_cleanup");
    b.resolver(a.url_set, "curl_url_set");
    b.resolver(a.url_get, "curl_url_get");
    b.resolver(a.free, "curl_free");
    // Runs last because it is called through a pointer resolved above, and before any caller can
    // create a handle, as libcurl requires.
    a.global_init(CURL_GLOBAL_DEFAULT);
    return a;
}

}  // namespace

const ApiCurl& curl_api() { return tabla_de_funciones<ErrorHttp>(cargar); }

}  // namespace varnel
