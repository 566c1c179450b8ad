/*
 * Turns an encoded request path into a file of the web client's folder and reads it into an
 * answer. archivo_web decodes and checks the path one segment at a time, then resolves the result
 * on disk and checks again that it lies inside the folder. The first check works on names, the
 * second on what links really lead to.
 */
#include "api/archivos_web.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace varnel {

namespace {

int valor_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Extensions are compared exactly, so ".PNG" gets the general binary type.
std::string tipo_de(const std::filesystem::path& archivo) {
    const std::string ext = archivo.extension().string();
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".json" || ext == ".webmanifest") return "application/json";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".ico") return "image/x-icon";
    if (ext == ".woff2") return "font/woff2";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// Whether `ruta` lies inside `carpeta` (both canonical).
bool dentro_de(const std::filesystem::path& ruta, const std::filesystem::path& carpeta) {
    // Compares whole components and not characters, so "/web2" does not count as inside "/web".
    auto r = ruta.begin();
    for (auto c = carpeta.begin(); c != carpeta.end(); ++c, ++r) {
        if (c->empty()) continue;  // a trailing separator
        if (r == ruta.end() || *r != *c) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> decodificar_porcentaje(std::string_view texto, bool mas_es_espacio) {
    std::string r;
    r.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '%') {
            // Both digits must be there: "%4" is malformed, while "%41" gives 4 * 16 + 1 = 65, the
            // letter "A". The result is not decoded again, so "%2541" ends as "%41".
            if (i + 2 >= texto.size()) return std::nullopt;
            const int alto = valor_hex(texto[i + 1]);
            const int bajo = valor_hex(texto[i + 2]);
            if (alto < 0 || bajo < 0) return std::nullopt;
            r.push_back(static_cast<char>(alto * 16 + bajo));
            i += 2;
        } else if (c == '+' && mas_es_espacio) {
            r.push_back(' ');
        } else {
            r.push_back(c);
        }
    }
    return r;
}

std::optional<RespuestaApi> archivo_web(const std::filesystem::path& carpeta, std::string_view ruta) {
    if (ruta.empty() || ruta.front() != '/') return std::nullopt;
    std::filesystem::path destino = carpeta;
    std::size_t inicio = 1;
    while (inicio <= ruta.size()) {
        std::size_t fin = ruta.find('/', inicio);
        if (fin == std::string_view::npos) fin = ruta.size();
        const std::string_view crudo = ruta.substr(inicio, fin - inicio);
        inicio = fin + 1;
        // For "/" alone the loop stops here at once and the folder itself is the target.
        if (crudo.empty()) {
            if (fin == ruta.size()) break;  // a trailing "/"
            return std::nullopt;            // "//": an absolute path
        }
        // Decoded before the checks, so "%2e%2e" is refused just like "..".
        const std::optional<std::string> segmento = decodificar_porcentaje(crudo);
        if (!segmento || segmento->empty() || segmento->front() == '.') return std::nullopt;
        // The length 4 is given because the set includes a null character, which would otherwise
        // end it.
        if (segmento->find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos) return std::nullopt;
        destino /= *segmento;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(destino, ec)) destino /= "index.html";
    // Fails for a missing file, which gives none. The carpeta passed in must already be canonical,
    // or the comparison below would not hold.
    const std::filesystem::path real = std::filesystem::canonical(destino, ec);
    if (ec || !dentro_de(real, carpeta) || !std::filesystem::is_regular_file(real, ec)) return std::nullopt;
    std::ifstream archivo(real, std::ios::binary);
    if (!archivo) return std::nullopt;
    RespuestaApi r;
    // The type follows the resolved file, so for a link it is that of its target.
    r.tipo_contenido = tipo_de(real);
    r.cuerpo.assign(std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>());
    r.cabeceras.emplace_back("Cache-Control", "no-cache");
    r.cabeceras.emplace_back("X-Content-Type-Options", "nosniff");
    return r;
}

}  // namespace varnel
