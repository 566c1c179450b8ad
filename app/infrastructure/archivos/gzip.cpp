/*
 * Compresses a block of memory into one gzip string with zlib's streaming interface: an outer loop
 * feeds the input in pieces and an inner loop drains the output through a 64 KiB buffer.
 */
#include "infrastructure/archivos/gzip.h"

#include <zlib.h>

#include <limits>
#include <stdexcept>

namespace varnel {

std::string comprimir_gzip(std::string_view datos) {
    z_stream z{};
    // 15 bits of window plus 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("No se pudo iniciar la compresión gzip");
    }
    std::string salida;
    char bloque[65536];
    auto* entrada = reinterpret_cast<Bytef*>(const_cast<char*>(datos.data()));
    std::size_t pendiente = datos.size();
    int rc = Z_OK;
    do {
        // avail_in is a uInt, so input beyond its maximum goes in as several pieces.
        const auto tramo = static_cast<uInt>(std::min<std::size_t>(pendiente, std::numeric_limits<uInt>::max()));
        z.next_in = entrada;
        z.avail_in = tramo;
        entrada += tramo;
        pendiente -= tramo;
        // Empty input still makes one pass, with 0 bytes and Z_FINISH, and gives a valid gzip
        // stream.
        const int modo = pendiente == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full buffer may mean more output is waiting, so deflate runs again.
        do {
            z.next_out = reinterpret_cast<Bytef*>(bloque);
            z.avail_out = sizeof(bloque);
            rc = deflate(&z, modo);
            if (rc == Z_STREAM_ERROR) {
                deflateEnd(&z);
                throw std::runtime_error("Falló la compresión gzip");
            }
            salida.append(bloque, sizeof(bloque) - z.avail_out);
        } while (z.avail_out == 0);
    } while (pendiente > 0);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("Falló la compresión gzip");
    return salida;
}

}  // namespace varnel
